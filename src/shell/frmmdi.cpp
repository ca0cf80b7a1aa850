/*
 * Main window: it builds the command bar, one queued QAction per command, the client area with its
 * background, and the status bar, and it registers factories for the dialog windows. Anzeigen runs
 * Form_Load once, which checks for a single instance, restores geometry and theme from the
 * settings and fills the status panels. Each command goes through its action to BefehlAusfuehren.
 * Closing waits for a message still being sent, closes the dialog windows, then saves geometry and
 * theme and closes the database in Form_Unload.
 */
#include "frmmdi.h"

#include "app/anwendungskontext.h"
#include "bankdata/moddatensystem.h"
#include "contact/frmregistersenden.h"
#include "conversion/fenster/frmaccount.h"
#include "bankdata/fenster/frmupdate.h"
#include "forms/frmabout.h"
#include "forms/frmbackground.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/zuordnung.h"
#include "platform/ribbon/acpribbon.h"
#include "platform/settings/einstellungen.h"
#include "platform/widgets/einheiten.h"
#include "platform/widgets/statuspanel.h"

#include <QAction>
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
// A base icon plus sized variants, from which QIcon picks the closest size.
QIcon programmIcon() {
    QIcon icon(QStringLiteral(":/icons/programm.png"));
    for (int groesse : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/programm-%1.png").arg(groesse));
    return icon;
}
} // namespace

// Without a given single-instance guard a default one is made. The actions are created before the
// menu is built, because its buttons take their actions. The client area's resize events drive
// Form_Resize, and the background stays hidden until Form_Load.
frmMDI::frmMDI(AnwendungsKontext& kontext, std::unique_ptr<EinzelInstanz> instanz)
    : m_kontext(kontext), m_instanz(std::move(instanz)) {
    if (!m_instanz)
        m_instanz = std::make_unique<EinzelInstanz>();
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(konst::FensterTitel);
    setWindowIcon(programmIcon());
    // Closing hides the main window without deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_ribbon = new ACPRibbon(this);
    // 1740 twips give 116 px at 96 dpi.
    m_ribbon->setFixedHeight(TwipsZuPixel(1740));
    setMenuWidget(m_ribbon);
    AktionenAnlegen();

    m_klient = new QWidget(this);
    m_klient->setObjectName(QStringLiteral("Klientbereich"));
    m_klient->setAutoFillBackground(true);
    m_klient->installEventFilter(this);
    setCentralWidget(m_klient);
    m_hintergrund = new frmBackground(m_klient);
    m_hintergrund->hide();

    StatusbarAufbauen();

    // Dialog windows, each made on its first command.
    fensterRegistrieren(Befehl::Infoueber, [this] { return new frmAbout(m_kontext, m_klient); });
    // The message window is also prepared by Aufruf when it is first made.
    fensterRegistrieren(Befehl::NachrichtSenden, [this] {
        auto* fenster = new frmRegisterSenden(m_kontext, m_klient);
        fenster->Aufruf();
        return fenster;
    });
    fensterRegistrieren(Befehl::AccountsKonvertieren, [this] { return new frmAccount(m_kontext, m_klient); });
    fensterRegistrieren(Befehl::Update, [this] { return new frmUpdate(m_kontext, m_klient); });
}

frmMDI::~frmMDI() = default;

// One QAction per command, named "aktion_" plus the key (e.g. "aktion_Hilfe"). Each is added to
// the window so its shortcut works there.
void frmMDI::AktionenAnlegen() {
    for (const BefehlsEintrag& e : Befehle()) {
        auto* a = new QAction(e.caption, this);
        a->setObjectName(QStringLiteral("aktion_") + e.id);
        const Befehl befehl = e.befehl;
        // The command runs after the press has returned: a button pressed
        // through the accessibility interface, a key or a click all come back
        // at once, also when the command then shows a message.
        connect(a, &QAction::triggered, this, [this, befehl] {
            QMetaObject::invokeMethod(this, [this, befehl] { BefehlAusfuehren(befehl); }, Qt::QueuedConnection);
        });
        m_aktionen.insert(befehl, a);
        addAction(a);
    }
    // Relies on Hilfe being in the table. The application-wide context makes F1 work while any of
    // the program's windows has focus.
    m_aktionen.value(Befehl::Hilfe)->setShortcut(QKeySequence(Qt::Key_F1));
    m_aktionen.value(Befehl::Hilfe)->setShortcutContext(Qt::ApplicationShortcut);
}

