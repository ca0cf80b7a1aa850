/*
 * Runs the window that installs a bank code list, either downloaded or picked from disk, and shows
 * how current the installed table is. A state value decides which controls work: both buttons only
 * in Bereit, the wait bar only in Wartend, and the record bar in every other state. The download's
 * callbacks reach DownloadFertig through a guarded pointer. It passes the downloaded file to
 * Installieren, the same path a picked file takes, and Installieren drives the progress bar and
 * asks before a markedly shorter list replaces the table. Closing or destroying the window while
 * it waits cancels the transfer.
 */
#include "frmupdate.h"

#include "app/anwendungskontext.h"
#include "bankdata/blzaktualisieren.h"
#include "bankdata/blzliste.h"
#include "bankdata/modexport.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/konstanten.h"
#include "platform/msgbox/dateiauswahl.h"
#include "platform/msgbox/msgbox.h"
#include "platform/settings/einstellungen.h"
#include "platform/widgets/einheiten.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>

namespace {
// The import drives the window's progress bar.
class BalkenFortschritt : public Fortschritt {
public:
    // Holds the bar without owning it. The object lives on Installieren's stack for one import,
    // and the bar, a child of the window, outlives it.
    explicit BalkenFortschritt(SevProgress* balken) : m_balken(balken) {}
    void setBereich(int minimum, int maximum) override {
        m_balken->SetMin(minimum);
        m_balken->SetMax(maximum);
    }
    void setWert(int wert) override { m_balken->SetValue(wert); }

private:
    SevProgress* m_balken;
};

// Drawn when the picture resource is not part of the build.
QPixmap hintergrundBild() {
    // Falls back to a drawn picture: a light area under a dark 72-pixel title band. The label
    // scales its contents, so the size only sets the proportions.
    QPixmap bild(QStringLiteral(":/bilder/update.png"));
    if (!bild.isNull())
        return bild;
    bild = QPixmap(542, 300);
    bild.fill(QColor(244, 246, 249));
    QPainter p(&bild);
    p.fillRect(QRect(0, 0, 542, 72), QColor(30, 42, 58));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 16, QFont::Bold));
    p.drawText(QRect(24, 0, 500, 72), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Bankleitzahlen aktualisieren"));
    return bild;
}
} // namespace

// Form_Load runs last because StandAnzeigen writes to m_stand, which must exist by then.
frmUpdate::frmUpdate(AnwendungsKontext& kontext, const QWidget* klientbereich)
    : m_kontext(kontext), m_klientbereich(klientbereich) {
    DialogRahmenSetzen(this, QStringLiteral("frmUpdate"), QStringLiteral("Update"), 8085, 4410);

    m_bild = new QLabel(this);
    m_bild->setObjectName(QStringLiteral("Image1"));
    m_bild->setAccessibleName(QStringLiteral("Bankleitzahlen aktualisieren"));
    m_bild->setGeometry(TwipsRechteck(-15, 0, 8130, 4500));
    m_bild->setScaledContents(true);
    m_bild->setPixmap(hintergrundBild());

    // How current the installed list is: on the light band above the bars,
    // right of the picture's database.
    m_stand = new QLabel(this);
    m_stand->setObjectName(QStringLiteral("lblStand"));
    m_stand->setGeometry(TwipsRechteck(2100, 3225, 3705, 375));
    QPalette standFarben = m_stand->palette();
    standFarben.setColor(QPalette::WindowText, QColor(40, 52, 66));
    m_stand->setPalette(standFarben);

    m_download = new SevCommand(QStringLiteral("&Download"), this);
    m_download->setObjectName(QStringLiteral("Command1"));
    m_download->setGeometry(TwipsRechteck(5955, 3690, 1695, 435));
    m_download->SetToolTip(QStringLiteral("Lädt die aktuellen Bankleitzahlen herunter und installiert sie."));
    connect(m_download, &SevCommand::clicked, this, &frmUpdate::Command1_Click);

    m_datei = new SevCommand(QStringLiteral("&Liste aus Datei…"), this);
    m_datei->setObjectName(QStringLiteral("cmdDatei"));
    m_datei->setGeometry(TwipsRechteck(5955, 3180, 1695, 435));
    m_datei->SetToolTip(QStringLiteral("Installiert eine Bankleitzahlendatei von Ihrem Rechner, zum Beispiel die "
                                       "Bankleitzahlendatei der Deutschen Bundesbank."));
    connect(m_datei, &SevCommand::clicked, this, &frmUpdate::cmdDatei_Click);

    m_pBar = new SevProgress(this);
    m_pBar->setObjectName(QStringLiteral("pBar"));
    m_pBar->setGeometry(TwipsRechteck(420, 3735, 5385, 390));
    m_pBar->SetCaption(QStringLiteral("Datensätze"));
    m_pBar->SetBorderColor(RGB(28, 81, 128));
    m_pBar->SetBackColor(0x80000005u);
    m_pBar->SetFillColorFrom(RGB(53, 213, 56));
    m_pBar->SetFillColorTo(RGB(171, 237, 172));
    // This is only the bar's initial range; the import sets its own through
    // BalkenFortschritt::setBereich.
    m_pBar->SetMin(1);
    m_pBar->SetMax(19350);

    // Lies over the record bar's place. zustandSetzen shows exactly one of the two, and this one
    // only while a download waits.
    m_warten = new SevWaitBar(this);
    m_warten->setObjectName(QStringLiteral("sevWaitBar1"));
    m_warten->setGeometry(TwipsRechteck(420, 3705, 5385, 420));
    m_warten->SetBorderColor(RGB(28, 81, 128));
    m_warten->SetBackColor(0x80000005u);
    m_warten->SetCaption(QStringLiteral("Download läuft"));
    m_warten->hide();

    setTabOrder(m_download, m_datei);
    m_download->setFocus();

    Form_Load();
}

