#pragma once
// The about window: a picture with the program's name and the maker's
// details, and a link to the maker's web site. Free-standing, fixed size,
// closed by its close box only.
#include <QWidget>

class QLabel;
class SevLabel;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image1() const { return m_bild; }
    SevLabel* sevLabel1() const { return m_link; }

    // The maker's web site: the setting "Webseite" of the program's settings,
    // or the built-in address when it is missing or blank.
    static QString Webseite();
    static const QString StandardWebseite;
    // The window's picture (500 x 277): the program's resource, or a drawn
    // stand-in when the resource is missing.
    static QPixmap InfoBild();

private:
    void Form_Load();
    void sevLabel1_Click();

    QLabel* m_bild;
    SevLabel* m_link;
};