void frmMDI::StatusbarAufbauen() {
    QStatusBar* leiste = statusBar();
    leiste->setObjectName(QStringLiteral("StatusBar"));
    // 465 twips give 31 px at 96 dpi.
    leiste->setFixedHeight(TwipsZuPixel(465));
    leiste->setSizeGripEnabled(true);
    struct Def {
        const char* name;
        QString text;
        int breite;
        QString tip;
    };
    // Widths are in twips. Index i is panel i+1 as Panel(nummer) counts.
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
        auto* l = new StatusPanel(defs[i].text, leiste);
        l->setObjectName(QString::fromLatin1(defs[i].name));
        l->setToolTip(defs[i].tip);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        if (i == 0) {
            // Panel 1 takes the width the others leave, 2500 twips when there is room.
            l->setBevorzugteBreite(TwipsZuPixel(2500));
            // Stretch factor 1 on the left side; panels 2 to 7 sit on the right as permanent
            // widgets.
            leiste->addWidget(l, 1);
        } else {
            // Every panel keeps its width while there is room; in a narrow
            // window they shrink and shorten their text with "…", never overlap.
            l->setBevorzugteBreite(TwipsZuPixel(defs[i].breite));
            // Panels 6 and 7, the clock and the date, are centred.
            l->setAlignment(i >= 5 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            leiste->addPermanentWidget(l);
        }
        m_panels << l;
    }
    // The status message keeps a readable share of a narrow bar (the fixed
    // panels give way first) and shows its whole text as its tooltip.
    m_panels[0]->setMinimumWidth(TwipsZuPixel(2500));
    m_panels[1]->setAccessibleName(QStringLiteral("User:"));
    m_panels[3]->setAccessibleName(QStringLiteral("Computer:"));
    m_uhr = new QTimer(this);
    m_uhr->setInterval(1000);
    connect(m_uhr, &QTimer::timeout, this, &frmMDI::uhrAktualisieren);
    // Called once at once so the clock panels are not empty for the first second.
    uhrAktualisieren();
    m_uhr->start();
}

void frmMDI::uhrAktualisieren() {
    const QDateTime jetzt = QDateTime::currentDateTime();
    // Panel 6 shows the time as HH:mm and panel 7 the date as dd.MM.yyyy.
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    m_panels[5]->setText(deutsch.toString(jetzt.time(), QStringLiteral("HH:mm")));
    m_panels[6]->setText(deutsch.toString(jetzt.date(), QStringLiteral("dd.MM.yyyy")));
}

QLabel* frmMDI::Panel(int nummer) const {
    // The panels count from 1: 0, or any number past the last panel, gives nullptr.
    return (nummer >= 1 && nummer <= m_panels.size()) ? m_panels[nummer - 1] : nullptr;
}

int frmMDI::ScaleWidth() const {
    // Example: a client area 800 px wide at 96 dpi gives 12000 twips.
    return PixelZuTwips(m_klient->width());
}

int frmMDI::ScaleHeight() const {
    return PixelZuTwips(m_klient->height());
}

