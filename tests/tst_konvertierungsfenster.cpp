// The conversion window driven like a user would: real SQLite files, and
// PostgreSQL through the real unixODBC driver manager and psqlODBC (the test
// service of scripts/testdienste.sh; those cases skip without it).
#include "aufzeichnung.h"
#include "csvlesen.h"
#include "kleinesdateisystem.h"
#include "conversion/fenster/dlganmeldung.h"
#include "conversion/fenster/ergebnismodell.h"
#include "conversion/fenster/frmaccount.h"
#include "conversion/modiban.h"
#include "pgdirekt.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/dao/dao.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/os/einzelinstanz.h"
#include "platform/widgets/einheiten.h"
#include "shell/frmmdi.h"
#include "testkontext.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace pgtest;

namespace {
// Drives the account conversion window (frmAccount) through QTest clicks and keystrokes, against
// real SQLite files and, when the environment names one, a PostgreSQL data source reached through
// ODBC. One TestKontext lives for the whole run. It records every message box in m_k->meldungen,
// answers questions from a queue filled with setNextAnswer, and answers the file chooser through
// m_k->dateiauswahl. Each test gets a fresh, shown window from init. The helpers chain as datei
// builds a source file, then verbinden, tabelleAnklicken and felderZuordnen, wrapped by
// bisZumLauf, bring the window to the point where cmdVerbinden reads "&Ausführen", and a further
// click on it starts the run. Tests that must act while a run is going connect a single-shot slot
// to laufBegonnen.
const QString Titel = QStringLiteral("Tarvo Software Entwicklung");
// Expected text when the source box is empty at connect time (leereQuelle); the "\r\n" line break
// is part of the comparison, so the text must match exactly.
const QString Pflicht = QStringLiteral("Sie haben 1 Feld(er) nicht mit Daten gefüllt.\r\n"
                                       "Bitte tragen Sie dort Wert(e) ein, damit die Verarbeitung fortgeführt werden "
                                       "kann.");
// Tooltip that cmdVerbinden carries after a connect attempt; leereQuelle shows it is set even when
// the attempt is refused for an empty source.
const QString NachVerbinden = QStringLiteral("Wählen Sie Ausführen, um die Daten zu konvertieren!");
// Shared schema for most SQLite cases. Nr INTEGER PRIMARY KEY gives the table a key, which
// tabelleOhneSchluessel avoids by running on a view instead. The trailing semicolon lets callers
// append INSERT statements to the same script.
const QString Kunden = QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                      "BIC TEXT, Bankname TEXT);");
} // namespace

// QTest runs the private slots in declaration order, each wrapped by init and cleanup; rows of a
// *_data slot run the matching test once per row.
class TstKonvertierungsfenster : public QObject {
    Q_OBJECT

private:
    // Every file a test creates lives in this directory, which QTemporaryDir removes when the test
    // object goes.
    QTemporaryDir m_tmp;
    // Built once in initTestCase and kept for the whole run, so it outlives every window that is
    // given its kontext.
    std::unique_ptr<TestKontext> m_k;
    // Recreated by init and dropped by cleanup; f() dereferences it unchecked, so f() is only
    // usable between the two.
    std::unique_ptr<frmAccount> m_f;
    // Created on first use by pgVerbinden and then shared by every PostgreSQL case for setup and
    // for reading back what the window wrote.
    std::unique_ptr<PgDirekt> m_pg;
    // Counter behind datei's file names; it only grows, so no two calls in one run share a file.
    int m_nr = 0;
    bool m_gebautOffen = false; // the built program database stands in for the test's own

    // Unchecked dereference: valid only while m_f holds a window, which oeffnenUeberBefehlEinmal
    // deliberately ends early.
    frmAccount& f() const { return *m_f; }

    // An SQLite file with the statements run in it.
    QString datei(const QString& sql) {
        // Pre-increment names the files kunden1.db, kunden2.db, and so on, so each data row of a
        // data-driven test starts from a fresh file.
        const QString pfad = m_tmp.filePath(QStringLiteral("kunden%1.db").arg(++m_nr));
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(*db, sql);
        // The creating handle is closed before the path is returned, so the window opens the file
        // with no other connection to it held by the test.
        db->Close();
        return pfad;
    }

    // Text of every recorded message, in the order shown, so a test can compare the whole sequence
    // of dialogs with one QCOMPARE.
    QStringList texte() const {
        QStringList l;
        for (const auto& m : m_k->meldungen.meldungen)
            l << m.text;
        return l;
    }

    // QVERIFY and QCOMPARE return from this helper only, so a failed open or short write marks the
    // test failed while the caller carries on.
    static void schreibeDatei(const QString& pfad, const QByteArray& inhalt) {
        QFile d(pfad);
        QVERIFY(d.open(QIODevice::WriteOnly));
        QCOMPARE(d.write(inhalt), inhalt.size());
    }

    // Checking visibility and enablement first turns a click on a hidden or disabled button into a
    // failure naming the button, since QTest's click on such a button does nothing.
    static void klicken(QAbstractButton* b) {
        QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->objectName()));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Item texts of a list widget in row order, used both for containment checks and for failure
    // messages.
    static QStringList eintraege(const QListWidget* l) {
        QStringList n;
        for (int i = 0; i < l->count(); ++i)
            n << l->item(i)->text();
        return n;
    }
    // The entries a SevText box offers in its drop-down list, read through ListCount and List
    // rather than through the popup.
    static QStringList liste(const SevText* box) {
        QStringList n;
        for (int i = 0; i < box->ListCount(); ++i)
            n << box->List(i);
        return n;
    }

    // The source text is set directly, not typed; cmdVerbinden connects or runs depending on its
    // caption, and here it is expected to connect.
    void verbinden(const QString& quelle) {
        f().txt()->SetText(quelle);
        klicken(f().cmdVerbinden());
    }

    // The item is scrolled into view first, so its visual rectangle lies inside the viewport and
    // the click at its center hits it; the failure message lists every table offered.
    void tabelleAnklicken(const QString& name) {
        QListWidget* l = f().lstTabellen();
        const QList<QListWidgetItem*> treffer = l->findItems(name, Qt::MatchExactly);
        QVERIFY2(!treffer.isEmpty(), qPrintable(eintraege(l).join(QLatin1Char(','))));
        l->scrollToItem(treffer.first());
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(treffer.first()).center());
    }

    // Picks a field from the box's drop-down list, as the user does.
    void feldWaehlen(SevText* box, const QString& feld) {
        // QTRY_VERIFY spins the event loop until the popup list shows; the final comparison proves
        // the click took the entry into the box's text.
        box->ListeOeffnen();
        QListWidget* l = box->liste();
        QTRY_VERIFY(l->isVisible());
        const QList<QListWidgetItem*> treffer = l->findItems(feld, Qt::MatchExactly);
        QVERIFY2(!treffer.isEmpty(), qPrintable(feld));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(treffer.first()).center());
        QCOMPARE(box->Text(), feld);
    }

    // Exactly five names are expected, in box order: bank code, account, then the three targets
    // IBAN, BIC and bank name; a shorter list would index past its end.
    void felderZuordnen(const QStringList& felder) {
        for (int i = 0; i < 5; ++i)
            feldWaehlen(f().txtDaten(i), felder[i]);
    }

    // Connect, pick the table, map the fields: the window then offers the run.
    // A table of `anzahl` records of one bank (accounts 1, 2, ...), the window ready to run it.
    QString langerLauf(int anzahl) {
        // The recursive CTE counts 1 to anzahl and inserts one row per number with the same bank
        // code and the number as account, so langerLauf(500) yields 500 rows with accounts 1 to
        // 500.
        const QString pfad = datei(Kunden + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                                           "WHERE i<%1) INSERT INTO Kunden (BLZ, Konto) "
                                                           "SELECT '37040044', i FROM n;")
                                                .arg(anzahl));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        return pfad;
    }

    // The three steps in the order the window needs them: a connect fills the table list, a table
    // click fills the field lists, and only five mapped fields switch the button to "&Ausführen",
    // which the last check confirms.
    void bisZumLauf(const QString& quelle, const QString& tabelle, const QStringList& felder) {
        verbinden(quelle);
        tabelleAnklicken(tabelle);
        felderZuordnen(felder);
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Ausführen"));
    }

    // Reads the result store, not the view, so every row is returned even while the hint filter
    // hides some; zeilenGesamt counts all stored rows.
    QStringList spalte(int s) const {
        QStringList l;
        for (int i = 0; i < f().ergebnis()->zeilenGesamt(); ++i)
            l << m_f->ergebnis()->text(i, s);
        return l;
    }

// Skips the calling test without the PostgreSQL service.
#define PG_PFLICHT()                                                                                               \
    do {                                                                                                           \
        if (umgebung("KONTOFLUX_PG_DSN").isEmpty())                                                                \
            QSKIP("KONTOFLUX_PG_DSN ist nicht gesetzt: PostgreSQL-Testdienst läuft nicht (scripts/testdienste.sh)"); \
        pgVerbinden();                                                                                             \
        if (QTest::currentTestFailed())                                                                            \
            return;                                                                                                \
    } while (false)

    // QVERIFY2 returns from this helper on failure, which is why PG_PFLICHT then checks
    // currentTestFailed to end the calling test as well.
    void pgVerbinden() {
        if (!m_pg)
            m_pg = std::make_unique<PgDirekt>();
        QVERIFY2(m_pg->ok(), qPrintable(m_pg->fehler));
    }
    // Any statement that fails ends the check with the driver's error text as the message.
    void pg(const QString& sql) { QVERIFY2(m_pg->ausfuehren(sql), qPrintable(m_pg->fehler)); }
    // The table is dropped and rebuilt each time, so every case starts with exactly two rows
    // numbered 1 and 2 by the serial key and with empty IBAN, BIC and bank name; pgQ quotes the
    // name.
    void pgKunden(const QString& tabelle) {
        pg(QStringLiteral("DROP TABLE IF EXISTS %1").arg(pgQ(tabelle)));
        pg(QStringLiteral("CREATE TABLE %1 (nr serial PRIMARY KEY, blz varchar(12), konto varchar(14), "
                          "iban varchar(34), bic varchar(20), bankname varchar(60))")
               .arg(pgQ(tabelle)));
        // Both bank codes are among the two banks initTestCase puts into the program database, so
        // both rows convert.
        pg(QStringLiteral("INSERT INTO %1 (blz, konto) VALUES ('37040044','532013000'),('38050000','12345')")
               .arg(pgQ(tabelle)));
    }

