// Undoing a write run from its journal, on an SQLite file and on PostgreSQL
// and MariaDB through the real ODBC drivers: the old values come back exactly
// (type and Null included), a record changed since the run is left and named,
// a second undo changes nothing, and a journal that cannot be written saves
// nothing it does not hold.
#include "aufzeichnung.h"
#include "conversion/journal.h"
#include "conversion/rueckgaengig.h"
#include "kleinesdateisystem.h"
#include "pgdirekt.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/settings/einstellungen.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sqlite3.h>

using namespace pgtest;

namespace {

// The exact reason the undo gives for a record that was changed after the run. It is compared
// whole against RueckgaengigErgebnis::gelassen and searched for in the report message, so it must
// match the undo's text letter for letter.
const QString Geaendert = QStringLiteral("seit dem Lauf geändert, nicht zurückgesetzt");

// Every row of an SQLite query, its columns joined by '|'.
QStringList SqliteZeilen(const QString& pfad, const char* sql) {
    sqlite3* db = nullptr;
    QStringList zeilen;
    // Opens read-write without SQLITE_OPEN_CREATE, so a missing file is not made empty. Instead
    // the result is a single marker row, which no expected state can equal.
    if (sqlite3_open_v2(QFile::encodeName(pfad).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return {QStringLiteral("<nicht geöffnet>")};
    sqlite3_stmt* s = nullptr;
    // If the statement cannot be prepared, its error message becomes the only row, so a failed
    // QCOMPARE shows why.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList z;
            // Each column is read as text; the stand() queries wrap values in quote() and
            // typeof(), so Null, empty text, numbers and bytes all come out as different strings.
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                z << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            zeilen << z.join(QLatin1Char('|'));
        }
    } else {
        zeilen << QString::fromUtf8(sqlite3_errmsg(db));
    }
    // sqlite3_finalize on a null statement does nothing, so this line runs after a failed prepare
    // too.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return zeilen;
}

// Runs one or more statements separated by semicolons; sqlite3_exec stops at the first error. The
// result is true only when every statement ran.
bool SqliteAusfuehren(const QString& pfad, const QString& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(pfad).constData(), &db);
    const bool gut = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return gut;
}

// One source of the undo tests: how its table is made, changed and read.
class Quellentabelle {
public:
    virtual ~Quellentabelle() = default;
    // The source as both the write run and the undo are given it.
    virtual Quelle quelle() const = 0;
    // The table name the job uses, which the journal must record as it stands (checked against
    // laeufe[0].tabelle).
    virtual QString tabelle() const = 0;
    // Runs SQL outside any run, for setup or to change a record the way another program would.
    virtual bool ausfuehren(const QString& sql) = 0;
    // The targets of every record, with their types where the source has several.
    virtual QStringList stand() = 0;
};

// Every call opens the file anew through SqliteZeilen or SqliteAusfuehren, so no connection of the
// test stays open while the run or the undo works on the file.
class SqliteTabelle : public Quellentabelle {
public:
    explicit SqliteTabelle(QString pfad) : m_pfad(std::move(pfad)) {}
    // A file source: the path is the location and the third field stays empty.
    Quelle quelle() const override { return Quelle{QuellArt::Datei, m_pfad, QString()}; }
    QString tabelle() const override { return QStringLiteral("Kunden"); }
    bool ausfuehren(const QString& sql) override { return SqliteAusfuehren(m_pfad, sql); }
    QStringList stand() override {
        // Gives each target as quote() plus typeof(). For example, record 1 before the run reads
        // 1|'alte IBAN äöü'|text|NULL|null|42|integer, so a 42 that came back as text '42' would
        // fail the comparison.
        return SqliteZeilen(m_pfad, "SELECT Nr, quote(IBAN), typeof(IBAN), quote(BIC), typeof(BIC), quote(Bankname), "
                                    "typeof(Bankname) FROM Kunden ORDER BY Nr");
    }

private:
    QString m_pfad;
};