// Form_Load runs until it succeeds once. After a failure the window is not shown, and a later call
// tries again.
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
    // A second instance is refused before anything is read or built.
    if (!m_instanz->sichern()) {
        m_kontext.MsgBox(QStringLiteral("Das Programm wurde bereits geladen!"), vb::OKOnly + vb::Information,
                         QStringLiteral("Startvorgang"));
        return false;
    }
    // Position and size; a value that is not a number counts as missing.
    const EinstellungsSpeicher& s = m_kontext.einstellungen();
    const int links = s.lesenZahl(einstellung::MainLeft);
    const int oben = s.lesenZahl(einstellung::MainTop);
    const int hoehe = s.lesenZahl(einstellung::MainHeight);
    const int breite = s.lesenZahl(einstellung::MainWidth);
    // Missing, zero or negative values give position 0 and size 5000 twips (about 333 px at 96 dpi
    // each).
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
    // Theme as stored, applied after the command bar is built.
    const QString thema = s.lesen(einstellung::Ribbon);
    // The background shows and the command bar is built before the theme is applied, because
    // ThemaSetzen resizes and recolours that bar.
    m_hintergrund->show();
    MenueAufbauen();
    ThemaSetzen(thema);
    // Status bar: who works on which machine, and whether the bank table is there.
    m_panels[2]->setText(m_kontext.anwender().trimmed());
    m_panels[4]->setText(m_kontext.computer().trimmed());
    m_panels[0]->setText(m_kontext.programmdatenbank().offen() ? QStringLiteral("Status: Programm geladen, Datenbank vorhanden und geöffnet!")
                                        : QStringLiteral("Status: Programm geladen, keine Datenbank gefunden!"));
    m_panels[0]->setToolTip(m_panels[0]->text());
    // Sizes the background once at once, without waiting for the first resize event.
    Form_Resize();
    return true;
}

void frmMDI::MenueAufbauen() {
    ACPRibbon& r = *m_ribbon;
    // Theme 3 is the starting theme, so a stored theme value that ThemaSetzen does not know leaves
    // theme 3 in place.
    r.setTheme(3);
    r.setImageList(KommandoBilder());
    // Each button takes its key and caption from the command table and the shared QAction, so a
    // press runs the same queued action as any other trigger.
    auto knopf = [&](Befehl befehl, const QString& kategorie, int bild, const QString& tip = QString()) {
        const BefehlsEintrag& e = BefehlsDaten(befehl);
        r.AddButton(e.id, kategorie, e.caption, bild, false, tip, aktion(befehl));
    };
    r.AddTab(QStringLiteral("tab_Datei"), QStringLiteral("&Datei"));
    r.AddCat(QStringLiteral("0"), QStringLiteral("tab_Datei"), QStringLiteral("Allgemein"), false);
    knopf(Befehl::Beenden, QStringLiteral("0"), 20, QStringLiteral("Beendet das Programm"));
    knopf(Befehl::Hilfe, QStringLiteral("0"), 8);
    r.AddCat(QStringLiteral("1"), QStringLiteral("tab_Datei"), QStringLiteral("Kontoflux"), false);
    knopf(Befehl::AccountsKonvertieren, QStringLiteral("1"), 36, QStringLiteral("Konvertieren"));
    r.AddTab(QStringLiteral("tab_Optionen"), QStringLiteral("&Optionen"));
    r.AddCat(QStringLiteral("3"), QStringLiteral("tab_Optionen"), QStringLiteral("Update"), false);
    knopf(Befehl::Update, QStringLiteral("3"), 35);
    r.AddCat(QStringLiteral("4"), QStringLiteral("tab_Optionen"), QStringLiteral("Themen"), false);
    knopf(Befehl::Blau, QStringLiteral("4"), 58);
    knopf(Befehl::Gruen, QStringLiteral("4"), 60);
    knopf(Befehl::Schwarz, QStringLiteral("4"), 59);
    r.AddCat(QStringLiteral("5"), QStringLiteral("tab_Optionen"), QStringLiteral("Info und Nachricht"), false);
    knopf(Befehl::Infoueber, QStringLiteral("5"), 15);
    knopf(Befehl::NachrichtSenden, QStringLiteral("5"), 1);
    r.Refresh();
}

void frmMDI::MenueNeuAufbauen() {
    // Runs the same steps again, which also sets theme 3 again.
    MenueAufbauen();
}

