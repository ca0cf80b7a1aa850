#pragma once
// The bank code update window: downloads the current bank code list from the
// address of the settings, or takes a list file the user picks, and installs
// it into the program database. Free-standing, fixed size; one update at a time.
#include "platform/inet/herunterlader.h"

#include <QWidget>

class AnwendungsKontext;
class QLabel;
class SevCommand;
class SevProgress;
class SevWaitBar;

class frmUpdate : public QWidget {
    Q_OBJECT
public:
    enum class Zustand { Bereit, Wartend, Importierend, Fertig };

    // klientbereich: the main window's client area it is placed over (none: the screen's middle).
    explicit frmUpdate(AnwendungsKontext& kontext, const QWidget* klientbereich = nullptr);
    ~frmUpdate() override;

    QLabel* Image1() const { return m_bild; }
    SevCommand* Command1() const { return m_download; }
    SevCommand* cmdDatei() const { return m_datei; }
    SevProgress* pBar() const { return m_pBar; }
    SevWaitBar* sevWaitBar1() const { return m_warten; }
    QLabel* lblStand() const { return m_stand; }
    Zustand zustand() const { return m_zustand; }
    // Bytes of the list received so far by the running or last download.
    qint64 empfangeneBytes() const { return m_empfangen; }

    // Where the download is saved: BLZ.csv in the program folder.
    QString DownloadPfad() const;
    // The list's address: the setting "UpdateAdresse", or its default when it is blank.
    QUrl Adresse() const;

    // The buttons' handlers; a press while an update runs does nothing.
    void Command1_Click();
    void cmdDatei_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void DownloadStarten();
    void DownloadFertig(const Herunterlader::Ergebnis& ergebnis);
    void Installieren(const QString& pfad, bool heruntergeladen);
    void zustandSetzen(Zustand zustand);
    void StandAnzeigen();
    void fehlschlagMelden(const QString& grund);

    AnwendungsKontext& m_kontext;
    const QWidget* m_klientbereich;
    Zustand m_zustand = Zustand::Bereit;
    qint64 m_empfangen = 0;
    QLabel* m_bild;
    QLabel* m_stand;
    SevCommand* m_download;
    SevCommand* m_datei;
    SevProgress* m_pBar;
    SevWaitBar* m_warten;
};