// Works for both PostgreSQL and MariaDB through one PgDirekt connection built from the ODBC
// connect string.
class ServerTabelle : public Quellentabelle {
public:
    // m_server connects in the constructor; ok() and fehler() report whether that worked, and the
    // test checks before using the table.
    ServerTabelle(const QString& connect, bool maria) : m_connect(connect), m_maria(maria), m_server(connect) {}
    bool ok() const { return m_server.ok(); }
    QString fehler() const { return m_server.fehler; }
    // A connect source, with the connect string given in both fields.
    Quelle quelle() const override { return Quelle{QuellArt::Connect, m_connect, m_connect}; }
    QString tabelle() const override { return QStringLiteral("dbo.journal_kunden"); }
    bool ausfuehren(const QString& sql) override { return m_server.ausfuehren(sql); }
    QStringList stand() override {
        // concat_ws skips Null arguments, so each value is wrapped first. MariaDB's quote() and
        // PostgreSQL's quote_nullable() turn Null into the word NULL and put text in quotes, which
        // keeps Null apart from an empty text. No type column is needed here, because the server
        // columns have fixed types.
        return m_server.spalte(m_maria ? QStringLiteral("SELECT concat_ws('|', nr, quote(iban), quote(bic), "
                                                        "quote(bankname)) FROM journal_kunden ORDER BY nr")
                                       : QStringLiteral("SELECT concat_ws('|', nr, quote_nullable(iban), "
                                                        "quote_nullable(bic), quote_nullable(bankname)) "
                                                        "FROM journal_kunden ORDER BY nr"));
    }

private:
    QString m_connect;
    bool m_maria;
    PgDirekt m_server;
};

} // namespace

class TstRueckgaengig : public QObject {
    Q_OBJECT

private:
    // The program database with the two banks from initTestCase; every write run in the class
    // looks banks up in it.
    Programmdatenbank m_banken;
    QTemporaryDir m_tmp;
    // Counter behind neuerPfad; it keeps rising across test functions and data rows.
    int m_nr = 0;

    // Appends the counter to the name, so no file is ever reused. For example, kunden.db and then
    // journal.db become kunden.db1 and journal.db2.
    QString neuerPfad(const QString& name) { return m_tmp.filePath(QStringLiteral("%1%2").arg(name).arg(++m_nr)); }

    // Maps each field role to the column of the same name. Server tables are created with
    // lower-case column names, so for them the names are lowered.
    KonvertierungsAuftrag auftrag(const Quellentabelle& t, const QString& journal) {
        KonvertierungsAuftrag a;
        a.quelle = t.quelle();
        a.tabelle = t.tabelle();
        // Any source other than a file counts as a server here.
        const bool server = t.quelle().art != QuellArt::Datei;
        for (const auto& [rolle, name] : {std::pair{FeldRolle::BLZ, "BLZ"}, std::pair{FeldRolle::Konto, "Konto"},
                                          std::pair{FeldRolle::IBAN, "IBAN"}, std::pair{FeldRolle::BIC, "BIC"},
                                          std::pair{FeldRolle::Bankname, "Bankname"}})
            a.felder[rolle] = server ? QString::fromLatin1(name).toLower() : QString::fromLatin1(name);
        // An empty journal path makes a run without a journal, as onlyWriteRunsAreKept uses.
        a.journal = journal;
        return a;
    }

    // A write run over the table with the journal `journal`; every question answered "go on".
    KonvertierungsErgebnis schreiben(const Quellentabelle& t, const QString& journal, Aufzeichnung& ui,
                                     int stapelGroesse = 0) {
        // test = 0 makes the run write. An Aufzeichnung left as it is gives a test run, which
        // onlyWriteRunsAreKept relies on.
        ui.test = 0;
        ui.ohneNachfrage = true;
        KonvertierungsAuftrag a = auftrag(t, journal);
        // Passed on unchanged; journalOnAFullDisk uses 500 so that batches are small enough to
        // see.
        a.stapelGroesse = stapelGroesse;
        return KonvertierungAusfuehren(a, m_banken, ui);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // Both BLZ values used in the tables are listed: 37040044 for records 1, 3, 4 and 5, and
        // 38050000 for record 2.
        ProgrammdatenbankMitBanken(
            m_banken, m_tmp.filePath(QStringLiteral("Daten.mdb")),
            // A BIC of 8 characters: a column of fixed width gives it back padded.
            {{QStringLiteral("37040044"), QStringLiteral("Commerzbank"), QStringLiteral("COBADEFF")},
             {QStringLiteral("38050000"), QStringLiteral("Sparkasse Köln Süd"), QStringLiteral("COLSDE33XXX")}});
    }
    // Closes the program database once, after every test function has run.
    void cleanupTestCase() { m_banken.DatenbankSchliessen(); }

