// The program shell: start routine, main window, settings, command bar and dispatch.
#include "bankdata/moddatensystem.h"
#include "forms/frmbackground.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/benutzer.h"
#include "platform/widgets/einheiten.h"
#include "platform/os/einzelinstanz.h"
#include "platform/ribbon/acpribbon.h"
#include "platform/settings/einstellungen.h"
#include "shell/frmmdi.h"
#include "shell/modstart.h"
#include "app/moduserermitteln.h"
#include "platform/widgets/shelloeffnen.h"
#include "platform/widgets/statuspanel.h"
#include "testkontext.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

// Receives the addresses QDesktopServices would hand to the desktop.
class UrlEmpfaenger : public QObject {
    Q_OBJECT
public:
    // Each URL handed to oeffnen, in call order; tests compare the whole list, so a second call
    // for the same file would show up as a second entry.
    QList<QUrl> adressen;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, so it must stay a slot and keep the name
    // passed to setUrlHandler in desktopOpenerUsesDesktopServices.
    void oeffnen(const QUrl& url) { adressen.append(url); }
};

namespace {
// Expected text of the message shown when the program database cannot be opened; the start tests
// and the refused second instance compare against the same string.
const QString DbMeldung =
    QStringLiteral("Das Programm kann keine Daten speichern, da die Datenbank nicht geöffnet werden kann!");
// Application and section names under which the settings are kept; closeStoresPlacementAndTheme
// joins them with '/' into the raw QSettings key path, and beendenClosesThroughCloseStep passes
// them to GetSetting.
const QString App = QStringLiteral("Tarvo_SEPA_Kontoflux");
const QString Abschnitt = QStringLiteral("Settings");
} // namespace

// Qt Test runs each private slot as a test in declaration order, with init before and cleanup
// after each one; a slot ending in _data supplies the rows for the test of the same name, and each
// row runs through init and cleanup again.
class TstShell : public QObject {
    Q_OBJECT

private:
    // Lives for the whole test case and is removed with it; holds the program folder, the numbered
    // settings files, lock folders and XDG folders, and the database backup.
    QTemporaryDir m_tmp;
    // The folder name contains a blank, so every path built from it checks that blanks survive,
    // down to the viewer's command line.
    QString m_appDir;
    // Set anew in init for every run, so a lock taken by one test never refuses the start in the
    // next.
    QString m_lockDir;
    // Built in init and dropped in cleanup; gives each test its own context, its own message
    // recorder and its own shell opener.
    std::unique_ptr<TestKontext> m_k;
    // Counts init calls; its value numbers the settings file, the lock folder and the XDG folder,
    // so no two tests or data rows share a path.
    int m_lauf = 0;
    // XDG variables as they were before the test; a null value from qgetenv stands for an unset
    // variable and makes cleanup unset it again.
    QHash<QString, QByteArray> m_xdgVorher;

    // Path of this run's settings file; tests check whether the start routine wrote it at all.
    QString einstellungsDatei() const { return m_k->kontext.einstellungen().dateipfad(); }
    bool datenbankOffen() const { return m_k->kontext.programmdatenbank().offen(); }
    // A reference, so keyboardPressesCommands can clear the recorded messages and count again from
    // zero.
    QList<ScriptedMessageBox::Meldung>& meldungen() { return m_k->meldungen.meldungen; }

    // A fresh main window through the start routine, with its own lock folder.
    frmMDI* starten() {
        auto instanz = std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"), m_lockDir);
        return Starten(m_k->kontext, std::move(instanz));
    }

    // Runs a command the way the command bar does, and lets it finish.
    static void ausfuehren(frmMDI* mdi, Befehl befehl) {
        // The command goes through its QAction, the same object the buttons and the F1 shortcut
        // trigger; processEvents then delivers whatever the command queued, since presses are
        // handled later rather than inside the call (see accessibilityPressReturnsAtOnce).
        mdi->aktion(befehl)->trigger();
        QCoreApplication::processEvents();
    }

    // close comes first so the window's close step runs (saving placement and theme, closing the
    // database) before the object is deleted; tests check the settings file and datenbankOffen
    // afterwards.
    void schliessen(frmMDI* mdi) {
        mdi->close();
        delete mdi;
    }

    void setze(const QString& key, const QString& wert) { m_k->setze(key, wert); }

    // Writes the viewer script, then adds owner execute rights after closing the file so the
    // desktop entry can run it directly.
    void schreibeAusfuehrbar(const QString& pfad, const QByteArray& inhalt) {
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

private Q_SLOTS:
    // Runs once before all tests: sets up the application, creates the program folder and builds
    // the program database with the standard password.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        AnwendungEinrichten();
        m_appDir = m_tmp.filePath(QStringLiteral("Programm Ordner"));
        QDir().mkpath(m_appDir);
        ProgrammDatenbankAnlegen(m_appDir + QStringLiteral("/DB/Daten.mdb"), StandardDatenbankPasswort());
    }