// closeEvent already cancels and leaves Bereit, so this catches a window destroyed while still
// waiting.
frmUpdate::~frmUpdate() {
    // A transfer still running belongs to this window: it ends with it.
    if (m_zustand == Zustand::Wartend && m_kontext.herunterlader())
        m_kontext.herunterlader()->abbrechen();
}

void frmUpdate::Form_Load() {
    StandAnzeigen();
    FormularEinrichten(this, m_klientbereich);
}

// The same path is used when the download starts and when it finishes, so DownloadFertig installs
// exactly the file the transfer wrote.
QString frmUpdate::DownloadPfad() const {
    return m_kontext.listendatei();
}

QUrl frmUpdate::Adresse() const {
    return BLZUpdateAdresse(m_kontext.einstellungen());
}

void frmUpdate::StandAnzeigen() {
    const QString datum = m_kontext.einstellungen().lesen(einstellung::LastUpdate).trimmed();
    const int anzahl = BankleitzahlenAnzahl(m_kontext.programmdatenbank());
    const QString stand = datum.isEmpty() ? QStringLiteral("unbekannt") : datum;
    QString text = QStringLiteral("Stand: %1").arg(stand);
    QString lang = QStringLiteral("Letzte Aktualisierung: %1").arg(stand);
    if (anzahl >= 0) {
        const QString zahl = QLocale(QLocale::German).toString(anzahl);
        text += QStringLiteral(" · %1 Banken").arg(zahl);
        lang += QStringLiteral(", %1 Banken in der Tabelle").arg(zahl);
    } else {
        text += QStringLiteral(" · keine Datenbank");
        lang += QStringLiteral(", die Programmdatenbank ist nicht geöffnet");
    }
    m_stand->setText(text);
    m_stand->setToolTip(lang);
    m_stand->setAccessibleName(lang);
}

// Importierend and Fertig disable both buttons, like Wartend, but show the record bar instead of
// the wait bar.
void frmUpdate::zustandSetzen(Zustand zustand) {
    m_zustand = zustand;
    const bool bereit = zustand == Zustand::Bereit;
    m_download->setEnabled(bereit);
    m_datei->setEnabled(bereit);
    if (zustand == Zustand::Wartend) {
        m_pBar->hide();
        m_warten->show();
        // Keeps the animation running when Wartend is set again rather than restarting it.
        if (!m_warten->IsRunning())
            m_warten->Start();
    } else {
        m_warten->Stop();
        m_warten->hide();
        m_pBar->show();
    }
    if (bereit)
        m_download->setFocus();
}

void frmUpdate::Command1_Click() {
    if (m_zustand != Zustand::Bereit)
        return; // one update at a time
    if (m_kontext.MsgBox(QStringLiteral("Aktuelle Bankleitzahlen herunterladen?"), vb::YesNo + vb::Question,
                         konst::MeldungsTitel) != vb::Yes)
        return;
    DownloadStarten();
}