    // Old values of every kind: text with umlauts, Null, an empty text, the
    // very values the run writes, and (in an SQLite column without a type)
    // a whole number, a real and bytes. The run writes records 1, 2, 3 and
    // 5 (record 4 has no account); record 2 is changed after the run. The
    // undo puts back 1, 3 and 5 exactly and names 2; a second undo finds
    // nothing to do; the journal lists the run.
    void undoRestoresExactly_data() {
        QTest::addColumn<QString>("art");
        QTest::newRow("SQLite file") << QStringLiteral("sqlite");
        QTest::newRow("PostgreSQL") << QStringLiteral("pg");
        QTest::newRow("MariaDB") << QStringLiteral("maria");
    }
    void undoRestoresExactly() {
        QFETCH(QString, art);
        std::unique_ptr<Quellentabelle> t;
        if (art == QLatin1String("sqlite")) {
            const QString pfad = neuerPfad(QStringLiteral("kunden.db"));
            auto db = dao::sqlite::anlegen(pfad);
            // BIC and Bankname are declared without a type, so SQLite keeps NULL, the bytes
            // X'00FF10', the integer 7, the real 2.5 and the integer 42 in their own storage
            // classes. typeof in stand() makes each one visible.
            dao::sqlite::schemaAusfuehren(
                *db, QStringLiteral(
                         "CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, BIC, Bankname);"
                         "INSERT INTO Kunden VALUES (1, '37040044', '532013000', 'alte IBAN äöü', NULL, 42),"
                         "(2, '38050000', '12345', NULL, X'00FF10', 'Notiz: Müller & Söhne'),"
                         "(3, '37040044', '1', '', 7, 2.5),"
                         "(4, '37040044', NULL, 'bleibt', 'bleibt', 'bleibt'),"
                         "(5, '37040044', '2', 'x', 'COBADEFFXXX', 'Commerzbank');"));
            // The connection that made the schema is closed before the run opens the file itself.
            db->Close();
            t = std::make_unique<SqliteTabelle>(pfad);
        } else {
            const bool maria = art == QLatin1String("maria");
            // The address of a test server comes from the environment; when it is empty, only this
            // data row is skipped.
            const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
            if (connect.isEmpty())
                QSKIP("Kein Testdienst für diesen Server (scripts/testdienste.sh)");
            auto s = std::make_unique<ServerTabelle>(connect, maria);
            QVERIFY2(s->ok(), qPrintable(s->fehler()));
            // The BIC in a fixed-width column of another type than the other targets.
            QVERIFY(s->ausfuehren(QStringLiteral("DROP TABLE IF EXISTS journal_kunden")));
            // The utf8mb4 suffix is added only for MariaDB, so the umlauts in records 1 and 2 are
            // stored as written.
            QVERIFY2(s->ausfuehren(QStringLiteral("CREATE TABLE journal_kunden (nr integer PRIMARY KEY, blz "
                                                  "varchar(12), konto varchar(14), iban varchar(34), bic char(11), "
                                                  "bankname varchar(60))") +
                                   (maria ? QStringLiteral(" CHARACTER SET utf8mb4") : QString())),
                     qPrintable(s->fehler()));
            // The server rows keep the same shape, but only text and Null fit the fixed types. The
            // 'ALT' in char(11) comes back padded.
            QVERIFY2(s->ausfuehren(QStringLiteral(
                         "INSERT INTO journal_kunden VALUES (1, '37040044', '532013000', 'alte IBAN äöü', NULL, NULL),"
                         "(2, '38050000', '12345', NULL, 'ALT', 'Notiz: Müller & Söhne'),"
                         "(3, '37040044', '1', '', NULL, ''),"
                         "(4, '37040044', NULL, 'bleibt', 'bleibt', 'bleibt'),"
                         "(5, '37040044', '2', 'x', 'COBADEFFXXX', 'Commerzbank')")),
                     qPrintable(s->fehler()));
            t = std::move(s);
        }
        const QString journalPfad = neuerPfad(QStringLiteral("journal.db"));
        const QStringList vorher = t->stand();
        // Five records are expected, so every index used below exists.
        QCOMPARE(vorher.size(), 5);

        Aufzeichnung lauf;
        const KonvertierungsErgebnis e = schreiben(*t, journalPfad, lauf);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        // Record 4 has a Null account and is the one record the run leaves unprocessed.
        QCOMPARE(e.nichtVerarbeitet, 1L);
        const QStringList geschrieben = t->stand();
        // The IBAN is built from BLZ 37040044 and the account padded to ten digits, 0532013000,
        // behind the check digits 89.
        QVERIFY2(geschrieben[0].contains(QStringLiteral("DE89370400440532013000")), qPrintable(geschrieben[0]));
        // The unprocessed record must come out of the run unchanged.
        QCOMPARE(geschrieben[3], vorher[3]);

        Journal journal(journalPfad);
        const std::vector<JournalLauf> laeufe = journal.laeufe();
        QCOMPARE(laeufe.size(), size_t(1));
        // Four records were written: 1, 2, 3 and 5.
        QCOMPARE(laeufe[0].datensaetze, 4L);
        QCOMPARE(laeufe[0].tabelle, t->tabelle());
        QVERIFY(!laeufe[0].rueckgaengigGemacht());
        // A connection string is kept without its password.
        QVERIFY(!laeufe[0].quelle.contains(QStringLiteral("PWD="), Qt::CaseInsensitive));

        // Another program changes record 2 after the run.
        QVERIFY(t->ausfuehren(art == QLatin1String("sqlite")
                                  ? QStringLiteral("UPDATE Kunden SET IBAN = 'von Hand' WHERE Nr = 2")
                                  : QStringLiteral("UPDATE journal_kunden SET iban = 'von Hand' WHERE nr = 2")));
        // Record 2 as changed by hand; the undo must leave it exactly like this.
        const QString zwei = t->stand()[1];

        Aufzeichnung undo;
        // Run number 0 selects the newest run that has not been undone yet, which r.lauf confirms
        // is the one just made.
        const RueckgaengigErgebnis r = LaufRueckgaengigMachen(journal, 0, t->quelle(), undo);
        QCOMPARE(r.art, RueckgaengigErgebnis::Fertig);
        QCOMPARE(r.lauf, laeufe[0].nr);
        // Records 1, 3 and 5 are reset; record 2 is left.
        QCOMPARE(r.zurueckgesetzt, 3L);
        QCOMPARE(r.gelassen, (std::vector<std::pair<long, QString>>{{2L, Geaendert}}));
        // One message, in which each record left gets its own CRLF line naming its number and the
        // reason.
        QCOMPARE(undo.meldungen.size(), 1);
        QVERIFY2(undo.meldungen[0].text.contains(QStringLiteral("\r\nDatensatz 2: ") + Geaendert),
                 qPrintable(undo.meldungen[0].text));
        // The expected state is the state before the run, except for record 2, which keeps its
        // hand-made change.
        QStringList erwartet = vorher;
        erwartet[1] = zwei;
        QCOMPARE(t->stand(), erwartet);
        // The run is read again from the journal by its number to see that it is now marked as
        // undone.
        QVERIFY(journal.lauf(laeufe[0].nr)->rueckgaengigGemacht());

        // The same run again: nothing to do, nothing changed.
        Aufzeichnung nochmal;
        // This time the run is named by its number, and it is already undone.
        QCOMPARE(LaufRueckgaengigMachen(journal, laeufe[0].nr, t->quelle(), nochmal).art,
                 RueckgaengigErgebnis::NichtsZuTun);
        QVERIFY2(nochmal.texte().first().contains(QStringLiteral("bereits")), qPrintable(nochmal.texte().first()));
        QCOMPARE(t->stand(), erwartet);
        // And no other run is left to undo.
        Aufzeichnung keiner;
        // With 0 there is no newest run left to choose, because the only run is already undone.
        QCOMPARE(LaufRueckgaengigMachen(journal, 0, t->quelle(), keiner).art, RueckgaengigErgebnis::NichtsZuTun);
    }