    // Every test: a context of its own (settings file, messages, names), its
    // own lock, the program database in place and no manual.
    void init() {
        // Incremented first, so the first test uses number 1.
        ++m_lauf;
        // User "Tester" on machine "TESTPC"; the third test, for example, gets einstellungen3.ini.
        m_k = std::make_unique<TestKontext>(m_appDir, m_tmp.filePath(QStringLiteral("einstellungen%1.ini").arg(m_lauf)),
                                            QStringLiteral("Tester"), QStringLiteral("TESTPC"));
        m_lockDir = m_tmp.filePath(QStringLiteral("lock%1").arg(m_lauf));
        // The manual is missing in every test unless the test writes it itself.
        QDir(m_appDir + QStringLiteral("/Hilfe")).removeRecursively();
        const QString db = m_appDir + QStringLiteral("/DB");
        // A startWithoutDatabase row that failed before its own restore leaves the backup here;
        // moving it back gives this test the real database again.
        if (QDir(m_tmp.filePath(QStringLiteral("DB-sicherung"))).exists()) {
            QDir(db).removeRecursively();
            QDir().rename(m_tmp.filePath(QStringLiteral("DB-sicherung")), db);
        }
        // If no database file is left in place, a fresh one is made with the standard password.
        if (!QFile::exists(db + QStringLiteral("/Daten.mdb")))
            ProgrammDatenbankAnlegen(db + QStringLiteral("/Daten.mdb"), StandardDatenbankPasswort());
        // Saved before any test changes them; manualOpensInAssociatedViewer points all four at
        // folders of its own.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            m_xdgVorher[QString::fromLatin1(v)] = qgetenv(v);
    }

    void cleanup() {
        // Drops this run's context, message recorder and shell opener before the next init builds
        // new ones.
        m_k.reset();
        for (auto it = m_xdgVorher.cbegin(); it != m_xdgVorher.cend(); ++it) {
            // Only a variable that was unset is unset again; one that was set but empty is put
            // back as set and empty.
            if (it.value().isNull())
                qunsetenv(it.key().toLatin1().constData());
            else
                qputenv(it.key().toLatin1().constData(), it.value());
        }
        // The receiver in desktopOpenerUsesDesktopServices is a local object; removing the handler
        // here keeps later tests from being routed to it after it is gone, also when that test
        // fails early.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Panels 1 to 7 hold status, user label, user name, computer label, computer name, time and
    // date; closing the window also closes the database.
    void startWithDatabaseFillsStatusBar() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(mdi->isVisible());
        QVERIFY(meldungen().isEmpty());
        QVERIFY(datenbankOffen());
        QCOMPARE(mdi->windowTitle(), QStringLiteral("Tarvo SEPA-Kontoflux"));
        QCOMPARE(mdi->Panel(1)->text(), QStringLiteral("Status: Programm geladen, Datenbank vorhanden und geöffnet!"));
        QCOMPARE(mdi->Panel(2)->text(), QStringLiteral("User:"));
        QCOMPARE(mdi->Panel(2)->toolTip(), QStringLiteral("User:"));
        // The panel shows the user name without surrounding blanks, hence the comparison with the
        // trimmed value.
        QCOMPARE(mdi->Panel(3)->text(), m_k->kontext.anwender().trimmed());
        QCOMPARE(mdi->Panel(4)->text(), QStringLiteral("Computer:"));
        QCOMPARE(mdi->Panel(5)->text(), m_k->kontext.computer().trimmed());
        // The time is checked only for its hh:mm shape, since the clock may move on between start
        // and check.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(mdi->Panel(6)->text()).hasMatch());
        QCOMPARE(mdi->Panel(7)->text(), QLocale(QLocale::German).toString(QDate::currentDate(), QStringLiteral("dd.MM.yyyy")));
        QVERIFY(mdi->Hintergrund()->isVisible());
        schliessen(mdi);
        QVERIFY(!datenbankOffen());
    }