void frmMDI::ThemaSetzen(const QString& wert) {
    // Accepts a theme's name or its number. Form_Unload stores the number, while the theme
    // commands pass their key, e.g. "Grün" gives 3.
    int thema = -1;
    if (wert == QLatin1String("Blau") || wert == QLatin1String("1"))
        thema = 1;
    else if (wert == QLatin1String("Schwarz") || wert == QLatin1String("0"))
        thema = 0;
    else if (wert == QLatin1String("Silber") || wert == QLatin1String("2"))
        thema = 2;
    else if (wert == QStringLiteral("Grün") || wert == QLatin1String("3"))
        thema = 3;
    // An unknown value leaves the theme as it is, but the bar is still resized and refreshed.
    if (thema >= 0)
        m_ribbon->setTheme(thema);
    m_ribbon->Resize();
    m_ribbon->Refresh();
    // The client area and the background take the bar's back colour, and a system-colour number is
    // resolved through the palette.
    const QColor farbe = FarbeAusZahl(m_ribbon->BackColor());
    QPalette pal = m_klient->palette();
    pal.setColor(QPalette::Window, farbe);
    m_klient->setPalette(pal);
    m_hintergrund->setHintergrundFarbe(farbe);
}

void frmMDI::BefehlAusfuehren(Befehl befehl) {
    // Runs queued, after the press that triggered the action has returned.
    switch (befehl) {
    case Befehl::Beenden: close(); break;
    case Befehl::Hilfe: HandbuchOeffnen(); break;
    case Befehl::Blau:
    case Befehl::Gruen:
    case Befehl::Schwarz:
    case Befehl::Silber: ThemaSetzen(BefehlsDaten(befehl).id); break;
    case Befehl::AccountsKonvertieren:
    case Befehl::Update:
    case Befehl::Infoueber: FensterZeigen(befehl); break;
    case Befehl::NachrichtSenden:
        // The open message window is called again: placed anew, contact person refilled.
        if (auto* nachricht = qobject_cast<frmRegisterSenden*>(offenesFenster(befehl)))
            nachricht->Aufruf();
        else
            FensterZeigen(befehl);
        break;
    }
}

void frmMDI::fensterRegistrieren(Befehl befehl, Fabrik fabrik) {
    m_fabriken.insert(befehl, std::move(fabrik));
}

// The QPointer clears once its window is deleted on closing, so a closed window or an unknown
// command gives nullptr.
QWidget* frmMDI::offenesFenster(Befehl befehl) const {
    return m_fenster.value(befehl).data();
}

void frmMDI::FensterZeigen(Befehl befehl) {
    // The reference lets a new window be stored straight into the map.
    QPointer<QWidget>& fenster = m_fenster[befehl];
    // A window still open is restored from minimised, raised and focused instead of made again.
    if (fenster) {
        fenster->showNormal();
        fenster->raise();
        fenster->activateWindow();
        return;
    }
    const Fabrik fabrik = m_fabriken.value(befehl);
    if (!fabrik)
        return; // this window is not part of the program yet
    QWidget* neu = fabrik();
    if (!neu)
        return;
    // Closing deletes the window and clears its QPointer, so the next command makes a new one.
    neu->setAttribute(Qt::WA_DeleteOnClose, true);
    fenster = neu;
    neu->show();
    neu->raise();
    neu->activateWindow();
}