    // A journal that cannot be opened stops a write run before its first
    // record; one that fills its disk part way ends the run: the batch it
    // could not record is rolled back and its records named, and undoing
    // the run puts back exactly the batches it committed.
    void journalOnAFullDisk() {
        const QString pfad = neuerPfad(QStringLiteral("kunden.db"));
        {
            auto db = dao::sqlite::anlegen(pfad);
            // 6000 records, whose account is their number as text; every target starts as Null.
            dao::sqlite::schemaAusfuehren(
                *db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                    "BIC TEXT, Bankname TEXT);"
                                    "INSERT INTO Kunden (BLZ, Konto) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 6000) SELECT '37040044', CAST(i AS TEXT) FROM n;"));
            db->Close();
        }
        SqliteTabelle t(pfad);
        const QStringList vorher = t.stand();

        Aufzeichnung ohne;
        // No file can be created under /proc, so the journal cannot be opened and the run must
        // stop before it writes anything.
        const KonvertierungsErgebnis nie = schreiben(t, QStringLiteral("/proc/kontoflux/journal.db"), ohne);
        QCOMPARE(nie.art, KonvertierungsErgebnis::Abgebrochen);
        QCOMPARE(nie.datensaetze, 0L);
        QVERIFY2(ohne.texte().last().contains(QStringLiteral("Es wurde nichts geschrieben")),
                 qPrintable(ohne.texte().last()));
        QCOMPARE(t.stand(), vorher);