    // Three ways the program database can fail to open, each expected to give the same single
    // message.
    void startWithoutDatabase_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("DB folder missing") << QStringLiteral("ordner");
        QTest::newRow("wrong password") << QStringLiteral("passwort");
        QTest::newRow("damaged file") << QStringLiteral("kaputt");
    }
    void startWithoutDatabase() {
        QFETCH(QString, fall);
        const QString db = m_appDir + QStringLiteral("/DB");
        const QString sicherung = m_tmp.filePath(QStringLiteral("DB-sicherung"));
        // Every row moves the DB folder aside: "ordner" leaves it missing, "passwort" moves it
        // back and stores a wrong password in the settings, "kaputt" writes 8192 bytes of 'x' as
        // Daten.mdb.
        QDir().rename(db, sicherung);
        if (fall == QLatin1String("passwort")) {
            QDir().rename(sicherung, db);
            setze(QStringLiteral("DatenbankPasswort"), QStringLiteral("falsches Kennwort"));
        } else if (fall == QLatin1String("kaputt")) {
            QDir().mkpath(db);
            QFile f(db + QStringLiteral("/Daten.mdb"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(mdi->isVisible());
        // Exactly one message, and the main window still comes up: a missing database does not
        // stop the start.
        QCOMPARE(meldungen().size(), 1);
        QCOMPARE(meldungen()[0].text, DbMeldung);
        QCOMPARE(meldungen()[0].icon(), vb::Critical);
        QCOMPARE(meldungen()[0].title, QStringLiteral("Tarvo Software Entwicklung"));
        QVERIFY(!datenbankOffen());
        QCOMPARE(mdi->Panel(1)->text(), QStringLiteral("Status: Programm geladen, keine Datenbank gefunden!"));
        schliessen(mdi);
        // Closing adds no second message, and the settings are written even though no database was
        // open.
        QCOMPARE(meldungen().size(), 1);
        QVERIFY(QFile::exists(einstellungsDatei()));
        // The "passwort" row already has the real folder back; the other rows delete whatever DB
        // folder they made and restore the backup.
        if (fall != QLatin1String("passwort")) {
            QDir(db).removeRecursively();
            QDir().rename(sicherung, db);
        }
    }

    // The database check runs before the lock check: the expected messages are the database
    // message first and then the "already loaded" information, with no main window.
    void secondInstanceIsRefusedAfterDatabaseMessage() {
        // Another instance holds the lock; this one's database is missing too.
        EinzelInstanz andere(QStringLiteral("kontoflux"), m_lockDir);
        QVERIFY(andere.sichern());
        const QString db = m_appDir + QStringLiteral("/DB");
        // The folder is renamed back right after starten, before any check, so a failing
        // comparison below never leaves later tests without their database.
        QVERIFY(QDir().rename(db, db + QStringLiteral("-weg")));
        frmMDI* mdi = starten();
        // Clears any folder under the original name so the rename back cannot fail on an existing
        // target.
        QDir(db).removeRecursively();
        QVERIFY(QDir().rename(db + QStringLiteral("-weg"), db));
        QVERIFY(!mdi);
        QCOMPARE(meldungen().size(), 2);
        QCOMPARE(meldungen()[0].text, DbMeldung);
        QCOMPARE(meldungen()[1].text, QStringLiteral("Das Programm wurde bereits geladen!"));
        QCOMPARE(meldungen()[1].title, QStringLiteral("Startvorgang"));
        QCOMPARE(meldungen()[1].icon(), vb::Information);
        QCOMPARE(meldungen()[1].buttons(), vb::OKOnly);
        // A refused start writes no settings file.
        QVERIFY(!QFile::exists(einstellungsDatei()));
    }

    // A second holder with the same name in the same folder is refused while the first is alive; a
    // different name in that folder gets its own lock.
    void singleInstanceLockIsPerHolder() {
        EinzelInstanz erste(QStringLiteral("kontoflux"), m_lockDir);
        QVERIFY(erste.sichern());
        {
            EinzelInstanz zweite(QStringLiteral("kontoflux"), m_lockDir);
            QVERIFY(!zweite.sichern());
        }
        EinzelInstanz andererName(QStringLiteral("anders"), m_lockDir);
        QVERIFY(andererName.sichern());
    }

    // Each row lists raw key=value pairs stored before the start, the expected placement and the
    // expected theme number.
    void restoresPlacementAndTheme_data() {
        QTest::addColumn<QStringList>("gespeichert"); // key=value pairs
        QTest::addColumn<QRect>("erwartet");           // in twips; -1 = as large as the screen allows
        QTest::addColumn<int>("thema");
        // With nothing stored, the window sits at 0,0, fills the available screen and uses theme
        // 3.
        QTest::newRow("empty store") << QStringList{} << QRect(0, 0, -1, -1) << 3;
        // "Mainleft" with a small l is read like "MainLeft", because key names are matched in any
        // letter case (see the row below).
        QTest::newRow("stored values") << QStringList{QStringLiteral("Mainleft=1500"), QStringLiteral("MainTop=3000"),
                                                      QStringLiteral("MainWidth=9000"), QStringLiteral("MainHeight=6000")}
                                       << QRect(1500, 3000, 9000, 6000) << 3;
        // Negative positions become 0, and a width or height of zero or less becomes 5000 twips.
        QTest::newRow("negative position, zero size")
            << QStringList{QStringLiteral("MainLeft=-300"), QStringLiteral("MainTop=-15"), QStringLiteral("MainWidth=0"),
                           QStringLiteral("MainHeight=-5")}
            << QRect(0, 0, 5000, 5000) << 3;
        // "12x" is not read as 12: any value that is not a whole number is treated as absent, so
        // left and top fall to 0 and the height to full screen.
        QTest::newRow("not a number counts as missing")
            << QStringList{QStringLiteral("MainLeft=abc"), QStringLiteral("MainTop=12x"),
                           QStringLiteral("MainWidth=9000"), QStringLiteral("MainHeight=viel")}
            << QRect(0, 0, 9000, -1) << 3;
        QTest::newRow("names in any letter case")
            << QStringList{QStringLiteral("MAINLEFT=750"), QStringLiteral("maintop=1500"),
                           QStringLiteral("mainwidth=6000"), QStringLiteral("MAINHEIGHT=4500")}
            << QRect(750, 1500, 6000, 4500) << 3;
        // Theme names map Blau to 1 and Silber to 2, and numbers 0 to 2 are taken as they are; 7,
        // an unknown name or a name in the wrong letter case leaves the default 3, unlike the key
        // names, which ignore case.
        QTest::newRow("theme Blau") << QStringList{QStringLiteral("Ribbon=Blau")} << QRect(0, 0, -1, -1) << 1;
        QTest::newRow("theme 1") << QStringList{QStringLiteral("Ribbon=1")} << QRect(0, 0, -1, -1) << 1;
        QTest::newRow("theme 0") << QStringList{QStringLiteral("Ribbon=0")} << QRect(0, 0, -1, -1) << 0;
        QTest::newRow("theme 2 has no button") << QStringList{QStringLiteral("Ribbon=2")} << QRect(0, 0, -1, -1) << 2;
        QTest::newRow("theme Silber") << QStringList{QStringLiteral("Ribbon=Silber")} << QRect(0, 0, -1, -1) << 2;
        QTest::newRow("theme 7 keeps 3") << QStringList{QStringLiteral("Ribbon=7")} << QRect(0, 0, -1, -1) << 3;
        QTest::newRow("unknown theme name keeps 3") << QStringList{QStringLiteral("Ribbon=Rot")} << QRect(0, 0, -1, -1) << 3;
        QTest::newRow("theme name is case-exact") << QStringList{QStringLiteral("Ribbon=blau")} << QRect(0, 0, -1, -1) << 3;
    }
    void restoresPlacementAndTheme() {
        QFETCH(QStringList, gespeichert);
        QFETCH(QRect, erwartet);
        QFETCH(int, thema);
        // Split at the first '=': the key is what comes before it, and the value is all that
        // follows.
        for (const QString& paar : gespeichert)
            setze(paar.section(QLatin1Char('='), 0, 0), paar.section(QLatin1Char('='), 1));
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
        // On a square screen a width and height swapped by the code would still pass.
        QVERIFY2(schirm.width() != schirm.height(), "the test screen must not be square");
        // Expected twips go through TwipsZuPixel, the same conversion the program uses, so a row
        // of 1500 twips is compared as that function's pixel result.
        QCOMPARE(mdi->pos(), QPoint(TwipsZuPixel(erwartet.x()), TwipsZuPixel(erwartet.y())));
        QCOMPARE(mdi->width(), erwartet.width() < 0 ? schirm.width() : TwipsZuPixel(erwartet.width()));
        QCOMPARE(mdi->height(), erwartet.height() < 0 ? schirm.height() : TwipsZuPixel(erwartet.height()));
        QCOMPARE(mdi->ACPRibbon1()->Theme(), thema);
        schliessen(mdi);
    }

    // The preset MainLeft of 900 is replaced by the moved position; placement is stored in twips
    // from the pixel geometry at close, and the theme set by the name Silber is stored as the
    // number 2.
    void closeStoresPlacementAndTheme() {
        setze(QStringLiteral("Ribbon"), QStringLiteral("Silber"));
        setze(QStringLiteral("MainLeft"), QStringLiteral("900"));
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        mdi->move(TwipsZuPixel(1500), TwipsZuPixel(750));
        mdi->resize(TwipsZuPixel(7500), TwipsZuPixel(6000));
        schliessen(mdi);
        // Reads the file directly instead of through the program's settings object, so the exact
        // key spelling becomes visible.
        QSettings roh(einstellungsDatei(), QSettings::IniFormat);
        const QString g = App + QLatin1Char('/') + Abschnitt + QLatin1Char('/');
        // The left edge is written as "Mainleft" into the entry read as "MainLeft".
        QCOMPARE(roh.value(g + QStringLiteral("MainLeft")).toString(), QStringLiteral("1500"));
        QVERIFY(!roh.contains(g + QStringLiteral("Mainleft")));
        QCOMPARE(roh.value(g + QStringLiteral("MainTop")).toString(), QStringLiteral("750"));
        QCOMPARE(roh.value(g + QStringLiteral("MainWidth")).toString(), QStringLiteral("7500"));
        QCOMPARE(roh.value(g + QStringLiteral("MainHeight")).toString(), QStringLiteral("6000"));
        QCOMPARE(roh.value(g + QStringLiteral("Ribbon")).toString(), QStringLiteral("2"));
    }

    void themeButtonsSwitchAndPersist_data() {
        QTest::addColumn<QString>("knopf");
        QTest::addColumn<int>("thema");
        QTest::newRow("Blau") << QStringLiteral("Blau") << 1;
        QTest::newRow("Schwarz") << QStringLiteral("Schwarz") << 0;
        QTest::newRow("Grün") << QStringLiteral("Grün") << 3;
    }
    void themeButtonsSwitchAndPersist() {
        QFETCH(QString, knopf);
        QFETCH(int, thema);
        // Starts from a theme other than the button's (1 for Grün, 3 otherwise), so the click must
        // really change it.
        setze(QStringLiteral("Ribbon"), thema == 3 ? QStringLiteral("1") : QStringLiteral("3"));
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        ACPRibbon* r = mdi->ACPRibbon1();
        // The theme buttons are only visible once the Optionen tab is selected.
        r->tabWaehlen(QStringLiteral("tab_Optionen"));
        QToolButton* b = r->button(knopf);
        QVERIFY(b);
        QVERIFY(b->isVisible());
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // QTRY because the click's command may run only when the event loop gets to it.
        QTRY_COMPARE(r->Theme(), thema);
        // The client area and the background both take the ribbon's BackColor, converted by
        // FarbeAusZahl.
        const QColor farbe = FarbeAusZahl(r->BackColor());
        QCOMPARE(mdi->Klientbereich()->palette().color(QPalette::Window), farbe);
        QCOMPARE(mdi->Hintergrund()->hintergrundFarbe(), farbe);
        schliessen(mdi);
        // The second start reads back the theme the first one saved on closing.
        frmMDI* wieder = starten();
        QVERIFY(wieder);
        QCOMPARE(wieder->ACPRibbon1()->Theme(), thema);
        schliessen(wieder);
    }

    // The four themes 0 to 3 give four different background colours; a value outside that range
    // set on the ribbon itself gives theme 0, whereas a stored 7 at start leaves 3.
    void themesLookDistinct() {
        ACPRibbon r;
        QSet<quint32> farben;
        for (int t = 0; t <= 3; ++t) {
            r.setTheme(t);
            farben.insert(r.BackColor());
        }
        QCOMPARE(farben.size(), 4);
        r.setTheme(9);
        QCOMPARE(r.Theme(), 0);
        r.setTheme(-1);
        QCOMPARE(r.Theme(), 0);
    }

    void commandBarContent() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        ACPRibbon* r = mdi->ACPRibbon1();
        // Tabs, categories and buttons are compared in the order the ribbon returns them; category
        // ids are strings.
        QCOMPARE(r->tabIds(), (QStringList{QStringLiteral("tab_Datei"), QStringLiteral("tab_Optionen")}));
        QCOMPARE(r->aktuellerTab(), QStringLiteral("tab_Datei"));
        QCOMPARE(r->catIds(QStringLiteral("tab_Datei")), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        QCOMPARE(r->catIds(QStringLiteral("tab_Optionen")),
                 (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
        QCOMPARE(r->buttonIds(QStringLiteral("0")), (QStringList{QStringLiteral("Beenden"), QStringLiteral("Hilfe")}));
        QCOMPARE(r->buttonIds(QStringLiteral("4")),
                 (QStringList{QStringLiteral("Blau"), QStringLiteral("Grün"), QStringLiteral("Schwarz")}));
        QCOMPARE(r->buttonIds(QStringLiteral("5")),
                 (QStringList{QStringLiteral("Infoueber"), QStringLiteral("NachrichtSenden")}));
        struct Erwartet {
            const char* id;
            QString caption;
            QString tip;
        };
        // Button ids may contain blanks, and for Beenden and "Accounts Konvertieren" the tooltip
        // differs from the caption.
        const Erwartet knoepfe[] = {
            {"Beenden", QStringLiteral("Beenden"), QStringLiteral("Beendet das Programm")},
            {"Hilfe", QStringLiteral("Hilfe"), QStringLiteral("Hilfe")},
            {"Accounts Konvertieren", QStringLiteral("Accounts Konvertieren"), QStringLiteral("Konvertieren")},
            {"Update", QStringLiteral("Update"), QStringLiteral("Update")},
            {"Infoueber", QStringLiteral("Info über"), QStringLiteral("Info über")},
            {"NachrichtSenden", QStringLiteral("Nachricht senden"), QStringLiteral("Nachricht senden")},
        };
        for (const Erwartet& e : knoepfe) {
            QToolButton* b = r->button(QString::fromUtf8(e.id));
            QVERIFY2(b, e.id);
            // A copy is needed because QString::remove works in place.
            QCOMPARE(QString(b->text()).remove(QLatin1Char('&')), e.caption); // "&" marks the mnemonic
            QCOMPARE(b->toolTip(), e.tip);
            QCOMPARE(b->accessibleName(), e.caption);
            QVERIFY2(!b->icon().isNull(), e.id);
        }
        schliessen(mdi);
    }

    // The factory registered for a command builds its window; while that window is open, the
    // command reuses it instead of building again.
    void dispatchOpensEachWindowOnce() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        int gebaut = 0;
        // Counts how often the factory runs; the widget's object name is its only mark.
        mdi->fensterRegistrieren(Befehl::AccountsKonvertieren, [&gebaut] {
            ++gebaut;
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("frmAccount"));
            return w;
        });
        QToolButton* b = mdi->ACPRibbon1()->button(QStringLiteral("Accounts Konvertieren"));
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(b, Qt::LeftButton);
        // Two clicks, one build: the second click finds the window already open.
        QTRY_COMPARE(gebaut, 1);
        QCoreApplication::processEvents();
        QCOMPARE(gebaut, 1);
        QWidget* fenster = mdi->offenesFenster(Befehl::AccountsKonvertieren);
        QVERIFY(fenster && fenster->isVisible());
        // Once closed, the next command builds a new one.
        fenster->close();
        // Delivers queued deletions, so the closed window is really gone before offenesFenster is
        // asked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!mdi->offenesFenster(Befehl::AccountsKonvertieren));
        ausfuehren(mdi, Befehl::AccountsKonvertieren);
        QCOMPARE(gebaut, 2);
        // A command without a window yet does nothing.
        mdi->fensterRegistrieren(Befehl::Update, {});
        ausfuehren(mdi, Befehl::Update);
        QVERIFY(!mdi->offenesFenster(Befehl::Update));
        QVERIFY(meldungen().isEmpty());
        QVERIFY(mdi->isVisible());
        // Silber has no button but is dispatched like the others.
        ausfuehren(mdi, Befehl::Silber);
        QCOMPARE(mdi->ACPRibbon1()->Theme(), 2);
        schliessen(mdi);
    }

    // The Beenden button hides the main window through the same close step as closing it, which
    // closes the database and stores the theme: Schwarz as "0". The window is hidden, not deleted,
    // so the test deletes it.
    void beendenClosesThroughCloseStep() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        mdi->ThemaSetzen(QStringLiteral("Schwarz"));
        QToolButton* b = mdi->ACPRibbon1()->button(QStringLiteral("Beenden"));
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!mdi->isVisible());
        QVERIFY(!datenbankOffen());
        QCOMPARE(m_k->kontext.einstellungen().GetSetting(App, Abschnitt, QStringLiteral("Ribbon")), QStringLiteral("0"));
        delete mdi;
    }

    // A missing manual gives an information message naming the folder .\Hilfe.
    void manualMissingShowsMessage() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        ausfuehren(mdi, Befehl::Hilfe);
        QCOMPARE(meldungen().size(), 1);
        QCOMPARE(meldungen()[0].text, QStringLiteral("Handbuch wurde im Verzeichnis .\\Hilfe nicht gefunden!"));
        QCOMPARE(meldungen()[0].icon(), vb::Information);
        QCOMPARE(meldungen()[0].title, QStringLiteral("Tarvo Software Entwicklung"));
        schliessen(mdi);
    }

    // Builds a private desktop: mimeapps.list makes testbetrachter.desktop the PDF handler, and
    // its Exec line runs a shell script in a folder with a blank that writes each argument to
    // aufruf.txt.
    void manualOpensInAssociatedViewer() {
        // A desktop of our own: one PDF viewer registered through mimeapps.list.
        const QString xdg = m_tmp.filePath(QStringLiteral("xdg%1").arg(m_lauf));
        QDir().mkpath(xdg + QStringLiteral("/config"));
        QDir().mkpath(xdg + QStringLiteral("/data/applications"));
        QDir().mkpath(xdg + QStringLiteral("/bin dir"));
        const QString protokoll = xdg + QStringLiteral("/aufruf.txt");
        const QString betrachter = xdg + QStringLiteral("/bin dir/pdf betrachter");
        // One argument per line, so a path split at a blank would give two lines and fail the
        // comparison below.
        schreibeAusfuehrbar(betrachter, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                            protokoll.toUtf8() + "\"\n");
        {
            QFile d(xdg + QStringLiteral("/data/applications/testbetrachter.desktop"));
            QVERIFY(d.open(QIODevice::WriteOnly));
            d.write("[Desktop Entry]\nType=Application\nName=Testbetrachter\nExec=\"" + betrachter.toUtf8() +
                    "\" %f\nMimeType=application/pdf;\n");
        }
        {
            QFile m(xdg + QStringLiteral("/config/mimeapps.list"));
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("[Default Applications]\napplication/pdf=testbetrachter.desktop;\n");
        }
        qputenv("XDG_CONFIG_HOME", (xdg + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (xdg + QStringLiteral("/data")).toUtf8());
        // Both system-wide search paths point to a folder that is never created, so no
        // associations from the machine take part.
        qputenv("XDG_CONFIG_DIRS", (xdg + QStringLiteral("/leer")).toUtf8());
        qputenv("XDG_DATA_DIRS", (xdg + QStringLiteral("/leer")).toUtf8());

        const QString handbuch = m_appDir + QStringLiteral("/Hilfe/Benutzerhandbuch.pdf");
        QDir().mkpath(m_appDir + QStringLiteral("/Hilfe"));
        {
            QFile pdf(handbuch);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            // Just enough to be a PDF file; the viewer script never reads it.
            pdf.write("%PDF-1.4\n%%EOF\n");
        }
        // Both paths are quoted, so blanks in either reach the viewer whole.
        QCOMPARE(frmMDI::ZugeordnetesProgramm(handbuch),
                 QLatin1Char('"') + betrachter + QStringLiteral("\" \"") + handbuch + QLatin1Char('"'));

        frmMDI* mdi = starten();
        QVERIFY(mdi);
        ausfuehren(mdi, Befehl::Hilfe);
        // The viewer runs as a separate process, so the test first waits for the log file and then
        // for its content.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(protokoll), 10000);
        QFile p(protokoll);
        QTRY_VERIFY_WITH_TIMEOUT(p.size() > 0, 5000);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(p.readAll()).trimmed(), handbuch);
        QVERIFY(meldungen().isEmpty());

        // The associated viewer handled the manual; the desktop opener was not called.
        QVERIFY(m_k->shell.adressen.isEmpty());

        // What the association files do not name, the desktop's own opener gets.
        QFile::remove(xdg + QStringLiteral("/config/mimeapps.list"));
        QFile::remove(xdg + QStringLiteral("/data/applications/testbetrachter.desktop"));
        QCOMPARE(frmMDI::ZugeordnetesProgramm(handbuch), QString());
        ausfuehren(mdi, Befehl::Hilfe);
        QCOMPARE(m_k->shell.adressen, QList<QUrl>{QUrl::fromLocalFile(handbuch)});
        QVERIFY(meldungen().isEmpty());

        // When nothing on the desktop opens it either, the user is told so.
        m_k->shell.ergebnis = false;
        ausfuehren(mdi, Befehl::Hilfe);
        QCOMPARE(meldungen().size(), 1);
        QVERIFY(meldungen()[0].text.startsWith(QStringLiteral("Für PDF-Dokumente ist")));
        QCOMPARE(meldungen()[0].icon(), vb::Exclamation);
        schliessen(mdi);
    }

    // The program's opener is the desktop's: QDesktopServices, which follows xdg-open.
    void desktopOpenerUsesDesktopServices() {
        // File URLs go to this receiver instead of the real desktop; an empty URL is refused.
        UrlEmpfaenger empfaenger;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &empfaenger, "oeffnen");
        DesktopShellOeffner oeffner;
        const QUrl pdf = QUrl::fromLocalFile(m_tmp.filePath(QStringLiteral("handbuch.pdf")));
        QVERIFY(oeffner.oeffnen(pdf));
        QCOMPARE(empfaenger.adressen, QList<QUrl>{pdf});
        QVERIFY(!oeffner.oeffnen(QUrl()));
    }

    // The background fills the client area's height and is 200 twips narrower than it; the logo is
    // 270 by 150 pixels, with 100 twips to the top and right edges.
    void backgroundFollowsClientArea() {
        setze(QStringLiteral("MainWidth"), QStringLiteral("9000"));
        setze(QStringLiteral("MainHeight"), QStringLiteral("7500"));
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        frmBackground* bg = mdi->Hintergrund();
        QWidget* klient = mdi->Klientbereich();
        QCOMPARE(bg->height(), klient->height());
        // The width is worked out in twips and converted back, the same way the program computes
        // it.
        QCOMPARE(bg->width(), TwipsZuPixel(PixelZuTwips(klient->width()) - 200));
        // The logo keeps 100 twips from the top and the right edge.
        QCOMPARE(bg->ImgTarvo()->size(), QSize(270, 150));
        QCOMPARE(bg->ImgTarvo()->y(), TwipsZuPixel(100));
        QCOMPARE(bg->ImgTarvo()->x(), bg->width() - 270 - TwipsZuPixel(100));
        // A window narrower than the logo cuts it off at the left.
        bg->resize(200, bg->height());
        QVERIFY(bg->ImgTarvo()->x() < 0);
        schliessen(mdi);
    }

    // ------------------------------------------------- keyboard, screen reader, look

    // The stored theme (and a fresh start's green) is on screen from the
    // start: every caption in the theme's text colour, also after pressing
    // the theme that is already active.
    void themeShowsAtStart_data() {
        // An empty value stores no Ribbon entry at all.
        QTest::addColumn<QString>("gespeichert"); // empty = fresh start
        QTest::addColumn<int>("thema");
        QTest::newRow("fresh start: green") << QString() << 3;
        QTest::newRow("stored 3") << QStringLiteral("3") << 3;
        QTest::newRow("stored Blau") << QStringLiteral("Blau") << 1;
        QTest::newRow("stored 0") << QStringLiteral("0") << 0;
    }
    void themeShowsAtStart() {
        QFETCH(QString, gespeichert);
        QFETCH(int, thema);
        if (!gespeichert.isEmpty())
            setze(QStringLiteral("Ribbon"), gespeichert);
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        ACPRibbon* r = mdi->ACPRibbon1();
        QCOMPARE(r->Theme(), thema);
        // Both Datei-tab buttons must show their text in the ribbon's textFarbe; ensurePolished
        // makes sure the style has set their palette first.
        auto textfarbeStimmt = [r] {
            for (const QString& id : {QStringLiteral("Beenden"), QStringLiteral("Hilfe")}) {
                QToolButton* b = r->button(id);
                b->ensurePolished();
                if (b->palette().color(b->foregroundRole()) != r->textFarbe())
                    return false;
            }
            return true;
        };
        QVERIFY(textfarbeStimmt());
        // Presses the theme that is already active (3 Grün, 1 Blau, 0 Schwarz); the text colour
        // must survive the repeated setting.
        ausfuehren(mdi, thema == 3 ? Befehl::Gruen : thema == 1 ? Befehl::Blau : Befehl::Schwarz);
        QCOMPARE(r->Theme(), thema);
        QVERIFY(textfarbeStimmt());
        schliessen(mdi);
    }

    // Return and keypad Enter press the focused button like Space; F1 opens the manual.
    void keyboardPressesCommands_data() {
        // Keys and modifiers are kept as int; keypad Enter is sent with KeypadModifier, as the
        // keypad delivers it.
        QTest::addColumn<int>("taste");
        QTest::addColumn<int>("zusatz");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keyboardPressesCommands() {
        QFETCH(int, taste);
        QFETCH(int, zusatz);
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(QTest::qWaitForWindowActive(mdi));
        QToolButton* hilfe = mdi->ACPRibbon1()->button(QStringLiteral("Hilfe"));
        QVERIFY(hilfe && hilfe->isVisible() && hilfe->isEnabled());
        // Focus as if reached by Tab; QTRY because focus may only arrive once the window is
        // active.
        hilfe->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(hilfe->hasFocus());
        QTest::keyClick(hilfe, Qt::Key(taste), Qt::KeyboardModifiers(zusatz));
        QTRY_COMPARE(meldungen().size(), 1);
        QCOMPARE(meldungen()[0].text, QStringLiteral("Handbuch wurde im Verzeichnis .\\Hilfe nicht gefunden!"));
        // F1 anywhere in the main window opens the manual too.
        meldungen().clear();
        QTest::keyClick(mdi, Qt::Key_F1);
        QTRY_COMPARE(meldungen().size(), 1);
        QCOMPARE(mdi->aktion(Befehl::Hilfe)->shortcut(), QKeySequence(Qt::Key_F1));
        schliessen(mdi);
    }

    // Every command has the mnemonic a German user expects, each letter once per tab.
    void commandsHaveMnemonics() {
        // Within each tab, the letter after the first '&', lowercased, may be used only once; two
        // buttons on one tab both marked "&B" would fail on the second. The accessible name is the
        // caption without the '&'.
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        ACPRibbon* r = mdi->ACPRibbon1();
        for (const QString& tab : r->tabIds()) {
            QSet<QChar> buchstaben;
            for (const QString& kat : r->catIds(tab))
                for (const QString& id : r->buttonIds(kat)) {
                    const QString text = r->button(id)->text();
                    const qsizetype i = text.indexOf(QLatin1Char('&'));
                    // The '&' must exist and must not be the last character, or there would be no
                    // mnemonic letter.
                    QVERIFY2(i >= 0 && i + 1 < text.size(), qPrintable(id));
                    const QChar buchstabe = text.at(i + 1).toLower();
                    QVERIFY2(!buchstaben.contains(buchstabe), qPrintable(id));
                    buchstaben.insert(buchstabe);
                    QCOMPARE(r->button(id)->accessibleName(), QString(text).remove(QLatin1Char('&')));
                }
        }
        schliessen(mdi);
    }

    // A press through the accessibility interface returns before the
    // command's message is shown: the caller is never blocked by it.
    void accessibilityPressReturnsAtOnce() {
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QToolButton* hilfe = mdi->ACPRibbon1()->button(QStringLiteral("Hilfe"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hilfe);
        QVERIFY(a && a->actionInterface());
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Hilfe"));
        // The press is queued: when doAction returns no message is recorded yet, and it appears
        // only once the event loop runs.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(meldungen().isEmpty()); // the press has returned, the command has not run yet
        QTRY_COMPARE(meldungen().size(), 1);
        schliessen(mdi);
    }

    // In a narrow window the status bar's panels shorten their texts with "…" and never overlap.
    void statusPanelsNeverOverlap_data() {
        QTest::addColumn<int>("breite");
        QTest::newRow("560 px") << 560;
        QTest::newRow("400 px") << 400;
        QTest::newRow("1000 px") << 1000;
    }
    void statusPanelsNeverOverlap() {
        QFETCH(int, breite);
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        mdi->resize(breite, 400);
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        // QTRY because the window may take its new size only after a later event.
        QTRY_COMPARE(mdi->width(), breite);
        QCoreApplication::processEvents();
        // Each panel's right edge must lie left of the next panel's left edge and inside the
        // status bar.
        for (int i = 1; i < 7; ++i) {
            const QRect links = mdi->Panel(i)->geometry();
            const QRect rechts = mdi->Panel(i + 1)->geometry();
            QVERIFY2(links.right() < rechts.left(), qPrintable(QStringLiteral("Panel %1 und %2").arg(i).arg(i + 1)));
            QVERIFY(rechts.right() <= mdi->statusBar()->width());
        }
        auto* status = qobject_cast<StatusPanel*>(mdi->Panel(1));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Status: Programm geladen, Datenbank vorhanden und geöffnet!"));
        // The status message keeps a readable share (the fixed panels give way
        // first) and shows its whole text as its tooltip.
        QVERIFY2(status->width() >= TwipsZuPixel(2500), qPrintable(QString::number(status->width())));
        QCOMPARE(status->toolTip(), status->text());
        const QString sichtbar = status->sichtbarerText();
        if (breite < 1000) {
            // A shortened text ends in U+2026 and still fits inside the panel's contents
            // rectangle.
            QVERIFY2(sichtbar.endsWith(QChar(0x2026)), qPrintable(sichtbar));
            QVERIFY(status->fontMetrics().horizontalAdvance(sichtbar) <= status->contentsRect().width());
        } else {
            QCOMPARE(sichtbar, status->text());
        }
        schliessen(mdi);
    }

    // Window titles stay as the windows set them: no application name is appended.
    void windowTitlesArePlain() {
        // With the display name equal to the application name, the native window title is the
        // window's own title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        frmMDI* mdi = starten();
        QVERIFY(mdi);
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        QCOMPARE(mdi->windowHandle()->title(), QStringLiteral("Tarvo SEPA-Kontoflux"));
        schliessen(mdi);
    }

    // The computer name is at most 15 characters, has no dot and no NUL character, and
    // ComputerErmitteln returns the same; the user name must not be empty.
    void computerNameIsShortMachineName() {
        bool ok = false;
        const QString name = PlattformComputername(&ok);
        QVERIFY(ok);
        QVERIFY(!name.isEmpty());
        QVERIFY(name.size() <= 15);
        QVERIFY(!name.contains(QLatin1Char('.')));
        QVERIFY(!name.contains(QChar()));
        QCOMPARE(ComputerErmitteln(), name);
        QVERIFY(!UserErmitteln().isEmpty());
    }

    // Starts the built program with HOME and XDG paths in the temporary folder and the offscreen
    // platform, so it uses a settings store and lock of its own.
    void programStartsFromItsFolder() {
        // The real program, from its built folder, on a settings store and lock of its own.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_tmp.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/run"));
        // Owner-only rights, as the XDG base directory rules require for XDG_RUNTIME_DIR.
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux"), {});
        QVERIFY(p.waitForStarted());
        // It comes up (its lock appears once the main window loads) and is
        // still running then; it ends only because it is told to.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + QStringLiteral("/run/kontoflux.lock")) ||
                                     p.state() != QProcess::Running,
                                 15000);
        QCOMPARE(p.state(), QProcess::Running);
        // terminate sends SIGTERM, so Qt reports the end as CrashExit.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by the signal, not by an error of its own
    }
};

// QTEST_MAIN creates the application and runs every test slot of TstShell; the moc include is
// needed because both Q_OBJECT classes are declared in this file.
QTEST_MAIN(TstShell)
#include "tst_shell.moc"