void frmMDI::HandbuchOeffnen() {
    // The manual lies in the help folder under the program folder; if it is missing there, only a
    // message is shown.
    const QString pfad =
        QDir(m_kontext.programmordner()).filePath(konst::HilfeOrdner + QLatin1Char('/') + konst::HandbuchDatei);
    if (!QFileInfo(pfad).isFile()) {
        m_kontext.MsgBox(QStringLiteral("Handbuch wurde im Verzeichnis .\\Hilfe nicht gefunden!"),
                         vb::OKOnly + vb::Information, konst::MeldungsTitel);
        return;
    }
    switch (DokumentStarten(pfad)) {
    case Start::Gestartet: break;
    case Start::KeinProgramm:
        m_kontext.MsgBox(QStringLiteral("Für PDF-Dokumente ist auf diesem Rechner kein Anzeigeprogramm eingerichtet.\r\n"
                                        "Bitte installieren Sie einen PDF-Betrachter, um das Handbuch zu öffnen."),
                         vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        break;
    case Start::Fehlgeschlagen:
        m_kontext.MsgBox(QStringLiteral("Das Anzeigeprogramm für das Handbuch konnte nicht gestartet werden."),
                         vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        break;
    }
}

QString frmMDI::ZugeordnetesProgramm(const QString& pfad) {
    const QString programm = AssoziiertesProgramm(pfad);
    if (programm.isEmpty())
        return QString();
    const QChar q = QLatin1Char('"');
    // Both parts are quoted, so spaces survive. Example: program /usr/bin/v with file /a b/h.pdf
    // gives "/usr/bin/v" "/a b/h.pdf" (with the quotes).
    return q + programm + q + QLatin1Char(' ') + q + pfad + q;
}

frmMDI::Start frmMDI::DokumentStarten(const QString& pfad) const {
    const QString befehl = ZugeordnetesProgramm(pfad);
    if (befehl.isEmpty()) {
        // What the association files do not name, the desktop may still open
        // (xdg-open and the desktop's own defaults): the program opens what the desktop opens.
        return m_kontext.ShellOeffnen(pfad) ? Start::Gestartet : Start::KeinProgramm;
    }
    return KommandozeileStarten(befehl) ? Start::Gestartet : Start::Fehlgeschlagen;
}

// The client area changes size whenever the main window does: its resize
// event is the one place the resize step runs.
bool frmMDI::eventFilter(QObject* obj, QEvent* event) {
    // Only resize events of the client area run Form_Resize; every event still goes on to
    // QMainWindow.
    if (obj == m_klient && event->type() == QEvent::Resize)
        Form_Resize();
    return QMainWindow::eventFilter(obj, event);
}

void frmMDI::Form_Resize() {
    if (!m_klient || !m_hintergrund)
        return;
    // The background window is as high as the client area and 200 twips narrower.
    m_hintergrund->resize(m_hintergrund->width(), m_klient->height());
    // Example: a client area of 600 px at 96 dpi is 9000 twips, giving 8800 twips, which is 587
    // px. At 200 twips or less the old width stays.
    const int breite = ScaleWidth() - 200;
    if (breite >= 1)
        m_hintergrund->resize(TwipsZuPixel(breite), m_klient->height());
    m_ribbon->Refresh();
}

void frmMDI::closeEvent(QCloseEvent* event) {
    // Before a successful load (e.g. a refused second instance) or after unloading, the window
    // closes without saving anything.
    if (!m_geladen || m_entladen) {
        event->accept();
        return;
    }
    // A message on its way is finished first: the contact window says that
    // the program ends then, and the main window closes when the send is over.
    for (auto it = m_fenster.begin(); it != m_fenster.end(); ++it) {
        auto* nachricht = qobject_cast<frmRegisterSenden*>(it.value().data());
        if (!nachricht || !nachricht->sendetGerade())
            continue;
        nachricht->beendenNachVersand();
        m_panels[0]->setText(QStringLiteral("Status: Das Programm wird nach dem Senden der Nachricht beendet"));
        m_panels[0]->setToolTip(m_panels[0]->text());
        connect(nachricht, &frmRegisterSenden::versandBeendet, this, &QWidget::close,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        event->ignore();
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
    // Set first, so a later close is accepted without saving again.
    m_entladen = true;
    EinstellungsSpeicher& s = m_kontext.einstellungen();
    // Position and size are stored in twips, and the theme as its number, which ThemaSetzen reads
    // back.
    s.schreiben(einstellung::MainLeftSchreiben, QString::number(PixelZuTwips(x())));
    s.schreiben(einstellung::MainTop, QString::number(PixelZuTwips(y())));
    s.schreiben(einstellung::MainWidth, QString::number(PixelZuTwips(width())));
    s.schreiben(einstellung::MainHeight, QString::number(PixelZuTwips(height())));
    s.schreiben(einstellung::Ribbon, QString::number(m_ribbon->Theme()));
    m_kontext.DatenbankSchliessen();
}