        // If the small file system cannot be set up here, the reason is shown and the rest of the
        // test is skipped.
        KleinesDateisystem platte(m_tmp.filePath(QStringLiteral("klein")), 1024);
        if (!platte.bereit())
            QSKIP(qPrintable(platte.grund()));
        const QString journalPfad = platte.pfad(QStringLiteral("journal.db"));
        { Journal angelegt(journalPfad); }
        // The disk is filled only after the journal file exists, so the journal opens but runs out
        // of room while recording batches.
        QVERIFY(platte.fuellen(160 * 1024));
        Aufzeichnung ui;
        // Batches of 500 records, so the disk fills after some batches have already been
        // committed.
        const KonvertierungsErgebnis e = schreiben(t, journalPfad, ui, 500);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        // The run got part of the way, but not through all 6000 records.
        QVERIFY2(e.datensaetze > 0 && e.datensaetze < 6000, qPrintable(QString::number(e.datensaetze)));
        QVERIFY(!ui.fehler.isEmpty());
        QVERIFY2(ui.fehler.last().Description().contains(QStringLiteral("Der Datenträger ist voll.")),
                 qPrintable(ui.fehler.last().Description()));
        // What is written is whole batches; the rest is untouched.
        const QStringList nachher = t.stand();
        long geschrieben = 0;
        // Nr equals row index plus one, because the INTEGER PRIMARY KEY counts from 1. Every
        // unchanged record inside the processed range must be named by that number in ui.marken.
        for (int i = 0; i < nachher.size(); ++i) {
            if (nachher[i] != vorher[i])
                ++geschrieben;
            else if (i < e.datensaetze)
                QVERIFY2(ui.marken.contains(i + 1), qPrintable(QStringLiteral("record %1 neither written nor named")
                                                                   .arg(i + 1)));
        }
        QVERIFY(geschrieben > 0);
        // Only whole batches stay written; for example, three committed batches give 1500.
        QCOMPARE(geschrieben % 500, 0L);
        // Frees the disk so the undo can write its own changes to the journal.
        platte.leeren();

