#include "frmmdi.h"

#include "bankdata/moddatensystem.h"
#include "forms/frmabout.h"
#include "forms/frmbackground.h"
#include "moduserermitteln.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/anwendungsordner.h"
#include "platform/os/einheiten.h"
#include "platform/os/zuordnung.h"
#include "platform/ribbon/acpribbon.h"
#include "platform/settings/einstellungen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {
frmMDI* g_instanz = nullptr;

QIcon programmIcon() {
    QIcon icon(QStringLiteral(":/icons/programm.png"));
    for (int groesse : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/programm-%1.png").arg(groesse));
    return icon;
}
} // namespace

frmMDI::frmMDI(std::unique_ptr<EinzelInstanz> instanz) : m_instanz(std::move(instanz)) {
    if (!m_instanz)
        m_instanz = std::make_unique<EinzelInstanz>();
    g_instanz = this;
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(konst::FensterTitel);
    setWindowIcon(programmIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_ribbon = new ACPRibbon(this);
    m_ribbon->setFixedHeight(TwipsZuPixel(1740));
    setMenuWidget(m_ribbon);
    connect(m_ribbon, &ACPRibbon::ButtonClick, this, &frmMDI::ButtonClick);

    m_klient = new QWidget(this);
    m_klient->setObjectName(QStringLiteral("Klientbereich"));
    m_klient->setAutoFillBackground(true);
    m_klient->installEventFilter(this);
    setCentralWidget(m_klient);
    m_hintergrund = new frmBackground(m_klient);
    m_hintergrund->hide();

    StatusbarAufbauen();

    // Dialog windows, each made on its first command.
    fensterRegistrieren(QStringLiteral("Infoueber"), [] { return new frmAbout; });
}

frmMDI::~frmMDI() {
    if (g_instanz == this)
        g_instanz = nullptr;
}

frmMDI* frmMDI::instanz() {
    return g_instanz;
}

void frmMDI::StatusbarAufbauen() {
    QStatusBar* leiste = statusBar();
    leiste->setObjectName(QStringLiteral("StatusBar"));
    leiste->setFixedHeight(TwipsZuPixel(465));
    leiste->setSizeGripEnabled(true);
    struct Def {
        const char* name;
        QString text;
        int breite;
        QString tip;
    };
    const Def defs[7] = {
        {"Panel1", QStringLiteral("Status: Programm geladen"), 5680, QString()},
        {"Panel2", QStringLiteral("User:"), 1000, QStringLiteral("User:")},
        {"Panel3", QString(), 1440, QString()},
        {"Panel4", QStringLiteral("Computer:"), 1440, QStringLiteral("Computer:")},
        {"Panel5", QString(), 1440, QString()},
        {"Panel6", QString(), 800, QString()},
        {"Panel7", QString(), 1200, QString()},
    };
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(defs[i].text, leiste);
        l->setObjectName(QString::fromLatin1(defs[i].name));
        l->setToolTip(defs[i].tip);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        if (i == 0) {
            // Panel 1 takes the width the others leave, never less than 2500 twips.
            l->setMinimumWidth(TwipsZuPixel(2500));
            leiste->addWidget(l, 1);
        } else {
            l->setMinimumWidth(TwipsZuPixel(defs[i].breite));
            l->setAlignment(i >= 5 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            leiste->addPermanentWidget(l);
        }
        m_panels << l;
    }
    m_panels[1]->setAccessibleName(QStringLiteral("User:"));
    m_panels[3]->setAccessibleName(QStringLiteral("Computer:"));
    m_uhr = new QTimer(this);
    m_uhr->setInterval(1000);
    connect(m_uhr, &QTimer::timeout, this, &frmMDI::uhrAktualisieren);
    uhrAktualisieren();
    m_uhr->start();
}

void frmMDI::uhrAktualisieren() {
    const QDateTime jetzt = QDateTime::currentDateTime();
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    m_panels[5]->setText(deutsch.toString(jetzt.time(), QStringLiteral("HH:mm")));
    m_panels[6]->setText(deutsch.toString(jetzt.date(), QStringLiteral("dd.MM.yyyy")));
}

QLabel* frmMDI::Panel(int nummer) const {
    return (nummer >= 1 && nummer <= m_panels.size()) ? m_panels[nummer - 1] : nullptr;
}

int frmMDI::ScaleWidth() const {
    return PixelZuTwips(m_klient->width());
}

int frmMDI::ScaleHeight() const {
    return PixelZuTwips(m_klient->height());
}

bool frmMDI::Anzeigen() {
    if (!m_geladen) {
        if (!Form_Load())
            return false;
        m_geladen = true;
    }
    show();
    return true;
}

bool frmMDI::Form_Load() {
    // 1. Refuse a second instance before anything is read or built.
    if (!m_instanz->sichern()) {
        MsgBox(QStringLiteral("Das Programm wurde bereits geladen!"), vb::OKOnly + vb::Information,
               QStringLiteral("Startvorgang"));
        return false;
    }
    // 2./3. Position and size; a value that is not a number counts as missing.
    const EinstellungsSpeicher& s = EinstellungsSpeicher::aktuell();
    const QString& app = konst::ProgrammTitel;
    const QString& abschnitt = konst::EinstellungenAbschnitt;
    const int links = s.GetZahl(app, abschnitt, QStringLiteral("MainLeft"), 0);
    const int oben = s.GetZahl(app, abschnitt, QStringLiteral("MainTop"), 0);
    const int hoehe = s.GetZahl(app, abschnitt, QStringLiteral("MainHeight"), 65000);
    const int breite = s.GetZahl(app, abschnitt, QStringLiteral("MainWidth"), 65000);
    const int x = TwipsZuPixel(links > 0 ? links : 0);
    const int y = TwipsZuPixel(oben > 0 ? oben : 0);
    int w = TwipsZuPixel(breite > 0 ? breite : 5000);
    int h = TwipsZuPixel(hoehe > 0 ? hoehe : 5000);
    // A window never grows past the screen: a size far beyond it (the
    // default of 65000 twips) takes the largest size the screen allows.
    if (const QScreen* bildschirm = QGuiApplication::primaryScreen()) {
        const QRect verfuegbar = bildschirm->availableGeometry();
        w = std::min(w, verfuegbar.width());
        h = std::min(h, verfuegbar.height());
    }
    move(x, y);
    resize(w, h);
    // 4. Theme as stored, applied after the command bar is built.
    const QString thema = s.GetSetting(app, abschnitt, QStringLiteral("Ribbon"), QStringLiteral("3"));
    // 5. Background window in the client area.
    m_hintergrund->show();
    // 6./7. Command bar, then the stored theme.
    MenueAufbauen();
    ThemaSetzen(thema);
    // 8. Status bar.
    m_panels[2]->setText(strAnwender.trimmed());
    m_panels[4]->setText(strComputer.trimmed());
    m_panels[0]->setText(DatenbankOffen ? QStringLiteral("Status: Programm geladen, Datenbank vorhanden und geöffnet!")
                                        : QStringLiteral("Status: Programm geladen, keine Datenbank gefunden!"));
    Form_Resize();
    return true;
}

void frmMDI::MenueAufbauen() {
    ACPRibbon& r = *m_ribbon;
    r.setTheme(3);
    r.setImageList(KommandoBilder());
    r.AddTab(QStringLiteral("tab_Datei"), QStringLiteral("Datei"));
    r.AddCat(QStringLiteral("0"), QStringLiteral("tab_Datei"), QStringLiteral("Allgemein"), false);
    r.AddButton(QStringLiteral("Beenden"), QStringLiteral("0"), QStringLiteral("Beenden"), 20, false,
                QStringLiteral("Beendet das Programm"));
    r.AddButton(QStringLiteral("Hilfe"), QStringLiteral("0"), QStringLiteral("Hilfe"), 8, false);
    r.AddCat(QStringLiteral("1"), QStringLiteral("tab_Datei"), QStringLiteral("Kontoflux"), false);
    r.AddButton(QStringLiteral("Accounts Konvertieren"), QStringLiteral("1"), QStringLiteral("Accounts Konvertieren"),
                36, false, QStringLiteral("Konvertieren"));
    r.AddTab(QStringLiteral("tab_Optionen"), QStringLiteral("Optionen"));
    r.AddCat(QStringLiteral("3"), QStringLiteral("tab_Optionen"), QStringLiteral("Update"), false);
    r.AddButton(QStringLiteral("Update"), QStringLiteral("3"), QStringLiteral("Update"), 35, false);
    r.AddCat(QStringLiteral("4"), QStringLiteral("tab_Optionen"), QStringLiteral("Themen"), false);
    r.AddButton(QStringLiteral("Blau"), QStringLiteral("4"), QStringLiteral("Blau"), 58, false);
    r.AddButton(QStringLiteral("Grün"), QStringLiteral("4"), QStringLiteral("Grün"), 60, false);
    r.AddButton(QStringLiteral("Schwarz"), QStringLiteral("4"), QStringLiteral("Schwarz"), 59, false);
    r.AddCat(QStringLiteral("5"), QStringLiteral("tab_Optionen"), QStringLiteral("Info und Nachricht"), false);
    r.AddButton(QStringLiteral("Infoueber"), QStringLiteral("5"), QStringLiteral("Info über"), 15, false);
    r.AddButton(QStringLiteral("NachrichtSenden"), QStringLiteral("5"), QStringLiteral("Nachricht senden"), 1, false);
    r.Refresh();
}

void frmMDI::MenueNeuAufbauen() {
    MenueAufbauen();
}

void frmMDI::ThemaSetzen(const QString& wert) {
    int thema = -1;
    if (wert == QLatin1String("Blau") || wert == QLatin1String("1"))
        thema = 1;
    else if (wert == QLatin1String("Schwarz") || wert == QLatin1String("0"))
        thema = 0;
    else if (wert == QLatin1String("Silber") || wert == QLatin1String("2"))
        thema = 2;
    else if (wert == QStringLiteral("Grün") || wert == QLatin1String("3"))
        thema = 3;
    if (thema >= 0)
        m_ribbon->setTheme(thema);
    m_ribbon->Resize();
    m_ribbon->Refresh();
    const QColor farbe = FarbeAusZahl(m_ribbon->BackColor());
    QPalette pal = m_klient->palette();
    pal.setColor(QPalette::Window, farbe);
    m_klient->setPalette(pal);
    m_hintergrund->setHintergrundFarbe(farbe);
}

void frmMDI::ButtonClick(const QString& ID, const QString& Caption) {
    Q_UNUSED(Caption);
    if (ID == QLatin1String("NachrichtSenden"))
        FensterZeigen(ID);
    else if (ID == QLatin1String("Beenden"))
        close();
    else if (ID == QLatin1String("Blau") || ID == QLatin1String("Schwarz") || ID == QLatin1String("Silber") ||
             ID == QStringLiteral("Grün"))
        ThemaSetzen(ID);
    else if (ID == QLatin1String("Update") || ID == QLatin1String("Infoueber") ||
             ID == QLatin1String("Accounts Konvertieren"))
        FensterZeigen(ID);
    else if (ID == QLatin1String("Hilfe"))
        HandbuchOeffnen();
}

void frmMDI::fensterRegistrieren(const QString& id, Fabrik fabrik) {
    m_fabriken.insert(id, std::move(fabrik));
}

QWidget* frmMDI::offenesFenster(const QString& id) const {
    return m_fenster.value(id).data();
}

void frmMDI::FensterZeigen(const QString& id) {
    QPointer<QWidget>& fenster = m_fenster[id];
    if (fenster) {
        fenster->showNormal();
        fenster->raise();
        fenster->activateWindow();
        return;
    }
    const Fabrik fabrik = m_fabriken.value(id);
    if (!fabrik)
        return; // this window is not part of the program yet
    QWidget* neu = fabrik();
    if (!neu)
        return;
    neu->setAttribute(Qt::WA_DeleteOnClose, true);
    fenster = neu;
    neu->show();
    neu->raise();
    neu->activateWindow();
}

void frmMDI::HandbuchOeffnen() {
    const QString pfad = QDir(Anwendungsordner()).filePath(konst::HilfeOrdner + QLatin1Char('/') + konst::HandbuchDatei);
    if (!QFileInfo(pfad).isFile()) {
        MsgBox(QStringLiteral("Handbuch wurde im Verzeichnis .\\Hilfe nicht gefunden!"), vb::OKOnly + vb::Information,
               konst::MeldungsTitel);
        return;
    }
    switch (DokumentStarten(pfad)) {
    case Start::Gestartet: break;
    case Start::KeinProgramm:
        MsgBox(QStringLiteral("Für PDF-Dokumente ist auf diesem Rechner kein Anzeigeprogramm eingerichtet.\r\n"
                              "Bitte installieren Sie einen PDF-Betrachter, um das Handbuch zu öffnen."),
               vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        break;
    case Start::Fehlgeschlagen:
        MsgBox(QStringLiteral("Das Anzeigeprogramm für das Handbuch konnte nicht gestartet werden."),
               vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        break;
    }
}

QString frmMDI::ZugeordnetesProgramm(const QString& pfad) {
    const QString programm = AssoziiertesProgramm(pfad);
    if (programm.isEmpty())
        return QString();
    const QChar q = QLatin1Char('"');
    return q + programm + q + QLatin1Char(' ') + q + pfad + q;
}

frmMDI::Start frmMDI::DokumentStarten(const QString& pfad) {
    const QString befehl = ZugeordnetesProgramm(pfad);
    if (befehl.isEmpty())
        return Start::KeinProgramm;
    return KommandozeileStarten(befehl) ? Start::Gestartet : Start::Fehlgeschlagen;
}

// The client area changes size whenever the main window does: its resize
// event is the one place the resize step runs.
bool frmMDI::eventFilter(QObject* obj, QEvent* event) {
    if (obj == m_klient && event->type() == QEvent::Resize)
        Form_Resize();
    return QMainWindow::eventFilter(obj, event);
}

void frmMDI::Form_Resize() {
    if (!m_klient || !m_hintergrund)
        return;
    // The background window is as high as the client area and 200 twips narrower.
    m_hintergrund->resize(m_hintergrund->width(), m_klient->height());
    const int breite = ScaleWidth() - 200;
    if (breite >= 1)
        m_hintergrund->resize(TwipsZuPixel(breite), m_klient->height());
    m_ribbon->Refresh();
}

void frmMDI::closeEvent(QCloseEvent* event) {
    if (!m_geladen || m_entladen) {
        event->accept();
        return;
    }
    // The program's other windows close first.
    for (auto it = m_fenster.begin(); it != m_fenster.end(); ++it)
        if (it.value())
            it.value()->close();
    Form_Unload();
    event->accept();
}

void frmMDI::Form_Unload() {
    m_entladen = true;
    const QString& app = konst::ProgrammTitel;
    const QString& abschnitt = konst::EinstellungenAbschnitt;
    EinstellungsSpeicher& s = EinstellungsSpeicher::aktuell();
    s.SaveSetting(app, abschnitt, QStringLiteral("Mainleft"), QString::number(PixelZuTwips(x())));
    s.SaveSetting(app, abschnitt, QStringLiteral("MainTop"), QString::number(PixelZuTwips(y())));
    s.SaveSetting(app, abschnitt, QStringLiteral("MainWidth"), QString::number(PixelZuTwips(width())));
    s.SaveSetting(app, abschnitt, QStringLiteral("MainHeight"), QString::number(PixelZuTwips(height())));
    s.SaveSetting(app, abschnitt, QStringLiteral("Ribbon"), QString::number(m_ribbon->Theme()));
    DatenbankSchliessen();
}