private Q_SLOTS:
    // App folder and settings file go into the temporary directory; the program database is built
    // with just two banks, the source of every bank name and BIC the SQLite tests expect.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_k = std::make_unique<TestKontext>(m_tmp.filePath(QStringLiteral("app")),
                                            m_tmp.filePath(QStringLiteral("einstellungen.ini")));
        ProgrammdatenbankMitBanken(
            m_k->kontext.programmdatenbank(), m_tmp.filePath(QStringLiteral("Daten.mdb")),
            {{QStringLiteral("37040044"), QStringLiteral("Commerzbank"), QStringLiteral("COBADEFFXXX")},
             {QStringLiteral("38050000"), QStringLiteral("Sparkasse Köln Süd"), QStringLiteral("COLSDE33XXX")}});
    }
    // The window was given the context at construction, so it is destroyed before the program
    // database closes.
    void cleanupTestCase() {
        m_f.reset();
        m_k->kontext.DatenbankSchliessen();
    }

    // Clearing the recorded messages first means texte() only sees this test's dialogs; waiting
    // for the window to be exposed makes geometry checks and clicks apply to a mapped window.
    void init() {
        m_k->meldungen.meldungen.clear();
        m_f = std::make_unique<frmAccount>(m_k->kontext);
        m_f->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
    }
    // The window goes first; then, when hinweiseFilterUndExport switched to the built program
    // database, the test's own Daten.mdb is reopened so later tests again see the two banks.
    void cleanup() {
        m_f.reset();
        if (m_gebautOffen) {
            // Back to the test's own two banks.
            m_gebautOffen = false;
            QVERIFY(m_k->kontext.programmdatenbank().DatenbankOeffnen(m_tmp.filePath(QStringLiteral("Daten.mdb")),
                                                                      StandardDatenbankPasswort()));
        }
    }

    // ------------------------------------------------------------ opening and layout

    void oeffnenUeberBefehlEinmal() {
        // The fixture's window is dropped so only the window opened through the main window is
        // counted; f() is unusable for the rest of this test, and cleanup's reset of an empty
        // pointer does nothing.
        m_f.reset();
        // The main window gets a single-instance guard whose lock file lies in the temporary
        // directory.
        frmMDI mdi(m_k->kontext,
                   std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"), m_tmp.filePath(QStringLiteral("lock"))));
        QVERIFY(mdi.Anzeigen());
        mdi.aktion(Befehl::AccountsKonvertieren)->trigger();
        // processEvents lets the triggered action open the window before it is looked up.
        QCoreApplication::processEvents();
        auto* erstes = qobject_cast<frmAccount*>(mdi.offenesFenster(Befehl::AccountsKonvertieren));
        QVERIFY(erstes);
        QVERIFY(erstes->isVisible());
        QCOMPARE(erstes->windowTitle(), QStringLiteral("Accounts Konvertieren"));
        // Window size is designed in twips and converted with the same TwipsZuPixel the window
        // uses, so the comparison is exact.
        QCOMPARE(erstes->size(), QSize(TwipsZuPixel(13905), TwipsZuPixel(7380)));
        QVERIFY(!erstes->Image1()->pixmap().isNull());
        // A second trigger must bring back the same window: the pointer stays equal and exactly
        // one visible frmAccount exists among the top-level widgets.
        mdi.aktion(Befehl::AccountsKonvertieren)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(mdi.offenesFenster(Befehl::AccountsKonvertieren), erstes);
        int offen = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            offen += qobject_cast<frmAccount*>(w) && w->isVisible() ? 1 : 0;
        QCOMPARE(offen, 1);
        erstes->close();
    }

    // Each row names a child by object name and its designed rectangle in twips; the lambda's four
    // numbers go into QRect as x, y, width and height. Values are relative to the parent frame,
    // since geometry() is parent-relative, so txtDaten_2 at 255,300 sits inside sFelder_1.
    void steuerelementeAnIhremPlatz_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        auto zeile = [](const char* n, int l, int t, int b, int h) { QTest::newRow(n) << QString::fromLatin1(n) << QRect(l, t, b, h); };
        zeile("fFrame", 90, 30, 8070, 1320);
        zeile("chkTest", 6225, 285, 1665, 255);
        zeile("sOpt_0", 180, 315, 1635, 285);
        zeile("txt", 165, 765, 5940, 300);
        zeile("sOpt_1", 1875, 315, 2325, 285);
        zeile("cmdVerbinden", 6180, 735, 1770, 345);
        zeile("sOpt_2", 4275, 315, 1650, 285);
        zeile("Image1", 8205, 75, 5700, 1275);
        zeile("sTab", 105, 1380, 4050, 5880);
        zeile("lstTabellen", 120, 255, 3765, 5100);
        zeile("lblTabellenAnzahl", 165, 5520, 3660, 255);
        zeile("sFelder_0", 4230, 1395, 4785, 2970);
        zeile("txtDaten_0", 255, 555, 4395, 300);
        zeile("txtDaten_1", 255, 990, 4395, 300);
        zeile("lblAnzahlFelder_0", 165, 1545, 4380, 480);
        zeile("sFelder_1", 9060, 1395, 4785, 2985);
        zeile("txtDaten_2", 255, 300, 4395, 300);
        zeile("txtDaten_3", 255, 645, 4395, 300);
        zeile("txtDaten_4", 255, 990, 4395, 300);
        zeile("lblAnzahlFelder_2", 210, 1380, 4380, 1380);
        zeile("sErg", 4230, 4380, 9585, 2895);
        zeile("lvErg", 135, 285, 9315, 1770);
        zeile("lblHinweise", 150, 2070, 4800, 795);
        zeile("chkHinweise", 5490, 2085, 2280, 285);
        zeile("cmdRueckgaengig", 5040, 2400, 2730, 375);
        zeile("cmdExport", 7830, 2400, 1620, 375);
        zeile("chkJournal", 6225, 1080, 1725, 225);
    }
    // Each of the four values is converted on its own, so rounding applies per value, and the
    // resulting rectangle must match the child's geometry exactly.
    void steuerelementeAnIhremPlatz() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        auto* w = f().findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        const QRect px(TwipsZuPixel(twips.x()), TwipsZuPixel(twips.y()), TwipsZuPixel(twips.width()),
                       TwipsZuPixel(twips.height()));
        QCOMPARE(w->geometry(), px);
    }

    // Over a main window lower than itself the window would cover the
    // command bar above the client area: it moves down to the client area's
    // top when the screen has room for it there.
    void unterDerBefehlsleiste() {
        // A plain widget 300 px high at y 60 plays the main window's client area, lower than the
        // conversion window.
        QWidget klient;
        klient.setGeometry(0, 60, 1000, 300);
        klient.show();
        QVERIFY(QTest::qWaitForWindowExposed(&klient));
        // Global top of the client area, where the window's frame is expected to start.
        const int oben = klient.mapToGlobal(QPoint(0, 0)).y();
        frmAccount f(m_k->kontext, &klient);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Asserts the room the placement needs: from the client area's top the whole frame still
        // fits above the screen's available bottom.
        QVERIFY(oben + f.frameGeometry().height() <= f.screen()->availableGeometry().bottom() + 1);
        QCOMPARE(f.frameGeometry().top(), oben);
    }

    // Kind 0 is the file source: caption "Datei", file format, a chooser button with its tooltip.
    // chkTest stays hidden until the mapping is complete, and only boxes 2 to 4, the write
    // targets, carry a check box.
    void anfangszustandUndListenspalten() {
        QCOMPARE(f().QuellArt(), 0);
        QCOMPARE(f().txt()->Caption(), QStringLiteral("Datei"));
        QCOMPARE(f().txt()->Format(), SevText::FormatDatei);
        QVERIFY(f().txt()->ShowButton());
        QCOMPARE(f().txt()->ButtonToolTip(), QStringLiteral("Datei auswählen"));
        QVERIFY(!f().chkTest()->isVisible());
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Verbinden"));
        QCOMPARE(f().cmdVerbinden()->ToolTip(), QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
        QCOMPARE(f().cmdVerbinden()->ToolTipTitle(), QStringLiteral("Hinweis"));
        QVERIFY(f().Verbindungstext().isEmpty());
        QCOMPARE(f().lstTabellen()->count(), 0);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f().txtDaten(i)->Format(), SevText::FormatDatei);
            QCOMPARE(f().txtDaten(i)->ListStyle(), 0);
            QCOMPARE(f().txtDaten(i)->ShowCheckBox(), i >= 2);
        }
        // Six columns; only the first four widths are fixed in twips, the IBAN column has a lower
        // bound in twips and in text width, and the hint column stretches.
        QAbstractItemModel* m = f().lvErg()->model();
        QCOMPARE(m->columnCount(), 6);
        const int breiten[4] = {1200, 1440, 2500, 1440};
        const QStringList koepfe{QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("Bankname"),
                                 QStringLiteral("BIC"), QStringLiteral("IBAN"), QStringLiteral("Hinweis")};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m->headerData(i, Qt::Horizontal).toString(), koepfe[i]);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f().lvErg()->columnWidth(i), TwipsZuPixel(breiten[i]));
        // An IBAN shows its 22 characters whole; the hint column takes what is left.
        QVERIFY(f().lvErg()->columnWidth(4) >= TwipsZuPixel(2000));
        QVERIFY(f().lvErg()->columnWidth(4) >=
                QFontMetrics(f().lvErg()->font()).horizontalAdvance(QStringLiteral("DE00000000000000000000")));
        QVERIFY(f().lvErg()->horizontalHeader()->stretchLastSection());
    }

    // Tab goes through the window in the designed order; every control is
    // named by its caption and has its real role.
    void tabfolgeUndZugaenglichkeit() {
        // Both boxes are hidden or disabled in a fresh window and would be left out of the tab
        // chain; here they are forced into it.
        f().chkTest()->show(); // shown once the mapping is complete
        f().chkJournal()->show();
        f().chkJournal()->setEnabled(true); // in write mode
        // The option group counts as one tab stop, so the walk starts on sOpt(0) and its first Tab
        // reaches the source box.
        f().sOpt(0)->setFocus();
        QTRY_VERIFY(f().sOpt(0)->hasFocus());
        const QList<QWidget*> erwartet{f().txt(),         f().cmdVerbinden(), f().lstTabellen(), f().txtDaten(0),
                                       f().txtDaten(1),   f().txtDaten(2),    f().txtDaten(3),   f().txtDaten(4),
                                       f().lvErg(),       f().chkHinweise(),  f().chkTest(),     f().chkJournal(),
                                       f().chkOhneNachfrage()};
        QWidget* vorher = f().sOpt(0);
        for (QWidget* w : erwartet) {
            // A text box's own buttons (file chooser) come right after its text.
            QWidget* fokus = nullptr;
            // Tab is pressed again while focus stays inside the previous expected widget, so a
            // composite box with an edit and a button counts as one step; a null focus ends the
            // loop and fails the check.
            do {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                fokus = QApplication::focusWidget();
            } while (fokus && vorher->isAncestorOf(fokus));
            // Moving vorher before the check lets the next round skip w's own children.
            vorher = w;
            QVERIFY2(fokus == w || w->isAncestorOf(fokus),
                     qPrintable(QStringLiteral("%1 statt %2").arg(fokus ? fokus->objectName() : QStringLiteral("-"),
                                                                   w->objectName())));
        }
        // The other kinds are reached with the arrow keys.
        f().sOpt(0)->setFocus();
        // Right arrow inside the option group selects kind 1, ODBC; the accessible names below,
        // such as the box caption "ODBC" and its list button, depend on this kind.
        QTest::keyClick(f().sOpt(0), Qt::Key_Right);
        QTRY_COMPARE(f().QuellArt(), 1);

        // Widget, the accessible name it must report and the role it must have.
        struct Erwartet {
            QWidget* w;
            QString name;
            QAccessible::Role rolle;
        };
        const QList<Erwartet> liste{
            {f().sOpt(0), QStringLiteral("Datei auswählen"), QAccessible::RadioButton},
            {f().sOpt(2), QStringLiteral("Connect-String"), QAccessible::RadioButton},
            // A labelled box is a grouping around its one editable text, both named by the caption.
            {f().txt(), QStringLiteral("ODBC"), QAccessible::Grouping},
            {f().txt()->eingabe(), QStringLiteral("ODBC"), QAccessible::EditableText},
            // In ODBC mode the box's button opens the list of data sources, and says so.
            {f().txt()->listenKnopf(), QStringLiteral("ODBC-Datenquelle auswählen"), QAccessible::Button},
            {f().cmdVerbinden(), QStringLiteral("Verbinden"), QAccessible::Button},
            {f().lstTabellen(), QStringLiteral("Verfügbare Tabellen"), QAccessible::List},
            {f().txtDaten(0), QStringLiteral("Bankleitzahl"), QAccessible::Grouping},
            {f().txtDaten(0)->eingabe(), QStringLiteral("Bankleitzahl"), QAccessible::EditableText},
            {f().txtDaten(3)->eingabe(), QStringLiteral("BIC Code"), QAccessible::EditableText},
            {f().chkOhneNachfrage(), QStringLiteral("Bei Fehlern ohne Nachfrage fortfahren"), QAccessible::CheckBox},
            {f().lvErg(), QStringLiteral("Ergebnis"), QAccessible::Table},
            {f().chkTest(), QStringLiteral("Testen der Daten"), QAccessible::CheckBox},
            {f().chkHinweise(), QStringLiteral("Nur Zeilen mit Hinweis"), QAccessible::CheckBox},
            {f().cmdExport(), QStringLiteral("CSV-Export"), QAccessible::Button},
            {f().cmdRueckgaengig(), QStringLiteral("Letzten Lauf rückgängig machen"), QAccessible::Button},
            {f().chkJournal(), QStringLiteral("Rückgängig möglich"), QAccessible::CheckBox},
            {f().sTab(), QStringLiteral("Verfügbare Tabellen"), QAccessible::Grouping},
        };
        for (const Erwartet& e : liste) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(e.w);
            QVERIFY2(i, qPrintable(e.w->objectName()));
            // Mnemonic markers are stripped, so a caption like "&Verbinden" compares as
            // "Verbinden".
            QCOMPARE(i->text(QAccessible::Name).remove(QLatin1Char('&')), e.name);
            QCOMPARE(i->role(), e.rolle);
        }
        // The file kind names the same button after the file chooser.
        klicken(f().sOpt(0));
        // Back on the file kind the chooser button is shown, and it reports the chooser's name
        // instead of the data source list's.
        QVERIFY(f().txt()->auswahlKnopf()->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(f().txt()->auswahlKnopf())->text(QAccessible::Name),
                 QStringLiteral("Datei auswählen"));
    }

    // Tab leaves the result list both ways; the arrow keys move between its cells.
    void tabVerlaesstDieErgebnisliste() {
        // Two rows with the two known banks, so the run yields two rows and no dialogs.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),"
                                                           "('38050000','2');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        // Second click on the same button: after bisZumLauf it runs in test mode.
        klicken(f().cmdVerbinden());
        QCOMPARE(f().lvErg()->model()->rowCount(), 2);
        QTableView* liste = f().lvErg();
        // The window is made active so focus and key events reach the table.
        QApplication::setActiveWindow(&f());
        liste->setFocus();
        QTRY_VERIFY(liste->hasFocus());
        // From cell 0,0, Right moves to column 1 and Down to row 1; Tab then leaves the table for
        // chkHinweise and Shift+Tab leaves it for the last field box or one of its children.
        liste->setCurrentIndex(liste->model()->index(0, 0));
        QTest::keyClick(liste, Qt::Key_Right);
        QCOMPARE(liste->currentIndex(), liste->model()->index(0, 1));
        QTest::keyClick(liste, Qt::Key_Down);
        QCOMPARE(liste->currentIndex(), liste->model()->index(1, 1));
        QTest::keyClick(liste, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f().chkHinweise());
        liste->setFocus();
        QTRY_VERIFY(liste->hasFocus());
        QTest::keyClick(liste, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* fokus = QApplication::focusWidget();
        QVERIFY2(fokus && (fokus == f().txtDaten(4) || f().txtDaten(4)->isAncestorOf(fokus)),
                 qPrintable(fokus ? fokus->objectName() : QStringLiteral("-")));
    }

    // A failing record's question names it in its details; ticked, the
    // window asks nothing, goes on, and names and marks the record at the end.
    void fragenNennenDenDatensatz_data() {
        // false answers the failing record's question with No, true ticks chkOhneNachfrage so no
        // question is asked.
        QTest::addColumn<bool>("ohneNachfrage");
        QTest::newRow("asks, No goes on") << false;
        QTest::newRow("without questions") << true;
    }
    void fragenNennenDenDatensatz() {
        QFETCH(bool, ohneNachfrage);
        // The middle record has a nine-digit bank code and fails; records are counted from 1, so
        // the report names "Datensatz 2".
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),"
                                                           "('370400440','5'),('38050000','2');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        QCOMPARE(f().chkOhneNachfrage()->Value(), 0); // the questions are the default
        if (ohneNachfrage)
            klicken(f().chkOhneNachfrage());
        else
            m_k->meldungen.setNextAnswer(vb::No);
        klicken(f().cmdVerbinden());
        // Final report text, "\r\n" after the heading and after each named record.
        const QString bericht = QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 2\r\n");
        if (ohneNachfrage) {
            QCOMPARE(texte(), QStringList{bericht});
        } else {
            // With questions, the record's question (Unbekannt) comes first and the report second;
            // the question's details start with the record number, bank code and account.
            QCOMPARE(texte(), (QStringList{Unbekannt, bericht}));
            const QString details = m_k->meldungen.meldungen.first().details;
            QVERIFY2(details.startsWith(QStringLiteral("Datensatz 2: Bankleitzahl \"370400440\", Kontonummer \"5\"\r\n"
                                                       "Fehler ")),
                     qPrintable(details));
        }
        // All three records are stored, the failing one (row 1) with a hint, and the record after
        // it still gets its IBAN.
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 3);
        QVERIFY(!f().ergebnis()->text(1, int(ErgebnisSpalte::Hinweis)).isEmpty());
        QCOMPARE(f().ergebnis()->text(2, int(ErgebnisSpalte::IBAN)),
                 IbanErzeugen(QStringLiteral("38050000"), QStringLiteral("2"), 8, 10));
    }

    // The progress of the longest run stays readable in the bar, count and percentage.
    void fortschrittLesbar() {
        // No run: the bar is set directly to 999999 of 1000000, the widest count a run could show.
        // FortschrittText groups thousands with dots, and the drawn text must fit the bar with 6
        // px to spare.
        SevProgress* balken = f().prgLauf();
        balken->SetMax(1000000);
        balken->SetValue(999999);
        balken->SetShowPercent(true);
        balken->SetCaption(frmAccount::FortschrittText(999999, 1000000));
        QCOMPARE(balken->Caption(), QStringLiteral("999.999 von 1.000.000"));
        const int breite = QFontMetrics(balken->font()).horizontalAdvance(balken->anzeigeText());
        QVERIFY2(breite <= balken->width() - 6, qPrintable(QStringLiteral("%1 > %2").arg(breite).arg(balken->width())));
    }

    // What the window shows at its fixed size can be read whole.
    void anordnungLesbar() {
        // The hint summary's three lines below the list, none under it.
        QLabel* hinweise = f().lblHinweise();
        // The hint summary label must start at or below the result table's bottom edge.
        QVERIFY(hinweise->geometry().top() >= f().lvErg()->geometry().bottom());
        // The summary with every hint kind at a seven-digit count is the longest the label can
        // show; boundingRect with word wrap at the label's width measures the height it needs.
        const QString laengste = QStringLiteral(
            "Zeilen mit Hinweis: 1.000.000 (nicht verarbeitet: 1.000.000, Prüfziffer falsch: 1.000.000, "
            "Prüfverfahren unbekannt: 1.000.000, Bankleitzahl gelöscht: 1.000.000, IBAN-Regel: 1.000.000, "
            "Konto kurz: 1.000.000)");
        const QRect noetig = QFontMetrics(hinweise->font())
                                 .boundingRect(QRect(0, 0, hinweise->width(), 10000), Qt::TextWordWrap, laengste);
        QVERIFY2(noetig.height() <= hinweise->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(noetig.height()).arg(hinweise->height())));
        // An IBAN's 22 characters fit its column; the hint column takes the rest.
        QTableView* liste = f().lvErg();
        // The sample IBAN plus 8 px of padding must fit the IBAN column.
        QVERIFY(QFontMetrics(liste->font()).horizontalAdvance(QStringLiteral("DE89370400440532013000")) + 8 <=
                liste->columnWidth(int(ErgebnisSpalte::IBAN)));
        QVERIFY(liste->horizontalHeader()->stretchLastSection());
        // The five field boxes draw their captions at one size, the designed one.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f().txtDaten(i)->GezeichneteCaptionSchrift().pointSizeF(), 9.75);
        // The filter's caption in the window's small font, whole.
        SevCheck* filter = f().chkHinweise();
        // The hint filter uses 8.25 pt, while the field boxes draw their captions at 9.75 pt, and
        // its size hint must fit its width.
        QCOMPARE(filter->font().pointSizeF(), 8.25);
        QVERIFY(filter->sizeHint().width() <= filter->width());
    }

    // ------------------------------------------------------------ SQLite file end to end

    void dateiTestenUndSchreiben_data() {
        // false runs in test mode and expects the file unchanged; true switches to write mode and
        // expects the targets filled.
        QTest::addColumn<bool>("schreiben");
        QTest::newRow("Testmodus schreibt nichts") << false;
        QTest::newRow("Schreibmodus füllt die Zielfelder") << true;
    }
    void dateiTestenUndSchreiben() {
        QFETCH(bool, schreiben);
        // Two known banks and the unknown code 99999999, each with "alt" in every target, so a
        // write visibly replaces the old values.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto, IBAN, BIC, Bankname) VALUES "
                                                           "('37040044','532013000','alt','alt','alt'),"
                                                           "('38050000','12345','alt','alt','alt'),"
                                                           "('99999999','1','alt','alt','alt');"));
        // Snapshot for comparing against the file after the run.
        const auto vorher = TabelleAlsText(pfad);
        // The source box's button opens the file chooser.
        m_k->dateiauswahl.setNextAnswer(pfad);
        klicken(f().txt()->auswahlKnopf());
        QCOMPARE(f().txt()->Text(), pfad);
        QVERIFY(m_k->dateiauswahl.aufrufe.last().filter.contains(QStringLiteral("Alle Dateien (*)")));
        klicken(f().cmdVerbinden());
        // A successful connect lists the table and reports the list's own count in the label.
        QVERIFY(eintraege(f().lstTabellen()).contains(QStringLiteral("Kunden")));
        QCOMPARE(f().lblTabellenAnzahl()->text(),
                 QStringLiteral("Anzahl der Tabellen: %1").arg(f().lstTabellen()->count()));
        QCOMPARE(f().cmdVerbinden()->ToolTip(), NachVerbinden);
        tabelleAnklicken(QStringLiteral("Kunden"));
        // Every field box offers every column, Nr included, in table order.
        const QStringList felder{QStringLiteral("Nr"),   QStringLiteral("BLZ"), QStringLiteral("Konto"),
                                 QStringLiteral("IBAN"), QStringLiteral("BIC"), QStringLiteral("Bankname")};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(liste(f().txtDaten(i)), felder);
        felderZuordnen({QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                        QStringLiteral("Bankname")});
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Ausführen"));
        QVERIFY(f().chkTest()->isVisible());
        // Once shown, chkTest starts ticked, that is in test mode.
        QCOMPARE(f().chkTest()->Value(), 1);
        // Ticking boxes 2 to 4 marks IBAN, BIC and bank name as columns to write.
        for (int i = 2; i < 5; ++i)
            f().txtDaten(i)->SetCheckValue(1);
        if (schreiben) {
            // Unticking chkTest is write mode, and the tooltip then warns that data is written.
            klicken(f().chkTest());
            QCOMPARE(f().chkTest()->Value(), 0);
            QCOMPARE(f().chkTest()->ToolTip(), QStringLiteral("Die Daten werden ermittelt und zugleich geschrieben!"));
        }
        klicken(f().cmdVerbinden());
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 3);
        QCOMPARE(f().lvErg()->model()->rowCount(), 3);
        // Rows keep record order; the unknown code gets NE as bank name.
        QCOMPARE(spalte(int(ErgebnisSpalte::BLZ)), (QStringList{QStringLiteral("37040044"), QStringLiteral("38050000"),
                                                QStringLiteral("99999999")}));
        QCOMPARE(spalte(int(ErgebnisSpalte::Bankname)), (QStringList{QStringLiteral("Commerzbank"), QStringLiteral("Sparkasse Köln Süd"),
                                                     NE}));
        QCOMPARE(spalte(int(ErgebnisSpalte::IBAN)).first(), QStringLiteral("DE89370400440532013000"));
        QCOMPARE(spalte(int(ErgebnisSpalte::IBAN)).at(1), IbanErzeugen(QStringLiteral("38050000"), QStringLiteral("12345"), 8, 10));
        // One message only: the test report, or in write mode a count of 3, so the record with the
        // unknown code counts as written.
        QCOMPARE(texte(), QStringList{schreiben ? Geschrieben.arg(3) : TestOk});
        QCOMPARE(m_k->meldungen.meldungen.last().title, Titel);
        QVERIFY(!f().prgLauf()->isVisible());
        QVERIFY(!f().cmdAbbrechen()->isVisible());
        // In write mode the first row gets IBAN, BIC and name; for the unknown code, columns 4 and
        // 5 (BIC and name after Nr, BLZ, Konto, IBAN) become NE.
        const auto nachher = TabelleAlsText(pfad);
        if (!schreiben) {
            QCOMPARE(nachher, vorher);
        } else {
            QCOMPARE(nachher[0], (QStringList{QStringLiteral("1"), QStringLiteral("37040044"), QStringLiteral("532013000"),
                                              QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                                              QStringLiteral("Commerzbank")}));
            QCOMPARE(nachher[2][4], NE);
            QCOMPARE(nachher[2][5], NE);
        }
    }

    // Hints from the program's own bank table: the sixth column, the counts
    // next to the report, the filter to rows with hints, the CSV export of
    // what the list shows.
    void hinweiseFilterUndExport() {
        // The built program database replaces the test's two-bank one, so hints come from a full
        // bank table; m_gebautOffen makes cleanup switch back.
        QVERIFY(m_k->kontext.programmdatenbank().DatenbankOeffnen(QStringLiteral(KONTOFLUX_APP_DIR "/DB/Daten.mdb"),
                                                                  StandardDatenbankPasswort()));
        m_gebautOffen = true;
        // Six records lined up with the hints below: the first and last get none, the four between
        // get one each.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES "
                                                           "('37040044','532013000'),('12030000','9290702'),"
                                                           "('38050000','9290701'),('99999999','1'),"
                                                           "('37040044','12A'),('10000000','1');"));
        // Export stays disabled until a run has produced rows.
        QVERIFY(!f().cmdExport()->isEnabled());
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{TestOk});
        // One entry per record in record order, empty where no hint is expected.
        const QStringList hinweise{QString(),
                                   QStringLiteral("Prüfziffer der Kontonummer falsch"),
                                   QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: 37050198"),
                                   QStringLiteral("Bankleitzahl unbekannt"),
                                   QStringLiteral("Kontonummer enthält Buchstaben"),
                                   QString()};
        QCOMPARE(spalte(int(ErgebnisSpalte::Hinweis)), hinweise);
        QAbstractItemModel* m = f().lvErg()->model();
        QCOMPARE(m->rowCount(), 6);
        // Column 5 of the view is the hint column.
        QCOMPARE(m->index(1, 5).data().toString(), hinweise[1]);
        QVERIFY(f().lblHinweise()->isVisible());
        // Summary: four rows with hints and one count for each kind met.
        QCOMPARE(f().lblHinweise()->text(),
                 QStringLiteral("Zeilen mit Hinweis: 4 (Prüfziffer falsch: 1, BLZ wird gelöscht: 1, BLZ unbekannt: 1, "
                                "Buchstaben im Konto: 1)"));

        // Only the rows with hints, in record order; the store keeps every row.
        klicken(f().chkHinweise());
        // With the filter on the view shows four rows while the store keeps all six.
        QCOMPARE(m->rowCount(), 4);
        QStringList gezeigt;
        for (int r = 0; r < m->rowCount(); ++r)
            gezeigt << m->index(r, 0).data().toString() + QLatin1Char('/') + m->index(r, 5).data().toString();
        QCOMPARE(gezeigt, (QStringList{QStringLiteral("12030000/") + hinweise[1], QStringLiteral("38050000/") + hinweise[2],
                                      QStringLiteral("99999999/") + hinweise[3], QStringLiteral("37040044/") + hinweise[4]}));
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 6);

        // The export writes what the list shows; a name without suffix gets ".csv".
        m_k->meldungen.meldungen.clear();
        // A bare name is answered; the export writes it with ".csv" added, and the recorded
        // chooser call was a save dialog.
        m_k->dateiauswahl.setNextAnswer(m_tmp.filePath(QStringLiteral("nur_hinweise")));
        klicken(f().cmdExport());
        QVERIFY(m_k->dateiauswahl.aufrufe.last().speichern);
        const QString csv = m_tmp.filePath(QStringLiteral("nur_hinweise.csv"));
        QList<QStringList> gelesen = csvLesen(csv);
        // Five rows read back: one header and the four visible rows, each cell equal to the view's
        // display text.
        QCOMPARE(gelesen.size(), 5);
        QCOMPARE(gelesen[0].last(), QStringLiteral("Hinweis"));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(gelesen[r + 1][c], m->index(r, c).data().toString());
        QVERIFY2(texte().last().startsWith(QStringLiteral("Die Ergebnisliste wurde gespeichert (4 Zeilen):")),
                 qPrintable(texte().join(QLatin1Char('|'))));

        // All rows again, and all of them exported.
        klicken(f().chkHinweise());
        // Filter off brings back all six rows; the next export writes a header and six rows.
        QCOMPARE(m->rowCount(), 6);
        m_k->dateiauswahl.setNextAnswer(m_tmp.filePath(QStringLiteral("alle.csv")));
        klicken(f().cmdExport());
        gelesen = csvLesen(m_tmp.filePath(QStringLiteral("alle.csv")));
        QCOMPARE(gelesen.size(), 7);
        QCOMPARE(gelesen[1], (QStringList{QStringLiteral("37040044"), QStringLiteral("532013000"),
                                          QStringLiteral("Commerzbank"), QStringLiteral("COBADEFFXXX"),
                                          QStringLiteral("DE89370400440532013000"), QString()}));
        // Row 5 of the file is the fifth record, the account with letters, and carries its hint.
        QCOMPARE(gelesen[5][5], hinweise[4]);

        // A folder that does not exist: the user is told, nothing is written.
        m_k->meldungen.meldungen.clear();
        // The folder does not exist, so the save fails with a single warning message and no file
        // is written.
        m_k->dateiauswahl.setNextAnswer(m_tmp.filePath(QStringLiteral("fehlt/ergebnis.csv")));
        klicken(f().cmdExport());
        QCOMPARE(m_k->meldungen.meldungen.size(), 1);
        QVERIFY(texte().first().startsWith(QStringLiteral("Die Ergebnisliste konnte nicht gespeichert werden:")));
        QCOMPARE(m_k->meldungen.meldungen.first().style, vb::OKOnly + vb::Exclamation);
    }

    // After a write run the window offers to undo it: a question first (No
    // changes nothing), then the old values come back, the report says how
    // many, and the button goes grey. A test run, or a write run without
    // the journal, offers nothing.
    void letztenLaufRueckgaengigMachen() {
        // The old IBAN holds non-ASCII text in the first row and NULL in the second, so undo must
        // bring back both.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto, IBAN) VALUES "
                                                           "('37040044','532013000','alt äö'),('38050000','12345',NULL);"));
        const auto vorher = TabelleAlsText(pfad);
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        // Tick the three targets so a write run changes IBAN, BIC and bank name.
        for (int i = 2; i < 5; ++i)
            f().txtDaten(i)->SetCheckValue(1);
        QVERIFY(f().chkJournal()->isVisible());
        // In test mode the journal box is shown but disabled.
        QVERIFY(!f().chkJournal()->isEnabled()); // a test keeps nothing
        // A test run writes nothing, so there is nothing to undo and the button stays disabled.
        klicken(f().cmdVerbinden());
        QVERIFY(!f().cmdRueckgaengig()->isEnabled());

        // Write mode enables the journal and it starts ticked.
        klicken(f().chkTest()); // write mode
        QVERIFY(f().chkJournal()->isEnabled());
        QCOMPARE(f().chkJournal()->Value(), 1);
        klicken(f().cmdVerbinden());
        QVERIFY(TabelleAlsText(pfad) != vorher);
        QVERIFY(f().cmdRueckgaengig()->isEnabled());

        m_k->meldungen.meldungen.clear();
        // No to the undo question leaves the table as it was after the run, and exactly one
        // message, a Yes/No question, is shown.
        m_k->meldungen.setNextAnswer(vb::No);
        klicken(f().cmdRueckgaengig());
        QCOMPARE(m_k->meldungen.meldungen.size(), 1);
        QCOMPARE(m_k->meldungen.meldungen[0].style, vb::YesNo + vb::Question);
        QVERIFY2(texte()[0].startsWith(QStringLiteral("Soll der Lauf Nr. ")), qPrintable(texte()[0]));
        QVERIFY(TabelleAlsText(pfad) != vorher);

        // Yes brings back the snapshot exactly, reports two records reset, and disables the
        // button, so one run is undone once.
        m_k->meldungen.setNextAnswer(vb::Yes);
        klicken(f().cmdRueckgaengig());
        QCOMPARE(TabelleAlsText(pfad), vorher);
        QVERIFY2(texte().last().endsWith(QStringLiteral("wurde rückgängig gemacht: 2 Datensätze zurückgesetzt.")),
                 qPrintable(texte().last()));
        QCOMPARE(m_k->meldungen.meldungen.last().style, vb::OKOnly + vb::Information);
        QVERIFY(!f().cmdRueckgaengig()->isEnabled());
        QVERIFY(!f().prgLauf()->isVisible());

        // With the journal unticked the run still writes, but offers no undo afterwards.
        klicken(f().chkJournal()); // off: this run cannot be undone
        klicken(f().cmdVerbinden());
        QVERIFY(TabelleAlsText(pfad) != vorher);
        QVERIFY(!f().cmdRueckgaengig()->isEnabled());
    }

    // A record the run could not process or save is marked in its row: the
    // "Hinweis" cell says why, it counts as a hint kind of its own, the filter
    // keeps it and the export carries the mark. A converted row keeps its look.
    void fehlgeschlageneZeilenMarkiert() {
        // The CHECK rejects a non-null IBAN for account '2', so record 2 fails on saving; record
        // 3's account '3;4' yields no IBAN; records 1 and 4 convert.
        const QString pfad = datei(
            QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT "
                           "CHECK (Konto <> '2' OR IBAN IS NULL), BIC TEXT, Bankname TEXT);"
                           "INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),('37040044','2'),"
                           "('37040044','3;4'),('37040044','5');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        for (int i = 2; i < 5; ++i)
            f().txtDaten(i)->SetCheckValue(1);
        klicken(f().chkTest()); // write mode
        // Two No answers, one for each failing record's question, let the run go on to the end.
        m_k->meldungen.setNextAnswer(vb::No);
        m_k->meldungen.setNextAnswer(vb::No);
        klicken(f().cmdVerbinden());
        QCOMPARE(texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                "Datensatz 2\r\nDatensatz 3\r\n"));
        // Hint texts: row 1 names the rejected save, row 2 the IBAN that could not be built, rows
        // 0 and 3 stay empty.
        const QStringList hinweise = spalte(int(ErgebnisSpalte::Hinweis));
        QCOMPARE(hinweise[0], QString());
        QVERIFY2(hinweise[1].startsWith(QStringLiteral("Nicht gespeichert: Eine Gültigkeitsregel wurde verletzt.")),
                 qPrintable(hinweise[1]));
        QVERIFY2(hinweise[2].startsWith(QStringLiteral("IBAN nicht gebildet: ")), qPrintable(hinweise[2]));
        QCOMPARE(hinweise[3], QString());
        QCOMPARE(f().lblHinweise()->text(), QStringLiteral("Zeilen mit Hinweis: 2 (nicht verarbeitet: 2)"));

        // The filter keeps just the two marked records, 2 and 3;4, and the export's hint column
        // carries their marks.
        klicken(f().chkHinweise());
        QAbstractItemModel* m = f().lvErg()->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("2"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("3;4"));
        m_k->dateiauswahl.setNextAnswer(m_tmp.filePath(QStringLiteral("markiert.csv")));
        klicken(f().cmdExport());
        const QList<QStringList> gelesen = csvLesen(m_tmp.filePath(QStringLiteral("markiert.csv")));
        QCOMPARE(gelesen.size(), 3);
        QCOMPARE(gelesen[1][5], hinweise[1]);
        QCOMPARE(gelesen[2][5], hinweise[2]);
        klicken(f().chkHinweise());
    }

    // Marks that come after the row was shown (a batch lost at its commit)
    // reach the row, the count and the filter, in record order.
    void spaeteMarkenImModell_data() {
        // false shows every row, true only rows with hints.
        QTest::addColumn<bool>("gefiltert");
        QTest::newRow("all rows shown") << false;
        QTest::newRow("only rows with hints") << true;
    }
    void spaeteMarkenImModell() {
        QFETCH(bool, gefiltert);
        // The model is used on its own, without a window.
        ErgebnisModell m;
        m.setNurHinweise(gefiltert);
        // Six rows with bank codes 0 to 5; row 4 gets an unknown-code hint before anything is
        // published.
        for (int i = 0; i < 6; ++i) {
            m.zeileBeginnen();
            m.zelleSetzen(int(ErgebnisSpalte::BLZ), QString::number(i));
            if (i == 4)
                m.hinweiseSetzen(Hinweise{hinweis::BlzUnbekannt, QStringLiteral("Bankleitzahl unbekannt")});
        }
        m.veroeffentlichen();
        // Before any mark, the filter lets only row 4 through.
        QCOMPARE(m.rowCount(), gefiltert ? 1 : 6);
        const QString grund = QStringLiteral("Nicht gespeichert: verloren");
        // Marks reach rows 1, 4 and 2 after publishing and out of order; the repeated mark on row
        // 1 is not counted again.
        for (int i : {1, 4, 2})
            m.fehlerMarkieren(i, grund);
        m.fehlerMarkieren(1, grund); // once only
        m.veroeffentlichen();
        // Three rows now carry hints; index 7 counts the three marks and index 3 still counts row
        // 4's unknown-code hint once.
        QCOMPARE(m.hinweisZaehler().zeilen, 3L);
        QCOMPARE(m.hinweisZaehler().jeArt[7], 3L);
        QCOMPARE(m.hinweisZaehler().jeArt[3], 1L);
        // On row 4 the mark comes first, joined to the earlier hint with "; ".
        QCOMPARE(m.text(4, int(ErgebnisSpalte::Hinweis)), grund + QStringLiteral("; Bankleitzahl unbekannt"));
        QCOMPARE(m.text(1, int(ErgebnisSpalte::Hinweis)), grund);
        QCOMPARE(m.text(0, int(ErgebnisSpalte::Hinweis)), QString());
        QStringList gezeigt;
        for (int r = 0; r < m.rowCount(); ++r)
            gezeigt << m.index(r, 0).data().toString();
        // The filtered view lists the marked rows in record order, 1, 2 and 4, not in the order
        // the marks came.
        QCOMPARE(gezeigt, gefiltert ? QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})
                                    : QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                                   QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    }

    // A long report stays readable: the window's message ends in "… und N
    // weitere"; every record is marked in the list all the same.
    void langerBerichtGekuerzt() {
        // 1500 records with an empty account, every one of which fails.
        const QString pfad =
            datei(Kunden + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
                                          "INSERT INTO Kunden (BLZ, Konto) SELECT '37040044', '' FROM n;"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        const QString bericht = texte().last();
        // The report names the first 40 records and sums up the rest: 1500 minus 40 gives "… und
        // 1.460 weitere", thousands grouped with a dot.
        QVERIFY2(bericht.endsWith(QStringLiteral("Datensatz 40\r\n… und 1.460 weitere\r\n")), qPrintable(bericht.right(80)));
        QCOMPARE(bericht.count(QStringLiteral("Datensatz ")), 40);
        // The list still marks every one of the 1500 failing records.
        QCOMPARE(f().ergebnis()->hinweisZaehler().jeArt[7], 1500L);
    }

    // An export that cannot be written whole says so, with the reason, and
    // leaves an earlier export of that name as it was; a device is refused
    // and stays a device; a link is written through and stays a link.
    void exportFehlschlaege_data() {
        // voll fills a small file system, geraet points the export at a device, link exports
        // through a symbolic link to an earlier file.
        QTest::addColumn<QString>("fall");
        QTest::newRow("full disk") << QStringLiteral("voll");
        QTest::newRow("device that takes no byte") << QStringLiteral("geraet");
        QTest::newRow("link to an earlier export") << QStringLiteral("link");
    }
    void exportFehlschlaege() {
        QFETCH(QString, fall);
        // Two known banks, run in test mode, give the two rows to export.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES "
                                                           "('37040044','532013000'),('38050000','12345');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 2);
        m_k->meldungen.meldungen.clear();

        // Content of the earlier export, compared byte for byte where it must survive.
        const QByteArray frueher = "BLZ;Konto\r\n1;2\r\n";
        const QString ordner = m_tmp.filePath(QStringLiteral("export_") + fall);
        // A small file system under the case's folder, 256 as passed; the full-disk case skips
        // with its reason when it cannot be set up.
        KleinesDateisystem platte(ordner, 256);
        QString ziel;
        if (fall == QLatin1String("voll")) {
            if (!platte.bereit())
                QSKIP(qPrintable(platte.grund()));
            // The earlier export is written first, then the file system is filled, so the new
            // export cannot fit.
            ziel = platte.pfad(QStringLiteral("ergebnis.csv"));
            schreibeDatei(ziel, frueher);
            QVERIFY(platte.fuellen());
        } else if (fall == QLatin1String("geraet")) {
            // The chooser adds ".csv" to a bare device name; a ".csv" name
            // that links to the device reaches it all the same.
            QVERIFY(QDir().mkpath(ordner));
            // The link's name already ends in ".csv", so the chooser adds nothing and the export
            // is aimed at the device behind it.
            ziel = ordner + QStringLiteral("/geraet.csv");
            QVERIFY(QFile::link(VollesGeraet(m_tmp.path()), ziel));
        } else {
            QVERIFY(QDir().mkpath(ordner + QStringLiteral("/echt")));
            schreibeDatei(ordner + QStringLiteral("/echt/ergebnis.csv"), frueher);
            ziel = ordner + QStringLiteral("/link.csv");
            // The link target is relative and resolves against the link's own folder.
            QVERIFY(QFile::link(QStringLiteral("echt/ergebnis.csv"), ziel));
        }
        m_k->dateiauswahl.setNextAnswer(ziel);
        klicken(f().cmdExport());
        // Each case shows exactly one message.
        QCOMPARE(m_k->meldungen.meldungen.size(), 1);
        const auto& m = m_k->meldungen.meldungen.first();
        // Through the link the file behind it is replaced with header and two rows, the link
        // itself stays a link, and the target folder holds only that one file.
        if (fall == QLatin1String("link")) {
            QVERIFY2(m.text.startsWith(QStringLiteral("Die Ergebnisliste wurde gespeichert (2 Zeilen):")), qPrintable(m.text));
            QVERIFY(QFileInfo(ziel).isSymLink());
            const QList<QStringList> gelesen = csvLesen(ordner + QStringLiteral("/echt/ergebnis.csv"));
            QCOMPARE(gelesen.size(), 3);
            QCOMPARE(gelesen[1][4], QStringLiteral("DE89370400440532013000"));
            QCOMPARE(QDir(ordner + QStringLiteral("/echt")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("ergebnis.csv")});
            return;
        }
        QVERIFY2(m.text.startsWith(QStringLiteral("Die Ergebnisliste konnte nicht gespeichert werden:")), qPrintable(m.text));
        QCOMPARE(m.style, vb::OKOnly + vb::Exclamation);
        // Full disk: the message names it and ends by saying the existing file was not changed,
        // its bytes are unchanged, and beside the filler file nothing else is in the folder.
        if (fall == QLatin1String("voll")) {
            QVERIFY2(m.text.contains(QStringLiteral("Der Datenträger ist voll")), qPrintable(m.text));
            QVERIFY2(m.text.endsWith(QStringLiteral("Die vorhandene Datei wurde nicht verändert.")), qPrintable(m.text));
            QFile alt(ziel);
            QVERIFY(alt.open(QIODevice::ReadOnly));
            QCOMPARE(alt.readAll(), frueher);
            // No temporary file is left behind.
            QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral(".fueller"), QStringLiteral("ergebnis.csv")}));
        } else {
            // Device: refused as not a regular file, and the link still points at a device.
            QVERIFY2(m.text.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(m.text));
            QVERIFY(QFileInfo(ziel).isSymLink());
            QVERIFY(IstGeraet(QFileInfo(ziel).symLinkTarget()));
        }
    }

    // A name typed without ".csv" gets it before the chooser asks about
    // replacing a file: the question and the file written are the same.
    void exportEndungVorDerFrage() {
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        // A bare name whose ".csv" file already exists with other content.
        const QString ohne = m_tmp.filePath(QStringLiteral("liste"));
        schreibeDatei(ohne + QStringLiteral(".csv"), "alt");
        m_k->meldungen.meldungen.clear();
        m_k->dateiauswahl.aufrufe.clear();
        m_k->dateiauswahl.setNextAnswer(ohne);
        klicken(f().cmdExport());
        // One chooser call, told the "csv" suffix, asks about replacing the ".csv" file, the same
        // file that is then written; no file without suffix appears.
        QCOMPARE(m_k->dateiauswahl.aufrufe.size(), 1);
        QCOMPARE(m_k->dateiauswahl.aufrufe[0].endung, QStringLiteral("csv"));
        QCOMPARE(m_k->dateiauswahl.aufrufe[0].ersetzen, ohne + QStringLiteral(".csv"));
        QVERIFY(!QFile::exists(ohne));
        QCOMPARE(csvLesen(ohne + QStringLiteral(".csv")).size(), 2);
        // Only the save report is shown, since the chooser asked the replace question itself.
        QCOMPARE(texte().size(), 1); // only the report of the save: the chooser asked
    }

    // With the filter on, a new run shows its rows with hints as they come.
    void filterWaehrendDesLaufs() {
        // A known bank, the unknown code and the short code '3704', so two of the three rows get
        // hints.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES "
                                                           "('37040044','1'),('99999999','1'),('3704','1');"));
        // The filter is ticked before the run, so rows are filtered as they are added.
        klicken(f().chkHinweise());
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        QAbstractItemModel* m = f().lvErg()->model();
        // Only the two hint rows, in record order, each with its own reason.
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("Bankleitzahl unbekannt"));
        QCOMPARE(m->index(1, 5).data().toString(), QStringLiteral("Bankleitzahl kürzer als 8 Stellen"));
        QCOMPARE(f().lblHinweise()->text(), QStringLiteral("Zeilen mit Hinweis: 2 (BLZ unbekannt: 1, BLZ zu kurz: 1)"));
    }

    void leereQuelle() {
        // Empty source: the required-field message with critical style, the box's back color set
        // to RGB(255,255,132), no tables, and the post-connect tooltip.
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{Pflicht});
        QCOMPARE(m_k->meldungen.meldungen.first().style, vb::OKOnly + vb::Critical);
        QCOMPARE(f().txt()->BackColor(), RGB(255, 255, 132));
        QCOMPARE(f().lstTabellen()->count(), 0);
        QCOMPARE(f().cmdVerbinden()->ToolTip(), NachVerbinden);
    }

    void keineDatenbankDatei() {
        // 4096 bytes of 'x' are not a database the window recognises; the message's details start
        // with the engine's error number.
        const QString pfad = m_tmp.filePath(QStringLiteral("keine.db"));
        QFile d(pfad);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write(QByteArray(4096, 'x'));
        d.close();
        verbinden(pfad);
        QCOMPARE(texte(), QStringList{QStringLiteral("Nicht erkennbares Datenbankformat!")});
        const auto& m = m_k->meldungen.meldungen.first();
        QCOMPARE(m.style, vb::OKOnly + vb::Exclamation);
        QCOMPARE(m.title, Titel);
        QVERIFY2(m.details.startsWith(QStringLiteral("Fehler 3343: ")), qPrintable(m.details));
        QCOMPARE(f().lstTabellen()->count(), 0);
    }

    // A kind change empties the lists and the result, never the texts.
    void artWechselLeertListen() {
        // After a run, switching to the connect-string kind changes caption and button and empties
        // the tables, field lists and result, while the field box texts and source path stay.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        klicken(f().cmdVerbinden());
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 1);
        klicken(f().sOpt(2));
        QCOMPARE(f().QuellArt(), 2);
        QCOMPARE(f().txt()->Caption(), QStringLiteral("C.-String"));
        QVERIFY(!f().txt()->ShowButton());
        QCOMPARE(f().lstTabellen()->count(), 0);
        QCOMPARE(f().lvErg()->model()->rowCount(), 0);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f().txtDaten(i)->ListCount(), 0);
            QVERIFY(!f().txtDaten(i)->Text().isEmpty());
        }
        QCOMPARE(f().txt()->Text(), pfad);
    }

    void vollstaendigkeitInBeideRichtungen() {
        // Four of five boxes filled keep "&Verbinden"; the fifth switches to "&Ausführen" and
        // shows chkTest ticked.
        f().txt()->SetText(QStringLiteral("quelle.db"));
        for (int i = 0; i < 4; ++i)
            f().txtDaten(i)->SetText(QStringLiteral("F%1").arg(i));
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Verbinden"));
        QVERIFY(!f().chkTest()->isVisible());
        f().txtDaten(4)->SetText(QStringLiteral("F4"));
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Ausführen"));
        QVERIFY(f().chkTest()->isVisible());
        QCOMPARE(f().chkTest()->Value(), 1);
        // Unticked, then a field changes: test mode again.
        klicken(f().chkTest());
        // Unticked means write mode; changing a field box afterwards puts the window back in test
        // mode.
        QCOMPARE(f().chkTest()->ToolTip(), QStringLiteral("Die Daten werden ermittelt und zugleich geschrieben!"));
        f().txtDaten(2)->SetText(QStringLiteral("F2b"));
        QCOMPARE(f().chkTest()->Value(), 1);
        // Two clicks end ticked again, with the test-mode tooltip.
        klicken(f().chkTest());
        klicken(f().chkTest());
        QCOMPARE(f().chkTest()->ToolTip(), QStringLiteral("Vor dem Schreiben der Daten einen Test durchführen!"));
        // The source box alone does not switch the button.
        f().txt()->SetText(QString());
        // Emptying the source box leaves "&Ausführen"; emptying a field box brings back
        // "&Verbinden" and hides chkTest.
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Ausführen"));
        f().txt()->SetText(QStringLiteral("quelle.db"));
        f().txtDaten(1)->SetText(QString());
        QCOMPARE(f().cmdVerbinden()->Caption(), QStringLiteral("&Verbinden"));
        QVERIFY(!f().chkTest()->isVisible());
    }

    // A 9-character bank code: No goes on without an IBAN, Yes ends the run with the red mark.
    void neunstelligeBankleitzahl_data() {
        // No lets the run go on without that IBAN, Yes ends the run at that record.
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("Nein: weiter") << false;
        QTest::newRow("Ja: Abbruch, Konto rot") << true;
    }
    void neunstelligeBankleitzahl() {
        QFETCH(bool, abbrechen);
        // The first record has a nine-digit bank code, the second a known one.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES "
                                                           "('370400440','532013000'),('38050000','12345');"));
        bisZumLauf(pfad, QStringLiteral("Kunden"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        // The queued answer meets the first record's Yes/No question, whose details name the
        // record first and then carry the engine's error number.
        m_k->meldungen.setNextAnswer(abbrechen ? vb::Yes : vb::No);
        klicken(f().cmdVerbinden());
        QCOMPARE(texte().first(), Unbekannt);
        QCOMPARE(m_k->meldungen.meldungen.first().style, vb::YesNo + vb::Exclamation);
        // The question offers the engine's error behind it as details.
        // ... after the record it is about.
        QVERIFY2(m_k->meldungen.meldungen.first().details.startsWith(
                     QStringLiteral("Datensatz 1: Bankleitzahl \"370400440\", Kontonummer \"532013000\"")),
                 qPrintable(m_k->meldungen.meldungen.first().details));
        QVERIFY2(m_k->meldungen.meldungen.first().details.contains(QStringLiteral("Fehler 5: ")),
                 qPrintable(m_k->meldungen.meldungen.first().details));
        // Yes: no report follows, only the failing row is stored, and only its account cell is
        // drawn red.
        if (abbrechen) {
            QCOMPARE(texte().size(), 1);
            QCOMPARE(f().ergebnis()->zeilenGesamt(), 1);
            QVERIFY(f().ergebnis()->rot(0));
            const QModelIndex konto = f().lvErg()->model()->index(0, int(ErgebnisSpalte::Konto));
            QCOMPARE(konto.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
            QVERIFY(!f().lvErg()->model()->index(0, int(ErgebnisSpalte::BLZ)).data(Qt::ForegroundRole).isValid());
        } else {
            // The record whose IBAN failed is named in the report.
            QCOMPARE(texte(), (QStringList{Unbekannt, QStringLiteral("Folgende Datensätze konnte nicht verarbeitet "
                                                                     "werden!\r\nDatensatz 1\r\n")}));
            QCOMPARE(spalte(int(ErgebnisSpalte::IBAN)).first(), QString());
            QCOMPARE(spalte(int(ErgebnisSpalte::BIC)).first(), NE);
            QCOMPARE(f().ergebnis()->zeilenGesamt(), 2);
            QVERIFY(!f().ergebnis()->rot(0));
        }
    }

    void tabelleOhneSchluessel() {
        // A view over Kunden has no primary key; its columns match, so mapping works as for the
        // table.
        const QString pfad = datei(Kunden + QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1');"
                                                           "CREATE VIEW KundenSicht AS SELECT * FROM Kunden;"));
        bisZumLauf(pfad, QStringLiteral("KundenSicht"),
                   {QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                    QStringLiteral("Bankname")});
        // In write mode the run is refused with KeinKey as a warning.
        klicken(f().chkTest());
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{KeinKey});
        QCOMPARE(m_k->meldungen.meldungen.first().style, vb::OKOnly + vb::Exclamation);
    }

    // ------------------------------------------------------------ the long run: progress, blocked input, cancel

    void abbrechenNachDemErstenDatensatz() {
        // 500 records with IBAN as the only ticked target, run in write mode.
        const QString pfad = langerLauf(500);
        f().txtDaten(2)->SetCheckValue(1);
        klicken(f().chkTest()); // write mode
        bool gesehen = false;
        QString fortschritt;
        // Runs inside the run, once the window shows that it has begun.
        connect(&f(), &frmAccount::laufBegonnen, this, [&] {
            // While the run goes, laeuft is true and the progress bar and cancel button are shown;
            // the bar's caption is taken at the start, "0 von 500".
            gesehen = f().laeuft() && f().prgLauf()->isVisible() && f().cmdAbbrechen()->isVisible();
            fortschritt = f().prgLauf()->Caption();
            // Input to the rest of the program is dropped ...
            QTest::mouseClick(f().chkTest(), Qt::LeftButton);
            QVERIFY(!f().close());
            // ... the cancel button takes it.
            QTest::mouseClick(f().cmdAbbrechen(), Qt::LeftButton);
        }, Qt::SingleShotConnection);
        // The click returns only after the run has ended, so the checks below see its outcome.
        klicken(f().cmdVerbinden());
        QVERIFY(gesehen);
        // The cancel comes before any progress update, and the report counts one record gone
        // through.
        QCOMPARE(fortschritt, QStringLiteral("0 von 500"));
        QCOMPARE(f().chkTest()->Value(), 0);
        QCOMPARE(texte(), QStringList{QStringLiteral("Die Konvertierung wurde abgebrochen.\r\n"
                                                     "Es wurden 1 Datensätze durchlaufen.")});
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 1);
        QVERIFY(!f().laeuft());
        QVERIFY(!f().cmdAbbrechen()->isVisible());
        // The record saved before the cancel stays saved; the rest is untouched.
        const auto z = TabelleAlsText(pfad);
        // Record 1 was saved before the cancel and keeps its IBAN; record 2 still holds NULL, read
        // back as "<Null>".
        QCOMPARE(z[0][3], IbanErzeugen(QStringLiteral("37040044"), QStringLiteral("1"), 8, 10));
        QCOMPARE(z[1][3], QStringLiteral("<Null>"));
        // Cancelling ends the run, not the window.
        QVERIFY(f().isVisible());
    }

    // The run reads the bank table once, before it starts: what changes the
    // program database while the run goes (an update of the bank list
    // installing itself, say) changes nothing of the run's names and BICs,
    // and the window's own thread keeps the database to itself.
    void banktabelleAendertSichWaehrendDesLaufs() {
        // 2000 records in write mode with IBAN ticked.
        const QString pfad = langerLauf(2000);
        f().txtDaten(2)->SetCheckValue(1);
        klicken(f().chkTest()); // write mode
        dao::Database& banken = m_k->kontext.programmdatenbank().db();
        bool geleert = false;
        // As the run begins, the bank table is emptied inside a transaction on the window's
        // program database.
        connect(&f(), &frmAccount::laufBegonnen, this, [&] {
            banken.BeginTrans();
            banken.QueryDefs(QStringLiteral("qryBLZDeleteForUpdate"))->Execute();
            geleert = true;
        }, Qt::SingleShotConnection);
        klicken(f().cmdVerbinden());
        QVERIFY(geleert);
        // Rolling back after the run brings the two banks back for later tests.
        banken.Rollback();
        // The last record still gets the first bank's BIC and name and no row has a hint, so the
        // run works from the bank data it read before starting.
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 2000);
        QCOMPARE(f().ergebnis()->text(1999, int(ErgebnisSpalte::BIC)), QStringLiteral("COBADEFFXXX"));
        QCOMPARE(f().ergebnis()->text(1999, int(ErgebnisSpalte::Bankname)), QStringLiteral("Commerzbank"));
        QCOMPARE(f().ergebnis()->hinweisZaehler().zeilen, 0L);
        const auto z = TabelleAlsText(pfad);
        QCOMPARE(z.size(), qsizetype(2000));
        QCOMPARE(z[1999][3], IbanErzeugen(QStringLiteral("37040044"), QStringLiteral("2000"), 8, 10));
    }

    // Escape and the cancel button's mnemonic end a run like the button.
    void abbrechenMitTasten_data() {
        // Key and modifier travel as int through the data table and are cast back; Alt+C matches
        // the "&c" in "Abbre&chen".
        QTest::addColumn<int>("taste");
        QTest::addColumn<int>("zusatz");
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    void abbrechenMitTasten() {
        QFETCH(int, taste);
        QFETCH(int, zusatz);
        const QString pfad = langerLauf(500);
        QCOMPARE(f().cmdAbbrechen()->text(), QStringLiteral("Abbre&chen"));
        connect(&f(), &frmAccount::laufBegonnen, this, [&] {
            // The key goes to whatever has focus during the run, or to the window itself when
            // nothing has.
            QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : m_f.get();
            QTest::keyClick(ziel, Qt::Key(taste), Qt::KeyboardModifiers(zusatz));
        }, Qt::SingleShotConnection);
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{QStringLiteral("Die Konvertierung wurde abgebrochen.\r\n"
                                                     "Es wurden 1 Datensätze durchlaufen.")});
        QCOMPARE(f().ergebnis()->zeilenGesamt(), 1);
        QVERIFY(f().isVisible());
    }

    // A row starts with zeileBeginnen and cells go into the latest row; rowCount counts only
    // published rows, while text and rot reach stored ones.
    void ergebnisModellKompakt() {
        ErgebnisModell m;
        m.zeileBeginnen();
        m.zelleSetzen(int(ErgebnisSpalte::BLZ), QStringLiteral("37040044"));
        m.zelleSetzen(int(ErgebnisSpalte::Konto), QStringLiteral("Kontö 1"));
        m.zelleSetzen(int(ErgebnisSpalte::Bankname), QStringLiteral("Sparkasse Köln Süd"));
        // Three cells set but nothing published, so the view still has no rows.
        QCOMPARE(m.rowCount(), 0); // not published yet
        m.veroeffentlichen();
        QCOMPARE(m.rowCount(), 1);
        // Set after publishing row 0 and before the next zeileBeginnen, the IBAN still lands in
        // row 0.
        m.zelleSetzen(int(ErgebnisSpalte::IBAN), QStringLiteral("DE89370400440532013000"));
        m.zeileBeginnen();
        m.zelleSetzen(int(ErgebnisSpalte::Bankname), QStringLiteral("Sparkasse Köln Süd"));
        m.zelleSetzen(int(ErgebnisSpalte::BIC), QStringLiteral("COLSDE33XXX"));
        // Marks the row begun last, row 1, red.
        m.kontoRotMarkieren();
        // A third row begun with no cells: its texts read back empty.
        m.zeileBeginnen();
        m.veroeffentlichen();
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.text(0, int(ErgebnisSpalte::Konto)), QStringLiteral("Kontö 1"));
        QCOMPARE(m.text(0, int(ErgebnisSpalte::IBAN)), QStringLiteral("DE89370400440532013000"));
        QCOMPARE(m.text(1, int(ErgebnisSpalte::Bankname)), QStringLiteral("Sparkasse Köln Süd"));
        QCOMPARE(m.text(1, int(ErgebnisSpalte::BIC)), QStringLiteral("COLSDE33XXX"));
        QCOMPARE(m.text(1, int(ErgebnisSpalte::BLZ)), QString());
        QVERIFY(m.rot(1) && !m.rot(0) && !m.rot(2));
        QCOMPARE(m.text(2, int(ErgebnisSpalte::Bankname)), QString());
        // leeren drops the published and the stored rows alike.
        m.leeren();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.zeilenGesamt(), 0);
    }

    // ------------------------------------------------------------ PostgreSQL through ODBC

    void odbcDatenquelleSchreiben() {
        // Skips without the PostgreSQL environment, ends on a failed direct connection.
        PG_PFLICHT();
        pgKunden(QStringLiteral("kunden_fenster"));
        // Kind 1 is ODBC: the source box lists data source names, and picking one yields the
        // connect text "ODBC;DSN=" plus that name.
        klicken(f().sOpt(1));
        QCOMPARE(f().txt()->Caption(), QStringLiteral("ODBC"));
        QVERIFY(liste(f().txt()).contains(umgebung("KONTOFLUX_PG_DSN")));
        feldWaehlen(f().txt(), umgebung("KONTOFLUX_PG_DSN"));
        QCOMPARE(f().Verbindungstext(), QStringLiteral("ODBC;DSN=") + umgebung("KONTOFLUX_PG_DSN"));
        klicken(f().cmdVerbinden());
        QVERIFY(texte().isEmpty());
        // Tables are listed with "dbo." before the name, and that is the name to click.
        QVERIFY(eintraege(f().lstTabellen()).contains(QStringLiteral("dbo.kunden_fenster")));
        tabelleAnklicken(QStringLiteral("dbo.kunden_fenster"));
        felderZuordnen({QStringLiteral("blz"), QStringLiteral("konto"), QStringLiteral("iban"), QStringLiteral("bic"),
                        QStringLiteral("bankname")});
        for (int i = 2; i < 5; ++i)
            f().txtDaten(i)->SetCheckValue(1);
        // Write mode; the two rows are then read back through the direct connection.
        klicken(f().chkTest());
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{Geschrieben.arg(2)});
        QCOMPARE(m_pg->spalte(QStringLiteral("SELECT iban FROM kunden_fenster ORDER BY nr")),
                 (QStringList{QStringLiteral("DE89370400440532013000"),
                              IbanErzeugen(QStringLiteral("38050000"), QStringLiteral("12345"), 8, 10)}));
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT bankname FROM kunden_fenster WHERE nr = 2")),
                 QStringLiteral("Sparkasse Köln Süd"));
    }

    void odbcVerbindungstextTesten() {
        PG_PFLICHT();
        pgKunden(QStringLiteral("kunden_fenster"));
        // Kind 2 takes the connect string from the environment unchanged, and the run stays in
        // test mode.
        klicken(f().sOpt(2));
        bisZumLauf(umgebung("KONTOFLUX_PG_CONNECT"), QStringLiteral("dbo.kunden_fenster"),
                   {QStringLiteral("blz"), QStringLiteral("konto"), QStringLiteral("iban"), QStringLiteral("bic"),
                    QStringLiteral("bankname")});
        QCOMPARE(f().Verbindungstext(), umgebung("KONTOFLUX_PG_CONNECT"));
        klicken(f().cmdVerbinden());
        QCOMPARE(texte(), QStringList{TestOk});
        QCOMPARE(spalte(int(ErgebnisSpalte::IBAN)).first(), QStringLiteral("DE89370400440532013000"));
        // The result list shows the IBAN while the table keeps no non-null IBAN.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM kunden_fenster WHERE iban IS NOT NULL")),
                 QStringLiteral("0"));
    }

    void odbcTabellenFehler_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("quelle");
        const QString falsch = QStringLiteral("FalschesGeheimnis4711");
        // The connect string with its password swapped for a wrong one; the environment is read
        // here even when the test itself will skip.
        QString connect = umgebung("KONTOFLUX_PG_CONNECT");
        connect.replace(QStringLiteral("PWD=") + umgebung("KONTOFLUX_PG_PASSWORD"), QStringLiteral("PWD=") + falsch);
        QTest::newRow("falsches Passwort") << 2 << connect;
        QTest::newRow("unbekannte DSN") << 2 << QStringLiteral("DSN=GibtEsNicht;PWD=") + falsch;
    }
    void odbcTabellenFehler() {
        PG_PFLICHT();
        QFETCH(int, art);
        QFETCH(QString, quelle);
        klicken(f().sOpt(art));
        // Queued before connecting, the zero-delay timer fires inside the modal loop and rejects a
        // login dialog should one appear.
        QTimer::singleShot(0, this, [] {
            // No login dialog here: the connect text names its password.
            if (auto* d = qobject_cast<dlgAnmeldung*>(QApplication::activeModalWidget()))
                d->reject();
        });
        verbinden(quelle);
        QCOMPARE(texte(), QStringList{QStringLiteral("Verbindung über diesen Connectionstring nicht möglich!")});
        const auto& m = m_k->meldungen.meldungen.first();
        QCOMPARE(m.style, vb::OKOnly + vb::Exclamation);
        // The details start with the engine's error number and never contain the wrong password.
        QVERIFY2(m.details.startsWith(QStringLiteral("Fehler 3146: ")), qPrintable(m.details));
        QVERIFY(!m.details.contains(QStringLiteral("FalschesGeheimnis4711")));
        QCOMPARE(f().lstTabellen()->count(), 0);
    }

    // The login dialog keeps the user after a refused password, and takes the
    // user a connect string names.
    void odbcAnmeldungBehaeltBenutzer() {
        PG_PFLICHT();
        // A data source that stores no login, so connecting asks for one.
        const QString dsn = umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN");
        const QString benutzer = umgebung("KONTOFLUX_PG_USER");
        QStringList vorschlaege;
        // For each dialog: record the user name it proposes, enter the user and a wrong password,
        // then press OK.
        auto falschAnmelden = [&] {
            auto* d = qobject_cast<dlgAnmeldung*>(QApplication::activeModalWidget());
            if (!d)
                return;
            vorschlaege << d->txtBenutzer()->text();
            d->txtBenutzer()->setText(benutzer);
            d->txtKennwort()->setText(QStringLiteral("FalschesGeheimnis4711"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        };
        klicken(f().sOpt(1));
        feldWaehlen(f().txt(), dsn);
        // Each round queues its own answer before its click; the first dialog proposes no user,
        // the second the user refused before.
        for (int runde = 0; runde < 2; ++runde) {
            QTimer::singleShot(0, this, falschAnmelden);
            klicken(f().cmdVerbinden());
        }
        QCOMPARE(vorschlaege, (QStringList{QString(), benutzer}));
        // A connect string with UID= and no password: the dialog starts with that user.
        klicken(f().sOpt(2));
        vorschlaege.clear();
        QTimer::singleShot(0, this, falschAnmelden);
        // With UID= in the connect string the dialog starts with that user.
        verbinden(QStringLiteral("DSN=%1;UID=%2").arg(dsn, benutzer));
        QCOMPARE(vorschlaege, QStringList{benutzer});
    }

    // A data source without stored login: the window asks; Cancel gives the
    // connection message, OK connects with the login for this source only.
    void odbcAnmeldung_data() {
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("Abbrechen") << true;
        QTest::newRow("Anmelden") << false;
    }
    void odbcAnmeldung() {
        PG_PFLICHT();
        QFETCH(bool, abbrechen);
        pgKunden(QStringLiteral("kunden_anmeldung"));
        const QString dsn = umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN");
        const QString passwort = umgebung("KONTOFLUX_PG_PASSWORD");
        klicken(f().sOpt(1));
        feldWaehlen(f().txt(), dsn);
        // Counts login dialogs and keeps the dialog's hint text, which must name the data source.
        int dialoge = 0;
        QString hinweis;
        auto antworten = [&] {
            auto* d = qobject_cast<dlgAnmeldung*>(QApplication::activeModalWidget());
            if (!d)
                return;
            ++dialoge;
            hinweis = d->findChild<QLabel*>(QStringLiteral("lblHinweis"))->text();
            // The password box must hide what is typed.
            QCOMPARE(d->txtKennwort()->echoMode(), QLineEdit::Password);
            if (abbrechen) {
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdAbbrechen")), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(d->txtBenutzer(), umgebung("KONTOFLUX_PG_USER"));
            QTest::keyClicks(d->txtKennwort(), passwort);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        };
        QTimer::singleShot(0, this, antworten);
        klicken(f().cmdVerbinden());
        QCOMPARE(dialoge, 1);
        QVERIFY(hinweis.contains(dsn));
        // Cancel: a connection error titled "Verbindungsfehler" with critical style, and no
        // tables.
        if (abbrechen) {
            QCOMPARE(texte(), QStringList{QStringLiteral("Die Datenbank: ODBC;DSN=") + dsn +
                                          QStringLiteral(" ist vorhanden oder auf ihr kann nicht zugegriffen werden.\r\n"
                                                         "Überprüfen Sie die Verbindung und Berechtigungen.")});
            QCOMPARE(m_k->meldungen.meldungen.first().title, QStringLiteral("Verbindungsfehler"));
            QCOMPARE(m_k->meldungen.meldungen.first().style, vb::OKOnly + vb::Critical);
            QCOMPARE(f().lstTabellen()->count(), 0);
            return;
        }
        QVERIFY2(texte().isEmpty(), qPrintable(texte().join(QLatin1Char('|'))));
        // Field listing and run use the login given once, without asking again.
        tabelleAnklicken(QStringLiteral("dbo.kunden_anmeldung"));
        // Listing fields and running reuse the login given once, so the dialog count stays at 1.
        felderZuordnen({QStringLiteral("blz"), QStringLiteral("konto"), QStringLiteral("iban"), QStringLiteral("bic"),
                        QStringLiteral("bankname")});
        f().txtDaten(2)->SetCheckValue(1);
        klicken(f().chkTest());
        klicken(f().cmdVerbinden());
        QCOMPARE(dialoge, 1);
        QCOMPARE(texte(), QStringList{Geschrieben.arg(2)});
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT iban FROM kunden_anmeldung WHERE nr = 1")),
                 QStringLiteral("DE89370400440532013000"));
        // The password is nowhere to be seen.
        QVERIFY(!f().Verbindungstext().contains(passwort));
        // The password appears in no message text and no details.
        for (const auto& m : m_k->meldungen.meldungen)
            QVERIFY(!m.text.contains(passwort) && !m.details.contains(passwort));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstKonvertierungsfenster)
#include "tst_konvertierungsfenster.moc"