void frmUpdate::DownloadStarten() {
    Herunterlader* herunterlader = m_kontext.herunterlader();
    // A missing or busy client is reported before the state changes, so the window stays Bereit.
    if (!herunterlader || herunterlader->laeuft()) {
        fehlschlagMelden(QStringLiteral("Der Download steht gerade nicht zur Verfügung."));
        return;
    }
    // Set before the transfer starts, because DownloadFertig ignores any result that does not find
    // the window in Wartend.
    zustandSetzen(Zustand::Wartend);
    // The callbacks may run after the window is gone; the guarded pointer is then null and they do
    // nothing.
    QPointer<frmUpdate> fenster(this);
    // Only the byte count is kept; the expected total passed to the callback is ignored.
    m_empfangen = 0;
    BLZListeHerunterladen(*herunterlader, m_kontext.einstellungen(), DownloadPfad(),
                          [fenster](qint64 empfangen, qint64) {
                              if (fenster)
                                  fenster->m_empfangen = empfangen;
                          },
                          [fenster](const Herunterlader::Ergebnis& ergebnis) {
                              if (fenster)
                                  fenster->DownloadFertig(ergebnis);
                          });
}

void frmUpdate::DownloadFertig(const Herunterlader::Ergebnis& ergebnis) {
    // After closeEvent has cancelled and reset the state, the late result of the aborted transfer
    // is dropped without an error box.
    if (m_zustand != Zustand::Wartend)
        return;
    if (!ergebnis.ok()) {
        // The state goes back first, so the buttons work again once the message is closed.
        zustandSetzen(Zustand::Bereit);
        fehlschlagMelden(ergebnis.beschreibung);
        return;
    }
    // true: a successful installation removes the downloaded file.
    Installieren(DownloadPfad(), true);
}

void frmUpdate::cmdDatei_Click() {
    if (m_zustand != Zustand::Bereit)
        return;
    DateiAuswahlService* auswahl = m_kontext.dateiauswahl();
    // Without a file chooser service, or when the choice is cancelled (empty path), nothing
    // happens and the state stays Bereit.
    if (!auswahl)
        return;
    const QString pfad = auswahl->dateiOeffnen(
        this, QStringLiteral("Bankleitzahlendatei auswählen"), QDir::homePath(),
        QStringLiteral("Bankleitzahlendateien (*.txt *.csv);;Alle Dateien (*)"));
    if (pfad.isEmpty())
        return;
    // false: a file the user picked is kept after installing.
    Installieren(pfad, false);
}

void frmUpdate::Installieren(const QString& pfad, bool heruntergeladen) {
    // The import runs synchronously in this call, and Importierend keeps both buttons disabled
    // until it returns.
    zustandSetzen(Zustand::Importierend);
    BalkenFortschritt fortschritt(m_pBar);
    const auto kuerzerErlauben = [this](int neu, int installiert) {
        // The default button is the second one (No), so only an explicit Yes lets a shorter list
        // replace the table.
        return m_kontext.MsgBox(KuerzereListeText(neu, installiert) + QStringLiteral(" Trotzdem installieren?"),
                                vb::YesNo + vb::Question + vb::DefaultButton2, konst::MeldungsTitel) == vb::Yes;
    };
    // Installed and recorded in one step: a downloaded list is removed, the date noted.
    const InstallErgebnis ergebnis = BLZListeAktualisieren(m_kontext.programmdatenbank(), m_kontext.einstellungen(),
                                                           pfad, heruntergeladen, &fortschritt, kuerzerErlauben);
    // A declined shorter list needs no message; the window simply becomes ready again.
    if (ergebnis.verzichtet) {
        // The user keeps the installed list; the new one stays where it is.
        zustandSetzen(Zustand::Bereit);
        return;
    }
    if (!ergebnis.ok) {
        // The list stays where it is for a look at it; the table is as it was.
        zustandSetzen(Zustand::Bereit);
        fehlschlagMelden(ergebnis.grund);
        return;
    }
    m_kontext.MsgBox(BLZErfolgMeldung, vb::OKOnly + vb::Information, konst::MeldungsTitel);
    // Set directly, not through zustandSetzen: the buttons stay disabled, and closeEvent, finding
    // no Wartend, cancels nothing.
    m_zustand = Zustand::Fertig;
    close();
}

// The reason goes on a new line under the fixed headline; an empty reason leaves only the
// headline.
void frmUpdate::fehlschlagMelden(const QString& grund) {
    QString text = BLZFehlerMeldung;
    if (!grund.isEmpty())
        text += QStringLiteral("\r\n") + grund;
    m_kontext.MsgBox(text, vb::OKOnly + vb::Critical, konst::MeldungsTitel);
}

void frmUpdate::closeEvent(QCloseEvent* event) {
    if (m_zustand == Zustand::Wartend) {
        // The transfer ends with the window and removes what it had written.
        if (Herunterlader* h = m_kontext.herunterlader())
            h->abbrechen();
        // Resetting to Bereit keeps the destructor from cancelling a second time and makes
        // DownloadFertig ignore the aborted result.
        zustandSetzen(Zustand::Bereit);
    }
    QWidget::closeEvent(event);
}
