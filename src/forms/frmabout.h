#pragma once
// The about window: a picture with the program's name and the maker's
// details, and a link to the maker's web site. Free-standing, fixed size,
// closed by its close box only.
#include <QWidget>

class AnwendungsKontext;
class QLabel;
class SevLabel;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // klientbereich: the main window's client area it is placed over (none: the screen's middle).
    explicit frmAbout(AnwendungsKontext& kontext, const QWidget* klientbereich = nullptr);

    QLabel* Image1() const { return m_bild; }
    SevLabel* sevLabel1() const { return m_link; }
    // The maker's web site and contact address, from the settings, over the picture.
    QLabel* lblWebseite() const { return m_webseite; }
    QLabel* lblKontakt() const { return m_kontakt; }

    // The maker's web site: the setting "Webseite" of the program's settings,
    // or its default when it is missing or blank.
    QString Webseite() const;
    // The window's picture (500 x 277): the program's resource, or a drawn
    // stand-in when the resource is missing.
    static QPixmap InfoBild();

private:
    void Form_Load();
    void sevLabel1_Click();

    AnwendungsKontext& m_kontext;
    const QWidget* m_klientbereich;
    QLabel* m_bild;
    QLabel* m_webseite;
    QLabel* m_kontakt;
    SevLabel* m_link;
};