        Journal journal(journalPfad);
        // The journal counts only the committed records, not the batch that was rolled back.
        QCOMPARE(journal.laeufe().front().datensaetze, geschrieben);
        Aufzeichnung undo;
        const RueckgaengigErgebnis r = LaufRueckgaengigMachen(journal, 0, t.quelle(), undo);
        QCOMPARE(r.art, RueckgaengigErgebnis::Fertig);
        QCOMPARE(r.zurueckgesetzt, geschrieben);
        QVERIFY(r.gelassen.empty());
        // After the undo, all 6000 records are back exactly as they were.
        QCOMPARE(t.stand(), vorher);
    }

    // A write run of the command line on a server, killed (SIGKILL) once
    // it has committed a batch: the journal holds exactly the committed
    // batches, and undoing the run, with the source given again (the
    // journal keeps no password), puts every written record back.
    void killedServerRunIsUndone_data() {
        QTest::addColumn<bool>("maria");
        QTest::newRow("PostgreSQL") << false;
        QTest::newRow("MariaDB") << true;
    }
    void killedServerRunIsUndone() {
        QFETCH(bool, maria);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("Kein Testdienst für diesen Server (scripts/testdienste.sh)");
        // Many records, so the run is still going when the first batch is committed and the test
        // kills it.
        constexpr int Anzahl = 60000;
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY(server.ausfuehren(QStringLiteral("DROP TABLE IF EXISTS journal_abbruch")));
        QVERIFY2(server.ausfuehren(QStringLiteral("CREATE TABLE journal_abbruch (nr integer PRIMARY KEY, blz varchar(8), "
                                                  "konto varchar(10), iban varchar(34), bic varchar(11), bankname "
                                                  "varchar(60))")),
                 qPrintable(server.fehler));
        // Numbers 1 to 60000 come from MariaDB's seq_1_to_N table or from PostgreSQL's
        // generate_series; each becomes both the record number and the account.
        QVERIFY2(server.ausfuehren(
                     maria ? QStringLiteral("INSERT INTO journal_abbruch (nr, blz, konto) SELECT seq, '37040044', seq "
                                            "FROM seq_1_to_%1")
                                 .arg(Anzahl)
                           : QStringLiteral("INSERT INTO journal_abbruch (nr, blz, konto) SELECT i, '37040044', i "
                                            "FROM generate_series(1, %1) i")
                                 .arg(Anzahl)),
                 qPrintable(server.fehler));
        // The count of written records, judged by a non-Null IBAN.
        auto geschrieben = [&] {
            return server.wert(QStringLiteral("SELECT count(*) FROM journal_abbruch WHERE iban IS NOT NULL")).toInt();
        };

        const QString ordner = neuerPfad(QStringLiteral("abbruch"));
        // The journal path is given only through this settings file, under the folder that
        // XDG_CONFIG_HOME points to below.
        EinstellungsSpeicher(ordner + QStringLiteral("/config/Kontoflux/einstellungen.ini"))
            .schreiben(einstellung::JournalDatei, ordner + QStringLiteral("/journal.db"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner + QStringLiteral("/config"));
        const QString cli = QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux-cli");
        // The same source arguments are passed again to the undo, because the journal stores no
        // password.
        const QStringList quelle{QStringLiteral("--art"), QStringLiteral("connect"), QStringLiteral("--quelle"), connect};
        QProcess lauf;
        lauf.setProcessEnvironment(env);
        lauf.start(cli, QStringList{QStringLiteral("konvertieren"), QStringLiteral("--tabelle"),
                                    QStringLiteral("journal_abbruch"), QStringLiteral("--blz-feld"), QStringLiteral("blz"),
                                    QStringLiteral("--konto-feld"), QStringLiteral("konto"), QStringLiteral("--iban-feld"),
                                    QStringLiteral("iban"), QStringLiteral("--bic-feld"), QStringLiteral("bic"),
                                    QStringLiteral("--bankname-feld"), QStringLiteral("bankname"),
                                    QStringLiteral("--schreiben"), QStringLiteral("--bei-fehler"), QStringLiteral("weiter")} +
                            quelle);
        // Stops here if the process could not be started.
        QVERIFY(lauf.waitForStarted());
        // The rows come out as the run goes, and the pipe holds little: the
        // run waits for the reader, and is killed once a batch is committed.
        while (geschrieben() == 0 && lauf.state() == QProcess::Running)
            if (lauf.waitForReadyRead(100))
                lauf.readAllStandardOutput();
        // A run that finished on its own could not test the kill.
        QVERIFY2(lauf.state() == QProcess::Running, "the run ended before it could be killed");
        ::kill(pid_t(lauf.processId()), SIGKILL);
        // Waits up to 30 seconds for the killed process to end.
        QVERIFY(lauf.waitForFinished(30000));
        // The count is read after the kill, so it covers everything the run committed.
        const int nachAbbruch = geschrieben();
        // Some records were written, but not all of them.
        QVERIFY2(nachAbbruch > 0 && nachAbbruch < Anzahl, qPrintable(QString::number(nachAbbruch)));
        {
            // The block closes the journal before the undo process opens the same file.
            Journal journal(ordner + QStringLiteral("/journal.db"));
            QCOMPARE(journal.laeufe().size(), size_t(1));
            // The journal holds exactly as many records as the server has written.
            QCOMPARE(journal.laeufe().front().datensaetze, long(nachAbbruch));
        }

        QProcess undo;
        undo.setProcessEnvironment(env);
        // Run number 1, because the journal in this fresh folder holds only the killed run.
        undo.start(cli, QStringList{QStringLiteral("rueckgaengig"), QStringLiteral("1")} + quelle);
        // The undo is allowed up to two minutes.
        QVERIFY(undo.waitForFinished(120000));
        const QString bericht = QString::fromUtf8(undo.readAllStandardError());
        QCOMPARE(undo.exitCode(), 0);
        // The count is formatted the German way; for example, 1500 appears as 1.500.
        QVERIFY2(bericht.contains(QStringLiteral("%1 Datensätze zurückgesetzt.")
                                      .arg(QLocale(QLocale::German, QLocale::Germany).toString(nachAbbruch))),
                 qPrintable(bericht));
        QCOMPARE(geschrieben(), 0);
        // BIC and bank name are checked too, so no target of any record is left written.
        QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM journal_abbruch WHERE bic IS NOT NULL OR bankname IS "
                                            "NOT NULL")),
                 QStringLiteral("0"));
    }

    // A test run and a run without journal record nothing; the journal
    // keeps the newest runs the setting allows.
    void onlyWriteRunsAreKept() {
        const QString pfad = neuerPfad(QStringLiteral("kunden.db"));
        {
            auto db = dao::sqlite::anlegen(pfad);
            dao::sqlite::schemaAusfuehren(*db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, "
                                                              "Konto TEXT, IBAN TEXT, BIC TEXT, Bankname TEXT);"
                                                              "INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1');"));
            db->Close();
        }
        SqliteTabelle t(pfad);
        const QString journalPfad = neuerPfad(QStringLiteral("journal.db"));
        Aufzeichnung test;
        // An Aufzeichnung left at its defaults gives a test run, which must record nothing.
        KonvertierungAusfuehren(auftrag(t, journalPfad), m_banken, test); // test mode
        KonvertierungsAuftrag ohne = auftrag(t, QString());
        Aufzeichnung ohneUi;
        // This run writes, but it has an empty journal path, so nothing may be recorded.
        ohneUi.test = 0;
        KonvertierungAusfuehren(ohne, m_banken, ohneUi);
        // Either the journal file was never made, or it holds no run.
        QVERIFY(!QFileInfo::exists(journalPfad) || Journal(journalPfad).laeufe().empty());
        for (int i = 0; i < 4; ++i) {
            KonvertierungsAuftrag a = auftrag(t, journalPfad);
            // Keeps at most three runs, so the fourth write run pushes out the oldest one.
            a.journalLaeufe = 3;
            Aufzeichnung ui;
            ui.test = 0;
            KonvertierungAusfuehren(a, m_banken, ui);
        }
        const std::vector<JournalLauf> laeufe = Journal(journalPfad).laeufe();
        QCOMPARE(laeufe.size(), size_t(3));
        QCOMPARE(laeufe.front().nr, 4L); // newest first, numbers never reused
        // Runs 4, 3 and 2 are kept; run 1 is dropped.
        QCOMPARE(laeufe.back().nr, 2L);
        // The batches of the dropped run 1 are gone as well.
        QVERIFY(Journal(journalPfad).stapel(1).empty());
    }
};

// Runs the tests with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstRueckgaengig)
#include "tst_rueckgaengig.moc"
