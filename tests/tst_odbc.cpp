// ODBC sources through the real unixODBC driver manager and psqlODBC against
// the PostgreSQL server that scripts/testdienste.sh starts. Without that
// service (KONTOFLUX_PG_DSN unset) the tests are skipped.
//
// The fixtures are made, and the results checked, through a second plain
// ODBC connection, so that what the engine layer wrote is seen as another
// program would see it.
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/odbcquellen.h"
#include "pgdirekt.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <vector>

using namespace dao;
using namespace pgtest;

namespace {

// Builds the engine's connect text for the DSN in KONTOFLUX_PG_DSN. It is used as the default
// connection and as the base that several rows extend with ";UID=…;PWD=…" pieces.
QString dsnConnect() {
    return QStringLiteral("ODBC;DSN=") + umgebung("KONTOFLUX_PG_DSN");
}

// Opens through the engine layer rather than the plain fixture connection. The default argument is
// evaluated on each call, so every test gets a fresh connection. readOnly is passed straight to
// OpenDatabase, which is how nurLesbar opens a write-protected database.
std::unique_ptr<Database> verbinden(const QString& connect = dsnConnect(), bool readOnly = false) {
    return DBEngine::OpenDatabase(QString(), 0, readOnly, connect);
}

// Runs a call that must fail and gives its error (number 0 when it did not fail).
template <typename F> Fehler fehlerVon(F&& f) {
    // Only Fehler is caught. Any other exception leaves the lambda unhandled and ends the test.
    try {
        f();
    } catch (const Fehler& e) {
        return e;
    }
    // Number 0 marks success, so data rows can use 0 as the expected number. werteSchreiben
    // compares e.Number() against 0 for rows that must store their value.
    return Fehler(0, QStringLiteral("kein Fehler"));
}

} // namespace

// Runs fixture SQL on the plain connection; a failure ends the test function.
#define PG_SQL(text) QVERIFY2(m_pg->ausfuehren(text), qPrintable(m_pg->fehler))

// One Qt test object covers the engine's ODBC path end to end: opening, listing tables, reading
// and writing values, read-only recordsets, odd identifiers, transactions, large cursors and DSN
// enumeration. Each test builds its own fixture through m_pg first, then opens an engine
// connection, then checks the result through m_pg again.
class TstOdbc : public QObject {
    Q_OBJECT

private:
    // The plain fixture connection shared by all test functions. It stays null when initTestCase
    // skips, which cleanupTestCase checks before using it.
    std::unique_ptr<PgDirekt> m_pg;

private Q_SLOTS:
    // The skip comes before m_pg is created, so without the service the whole class is skipped and
    // no connection is attempted.
    void initTestCase() {
        if (umgebung("KONTOFLUX_PG_DSN").isEmpty())
            QSKIP("KONTOFLUX_PG_DSN ist nicht gesetzt: PostgreSQL-Testdienst läuft nicht (scripts/testdienste.sh)");
        m_pg = std::make_unique<PgDirekt>();
        QVERIFY2(m_pg->ok(), qPrintable(m_pg->fehler));
        // oeffnen_probe must exist for oeffnen and tabelleFehlt, which only check that the listing
        // contains it. cleanupTestCase drops it again.
        PG_SQL(
            QStringLiteral("DROP TABLE IF EXISTS oeffnen_probe; CREATE TABLE oeffnen_probe (id integer PRIMARY KEY)"));
    }

    // Every row must open successfully; the variants differ only in how the credentials reach the
    // driver.
    void oeffnen_data() {
        QTest::addColumn<QString>("connect");
        const QString dsn = dsnConnect();
        QTest::newRow("DSN mit gespeicherter Anmeldung") << dsn;
        // The trailing empty UID/PWD must not override the credentials stored in the DSN.
        // oeffnenFehler's typed ";PWD=" row is the counterpart that must fail.
        QTest::newRow("DSN mit angehängtem leeren UID/PWD") << dsn + QStringLiteral(";UID=;PWD=;");
        QTest::newRow("Präfix in Kleinbuchstaben") << QStringLiteral("odbc;DSN=") + umgebung("KONTOFLUX_PG_DSN");
        // The full driver connect text from the environment, including the password, follows the
        // "ODBC;" prefix directly instead of a DSN.
        QTest::newRow("Treiber-Verbindungstext mit Passwort")
            << QStringLiteral("ODBC;") + umgebung("KONTOFLUX_PG_CONNECT");
        // The second DSN needs the user and password appended; the same DSN without them fails in
        // oeffnenFehler.
        QTest::newRow("DSN ohne Anmeldung, Benutzer und Passwort angehängt")
            << QStringLiteral("ODBC;DSN=%1;UID=%2;PWD=%3")
                   .arg(umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN"), umgebung("KONTOFLUX_PG_USER"),
                        umgebung("KONTOFLUX_PG_PASSWORD"));
    }
    // Opens with the fetched connect text, confirms the listing sees the fixture table, then
    // confirms Close flips IsOpen.
    void oeffnen() {
        QFETCH(QString, connect);
        std::unique_ptr<Database> db;
        // A thrown Fehler becomes a QFAIL carrying its number and description, so the failing row
        // reports the engine's error text.
        try {
            db = DBEngine::OpenDatabase(QString(), 0, false, connect);
        } catch (const Fehler& e) {
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(e.Number()).arg(e.Description())));
        }
        QVERIFY(db->IsOpen());
        QVERIFY(db->TableDefs().contains(QStringLiteral("oeffnen_probe")));
        db->Close();
        QVERIFY(!db->IsOpen());
    }

    // Every row expects the same number, OdbcAufrufFehlgeschlagen. oeffnenFehler additionally
    // checks that neither password shows up in the description.
    void oeffnenFehler_data() {
        QTest::addColumn<QString>("connect");
        QTest::addColumn<int>("nummer");
        const QString falsch = QStringLiteral("FalschesGeheimnis4711");
        QString treiber = umgebung("KONTOFLUX_PG_CONNECT");
        // Swaps the right password for the wrong one inside the driver text. If "PWD=<password>"
        // does not occur in the text exactly, replace changes nothing.
        treiber.replace(QStringLiteral("PWD=") + umgebung("KONTOFLUX_PG_PASSWORD"), QStringLiteral("PWD=") + falsch);
        QTest::newRow("falsches Passwort im Treiber-Verbindungstext")
            << QStringLiteral("ODBC;") + treiber << nr::OdbcAufrufFehlgeschlagen;
        QTest::newRow("falsches Passwort zur DSN")
            << dsnConnect() + QStringLiteral(";PWD=") + falsch << nr::OdbcAufrufFehlgeschlagen;
        // A password is appended even for a DSN that does not exist, so the leak check also covers
        // messages from a failed DSN lookup.
        QTest::newRow("unbekannte DSN") << QStringLiteral("ODBC;DSN=GibtEsNicht;PWD=") + falsch
                                        << nr::OdbcAufrufFehlgeschlagen;
        // Typed on purpose, an empty password reaches the driver: only the
        // field listing's own ";UID=;PWD=;" is dropped.
        QTest::newRow("leeres PWD von Hand zur DSN mit gespeichertem Passwort")
            << dsnConnect() + QStringLiteral(";PWD=") << nr::OdbcAufrufFehlgeschlagen;
        // Here the listing's empty UID/PWD are dropped, but the DSN stores no login, so the driver
        // gets no credentials and refuses.
        QTest::newRow("DSN ohne gespeicherte Anmeldung mit leerem UID/PWD")
            << QStringLiteral("ODBC;DSN=%1;UID=;PWD=;").arg(umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN"))
            << nr::OdbcAufrufFehlgeschlagen;
        QString ohneServer = umgebung("KONTOFLUX_PG_CONNECT");
        // Port 1 stands for a port where no server listens; the rest of the driver text stays
        // valid.
        ohneServer.replace(QStringLiteral("PORT=") + umgebung("KONTOFLUX_PG_PORT"), QStringLiteral("PORT=1"));
        QTest::newRow("kein Server am Port") << QStringLiteral("ODBC;") + ohneServer << nr::OdbcAufrufFehlgeschlagen;
    }
    void oeffnenFehler() {
        QFETCH(QString, connect);
        QFETCH(int, nummer);
        // The returned connection is discarded; only the thrown error matters.
        const Fehler e = fehlerVon([&] { verbinden(connect); });
        QCOMPARE(e.Number(), nummer);
        QVERIFY(!e.Description().isEmpty());
        // No password may reach a message: neither the wrong one nor the right one.
        QVERIFY2(!e.Description().contains(QStringLiteral("FalschesGeheimnis4711")), qPrintable(e.Description()));
        QVERIFY2(!e.Description().contains(umgebung("KONTOFLUX_PG_PASSWORD")), qPrintable(e.Description()));
    }

    // Default schema unqualified, other schemas qualified, views listed; each
    // listed name opens its own table.
    void tabellenNachSchema_data() {
        // name is what OpenRecordset receives. inhalt is the herkunft value that identifies which
        // of the two Konten tables was actually opened.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inhalt");
        QTest::newRow("Tabelle im Standardschema") << QStringLiteral("Konten") << QStringLiteral("öffentlich");
        QTest::newRow("gleichnamige Tabelle in anderem Schema")
            << QStringLiteral("Filiale.Konten") << QStringLiteral("Filiale");
        QTest::newRow("Standardschema ausdrücklich genannt")
            << QStringLiteral("public.Konten") << QStringLiteral("öffentlich");
        QTest::newRow("Sicht") << QStringLiteral("KontenSicht") << QStringLiteral("öffentlich");
        // The lowercase name still reaches the quoted mixed-case "Filiale"."Konten", so the name
        // lookup must ignore case.
        QTest::newRow("Groß-/Kleinschreibung abweichend")
            << QStringLiteral("filiale.konten") << QStringLiteral("Filiale");
    }
    void tabellenNachSchema() {
        QFETCH(QString, name);
        QFETCH(QString, inhalt);
        // Both tables are named Konten and differ by schema and by an extra column. The view
        // selects from the default-schema table, so it yields 'öffentlich'.
        PG_SQL(QStringLiteral("DROP SCHEMA IF EXISTS \"Filiale\" CASCADE; CREATE SCHEMA \"Filiale\";"
                              "DROP TABLE IF EXISTS \"Konten\" CASCADE;"
                              "CREATE TABLE \"Konten\" (id integer PRIMARY KEY, herkunft text);"
                              "INSERT INTO \"Konten\" VALUES (1, 'öffentlich');"
                              "CREATE TABLE \"Filiale\".\"Konten\" (id integer PRIMARY KEY, herkunft text, extra int);"
                              "INSERT INTO \"Filiale\".\"Konten\" VALUES (1, 'Filiale', 2);"
                              "CREATE VIEW \"KontenSicht\" AS SELECT * FROM \"Konten\""));
        auto db = verbinden();
        const QStringList tabellen = db->TableDefs();
        for (const char* erwartet : {"Konten", "Filiale.Konten", "KontenSicht"})
            QVERIFY2(tabellen.contains(QLatin1String(erwartet)), qPrintable(tabellen.join(QLatin1Char('|'))));
        // The default-schema table is listed only unqualified, exactly once. Row "Standardschema
        // ausdrücklich genannt" shows that OpenRecordset still accepts "public.Konten" even though
        // the listing never shows it.
        QVERIFY(!tabellen.contains(QStringLiteral("public.Konten")));
        QCOMPARE(tabellen.count(QStringLiteral("Konten")), 1);

        // A snapshot is enough here: the test only reads the first row's herkunft.
        auto rs = db->OpenRecordset(name, dbOpenSnapshot);
        QVERIFY(!rs->Eof());
        QCOMPARE(rs->Value(QStringLiteral("herkunft")).toString(), inhalt);
    }

    // The error number for a missing table differs from the ODBC failures in oeffnenFehler.
    void tabelleFehlt() {
        auto db = verbinden();
        // The recordset is never assigned; the call has to throw before it returns.
        const Fehler e = fehlerVon([&] { db->OpenRecordset(QStringLiteral("GibtEsNicht"), dbOpenDynaset); });
        QCOMPARE(e.Number(), nr::TabelleNichtGefunden);
        // The connection stays usable after the failure.
        QVERIFY(db->TableDefs().contains(QStringLiteral("oeffnen_probe")));
    }

    // Fields must come back in creation order ("Zeta", "alpha", "Mitte", "Betrag"), not sorted by
    // name. The mixed quoting also checks that case is kept.
    void felderInSpaltenreihenfolge() {
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS reihenfolge; CREATE TABLE reihenfolge "
                              "(\"Zeta\" text, alpha integer PRIMARY KEY, \"Mitte\" numeric(10,2), \"Betrag\" date)"));
        auto db = verbinden();
        auto rs = db->OpenRecordset(QStringLiteral("reihenfolge"), dbOpenSnapshot);
        // The table has no rows, yet the field list must be complete, and RecordCount must report
        // 0.
        QVERIFY(rs->Eof());
        QCOMPARE(rs->RecordCount(), 0);
        QStringList namen;
        for (int i = 0; i < rs->FieldCount(); ++i)
            namen << rs->FieldName(i);
        QCOMPARE(namen, QStringList({QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Mitte"),
                                     QStringLiteral("Betrag")}));
        // The lookup ignores case: "mitte" finds "Mitte" at index 2. An unknown name throws
        // ElementNichtGefunden instead of returning a sentinel.
        QCOMPARE(rs->FieldIndex(QStringLiteral("mitte")), 2);
        QCOMPARE(fehlerVon([&] { rs->FieldIndex(QStringLiteral("Fehlt")); }).Number(), nr::ElementNichtGefunden);
    }

    // typ goes into the column definition and literal into the INSERT. erwartet fixes both the
    // QVariant type and the value the engine must produce; a default QVariant means the value must
    // read as null.
    void werteLesen_data() {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("erwartet");
        QTest::newRow("integer") << "integer"
                                 << "42" << QVariant(qlonglong(42));
        QTest::newRow("bigint groß") << "bigint"
                                     << "9007199254740993" << QVariant(qlonglong(9007199254740993LL));
        // numeric(10) has no scale, so it is expected as qlonglong. The numeric(10,2) row expects
        // a double.
        QTest::newRow("numeric ohne Nachkommastellen als Ganzzahl") << "numeric(10)"
                                                                    << "1234567890" << QVariant(qlonglong(1234567890));
        QTest::newRow("numeric mit Nachkommastellen") << "numeric(10,2)"
                                                      << "12.50" << QVariant(12.5);
        QTest::newRow("double precision") << "double precision"
                                          << "-0.25" << QVariant(-0.25);
        QTest::newRow("varchar mit Umlauten")
            << "varchar(30)"
            << "'Grüße aus Köln – 5 €'" << QVariant(QStringLiteral("Grüße aus Köln – 5 €"));
        // char(5) is blank-padded by the server, so 'ab' comes back as "ab" plus three spaces.
        QTest::newRow("char aufgefüllt") << "char(5)"
                                         << "'ab'" << QVariant(QStringLiteral("ab   "));
        QTest::newRow("langer Text") << "text"
                                     << "repeat('Ä', 5000) || 'Ende'"
                                     << QVariant(QString(5000, QChar(0xC4)) + QStringLiteral("Ende"));
        // An empty string is expected as a non-null QString. The null rows below use a default
        // QVariant instead.
        QTest::newRow("leerer Text ist nicht Null") << "text"
                                                    << "''" << QVariant(QString());
        QTest::newRow("Datum als Text") << "date"
                                        << "'2024-02-29'" << QVariant(QStringLiteral("2024-02-29"));
        QTest::newRow("Null in integer") << "integer"
                                         << "NULL" << QVariant();
        QTest::newRow("Null in text") << "text"
                                      << "NULL" << QVariant();
        QTest::newRow("Null in numeric") << "numeric(10,2)"
                                         << "NULL" << QVariant();
    }
    // Each row rebuilds table werte with one row of the given column type, then reads it through a
    // dynaset.
    void werteLesen() {
        QFETCH(QString, typ);
        QFETCH(QString, literal);
        QFETCH(QVariant, erwartet);
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS werte; CREATE TABLE werte (id integer PRIMARY KEY, wert %1);"
                              "INSERT INTO werte VALUES (1, %2)")
                   .arg(typ, literal));
        auto db = verbinden();
        auto rs = db->OpenRecordset(QStringLiteral("werte"), dbOpenDynaset);
        QVERIFY(!rs->Eof());
        const QVariant wert = rs->Value(QStringLiteral("wert"));
        // Null-ness is compared first, so a null read for a non-null row fails here before the
        // type comparison.
        QCOMPARE(IstNull(wert), IstNull(erwartet));
        if (!IstNull(erwartet)) {
            // The type must match exactly; for example 12.5 from numeric(10,2) must not arrive as
            // a string.
            QCOMPARE(wert.typeId(), erwartet.typeId());
            if (erwartet.typeId() == QMetaType::QString)
                QCOMPARE(wert.toString(), erwartet.toString()); // "" and a null QString alike
            else
                QCOMPARE(wert, erwartet);
        }
        // With its single row, the recordset reports 1. After MoveNext it is at Eof, where any
        // Value access must throw KeinAktuellerDatensatz.
        QCOMPARE(rs->RecordCount(), 1);
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QCOMPARE(fehlerVon([&] { rs->Value(0); }).Number(), nr::KeinAktuellerDatensatz);
    }

    // Edit + SetValue + Update of one field. Either the server holds the
    // expected text afterwards, or the update fails with the expected number,
    // leaves the row as it was, and the recordset goes on working.
    void werteSchreiben_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<int>("nummer");
        // T() with no argument yields "<NULL>", the text these rows expect when a column should
        // hold NULL after a successful update. Failing rows pass T() too, but their gespeichert is
        // never compared.
        const auto T = [](const char* t = "<NULL>") { return QString::fromUtf8(t); };
        QTest::newRow("Umlaute hin und zurück")
            << "t" << QVariant(QStringLiteral("Ärger über Öl – 5 € ß")) << T("Ärger über Öl – 5 € ß") << 0;
        QTest::newRow("Ziffern als Text in integer") << "i" << QVariant(QStringLiteral("123")) << T("123") << 0;
        QTest::newRow("Zahl in Textfeld") << "t" << QVariant(qlonglong(4711)) << T("4711") << 0;
        QTest::newRow("Kommazahl in numeric") << "n" << QVariant(12.5) << T("12.50") << 0;
        // 2.6 written to integer is stored as 3: it is rounded, not truncated to 2.
        QTest::newRow("Kommazahl in integer wird gerundet") << "i" << QVariant(2.6) << T("3") << 0;
        QTest::newRow("Datum als Text") << "d" << QVariant(QStringLiteral("2024-02-29")) << T("2024-02-29") << 0;
        QTest::newRow("Null in Feld ohne Pflicht") << "t" << QVariant() << T() << 0;
        QTest::newRow("Buchstaben in integer") << "i" << QVariant(QStringLiteral("abc")) << T() << nr::Typumwandlung;
        QTest::newRow("leerer Text in integer") << "i" << QVariant(QString()) << T() << nr::Typumwandlung;
        // smallint holds at most 32767, so 70000 must be refused as a conversion error rather than
        // wrapped.
        QTest::newRow("Zahl zu groß für smallint") << "s" << QVariant(qlonglong(70000)) << T() << nr::Typumwandlung;
        QTest::newRow("ungültiges Datum") << "d" << QVariant(QStringLiteral("2024-02-30")) << T() << nr::Typumwandlung;
        // kurz is varchar(5): eight characters exceed it. The next row's five umlaut characters
        // fit, because PostgreSQL counts characters, not bytes.
        QTest::newRow("Text zu lang") << "kurz" << QVariant(QStringLiteral("abcdefgh")) << T() << nr::FeldZuKlein;
        QTest::newRow("Umlaute passen genau") << "kurz" << QVariant(QStringLiteral("ÄÖÜäß")) << T("ÄÖÜäß") << 0;
        QTest::newRow("Null in Pflichtfeld") << "pflicht" << QVariant() << T() << nr::FeldNichtNull;
        // Row 1 already holds 'belegt' in the UNIQUE column u, so writing it to row 2 collides.
        QTest::newRow("doppelter eindeutiger Wert")
            << "u" << QVariant(QStringLiteral("belegt")) << T() << nr::DoppelterSchluessel;
        QTest::newRow("Prüfbedingung verletzt") << "positiv" << QVariant(qlonglong(-1)) << T() << nr::GueltigkeitsRegel;
    }
    // Every row edits row 2 only. Row 1 acts as the untouched witness checked at the end.
    void werteSchreiben() {
        QFETCH(QString, feld);
        QFETCH(QVariant, wert);
        QFETCH(QString, gespeichert);
        QFETCH(int, nummer);
        PG_SQL(QStringLiteral(
            "DROP TABLE IF EXISTS schreiben; CREATE TABLE schreiben (id integer PRIMARY KEY, i integer, "
            "s smallint, t varchar(30), kurz varchar(5), n numeric(10,2), d date, pflicht text NOT NULL, "
            "u varchar(10) UNIQUE, positiv integer CHECK (positiv > 0));"
            "INSERT INTO schreiben VALUES (1, 1, 1, 'eins', 'e', 1, '2000-01-01', 'x', 'belegt', 1),"
            "(2, 2, 2, 'zwei', 'z', 2, '2000-01-02', 'y', 'frei', 2)"));
        // The column is read as text before the edit, so a failed update can be compared with the
        // exact previous value.
        const QString vorher = m_pg->wert(QStringLiteral("SELECT %1::text FROM schreiben WHERE id = 2").arg(feld));
        auto db = verbinden();
        auto rs = db->OpenRecordset(QStringLiteral("schreiben"), dbOpenDynaset);
        // Moving to the second record makes sure the update targets id 2 and not the first record
        // of the cursor.
        QCOMPARE(rs->Value(0).toLongLong(), 1);
        rs->MoveNext();
        QCOMPARE(rs->Value(0).toLongLong(), 2);
        rs->Edit();
        rs->SetValue(feld, wert);
        // Update is wrapped so both outcomes can be compared: a success yields number 0 from
        // fehlerVon.
        const Fehler e = fehlerVon([&] { rs->Update(); });
        QVERIFY2(e.Number() == nummer, qPrintable(QStringLiteral("%1: %2").arg(e.Number()).arg(e.Description())));
        if (nummer != 0) {
            // The failed statement undid only itself: the next one goes through.
            rs->CancelUpdate();
            rs->Edit();
            rs->SetValue(QStringLiteral("t"), QStringLiteral("danach"));
            rs->Update();
        }
        rs->Close();
        db->Close();
        const QString jetzt = m_pg->wert(QStringLiteral("SELECT %1::text FROM schreiben WHERE id = 2").arg(feld));
        if (nummer == 0) {
            QCOMPARE(jetzt, gespeichert);
        } else {
            // When the tested field is t itself, "danach" has overwritten it, so only the check
            // for "danach" applies.
            if (feld != QLatin1String("t"))
                QCOMPARE(jetzt, vorher);
            QCOMPARE(m_pg->wert(QStringLiteral("SELECT t FROM schreiben WHERE id = 2")), QStringLiteral("danach"));
        }
        // The other row was never touched.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT t FROM schreiben WHERE id = 1")), QStringLiteral("eins"));
    }

    // Walks all rows with Edit/Update, derives IBAN from BLZ and Konto, then appends one row with
    // values and one with only defaults.
    void bearbeitenUndHinzufuegen() {
        PG_SQL(QStringLiteral(
            "DROP TABLE IF EXISTS konto; CREATE TABLE konto (nr serial PRIMARY KEY, "
            "\"BLZ\" varchar(8), \"Konto\" numeric(10), \"Name\" text DEFAULT 'ohne', \"IBAN\" varchar(34));"
            "INSERT INTO konto (\"BLZ\", \"Konto\", \"Name\") VALUES "
            "('37040044', 532013000, 'Jörg Müller'), ('10020030', 1234, 'Straße & Söhne')"));
        auto db = verbinden();
        {
            // Opened with dbSeeChanges.
            auto rs = db->OpenRecordset(QStringLiteral("konto"), dbOpenDynaset, dbSeeChanges);
            // Right after opening, RecordCount reports 1 even though the table holds 2 rows. After
            // the loop has walked both rows it must report 2.
            QCOMPARE(rs->RecordCount(), 1);
            QStringList namen;
            while (!rs->Eof()) {
                namen << rs->Value(QStringLiteral("Name")).toString();
                rs->Edit();
                // Konto is numeric(10) and goes through toLongLong, so no decimal part appears.
                // Example: "DE00" + "37040044" + "532013000" gives "DE0037040044532013000".
                const QString iban = QStringLiteral("DE00") + rs->Value(QStringLiteral("BLZ")).toString() +
                                     QString::number(rs->Value(QStringLiteral("Konto")).toLongLong());
                rs->Fields(QStringLiteral("IBAN")).SetValue(iban);
                rs->SetValue(QStringLiteral("Name"),
                             rs->Value(QStringLiteral("Name")).toString() + QStringLiteral(" (geprüft)"));
                // The value being edited reads back before the save.
                QCOMPARE(rs->Value(QStringLiteral("IBAN")).toString(), iban);
                rs->Update();
                // And after it, on the same record.
                QCOMPARE(rs->Value(QStringLiteral("IBAN")).toString(), iban);
                rs->MoveNext();
            }
            QCOMPARE(namen, QStringList({QStringLiteral("Jörg Müller"), QStringLiteral("Straße & Söhne")}));
            // RecordCount now equals the rows walked; the two AddNew rows below are checked
            // through m_pg, not through this count.
            QCOMPARE(rs->RecordCount(), 2);

            rs->AddNew();
            rs->SetValue(QStringLiteral("BLZ"), QStringLiteral("50010517"));
            rs->SetValue(QStringLiteral("Name"), QStringLiteral("Ängström"));
            rs->Update();
            // Name falls back to its DEFAULT 'ohne' and BLZ to NULL. The check below maps NULL BLZ
            // to "-", giving "-|ohne".
            rs->AddNew(); // nothing set: every column takes its default
            rs->Update();
            // After a finished Update there is no pending Edit or AddNew, so a second Update must
            // throw UpdateOhneEdit.
            QCOMPARE(fehlerVon([&] { rs->Update(); }).Number(), nr::UpdateOhneEdit);
        }
        db->Close();
        QCOMPARE(
            m_pg->spalte(QStringLiteral("SELECT \"IBAN\" || '|' || \"Name\" FROM konto WHERE nr <= 2 ORDER BY nr")),
            (QStringList{QStringLiteral("DE0037040044532013000|Jörg Müller (geprüft)"),
                         QStringLiteral("DE00100200301234|Straße & Söhne (geprüft)")}));
        // nr > 2 selects the two appended rows, since serial gave the fixture rows 1 and 2.
        QCOMPARE(m_pg->spalte(QStringLiteral("SELECT coalesce(\"BLZ\", '-') || '|' || \"Name\" FROM konto "
                                             "WHERE nr > 2 ORDER BY nr")),
                 (QStringList{QStringLiteral("50010517|Ängström"), QStringLiteral("-|ohne")}));
    }

    // Four ways a recordset ends up read-only: no primary key, a view, a snapshot, or a database
    // opened read-only. Writes must be refused even when the table could be updated.
    void nurLesbar_data() {
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<int>("art");
        QTest::addColumn<bool>("schreibgeschuetzt");
        QTest::newRow("Tabelle ohne Primärschlüssel") << "ohne_schluessel" << dbOpenDynaset << false;
        QTest::newRow("Sicht") << "mit_schluessel_sicht" << dbOpenDynaset << false;
        QTest::newRow("Snapshot einer Tabelle mit Schlüssel") << "mit_schluessel" << dbOpenSnapshot << false;
        QTest::newRow("Datenbank schreibgeschützt geöffnet") << "mit_schluessel" << dbOpenDynaset << true;
    }
    void nurLesbar() {
        QFETCH(QString, tabelle);
        QFETCH(int, art);
        QFETCH(bool, schreibgeschuetzt);
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS ohne_schluessel; DROP TABLE IF EXISTS mit_schluessel CASCADE;"
                              "CREATE TABLE ohne_schluessel (nr integer, name text);"
                              "INSERT INTO ohne_schluessel VALUES (1, 'Anna');"
                              "CREATE TABLE mit_schluessel (nr integer PRIMARY KEY, name text);"
                              "INSERT INTO mit_schluessel VALUES (1, 'Anna');"
                              "CREATE VIEW mit_schluessel_sicht AS SELECT * FROM mit_schluessel"));
        // For the read-only case the empty UID/PWD are appended as well. Per the oeffnen rows,
        // they must not break the stored login.
        auto db = verbinden(dsnConnect() + (schreibgeschuetzt ? QStringLiteral(";UID=;PWD=;") : QString()),
                            schreibgeschuetzt);
        auto rs = db->OpenRecordset(tabelle, art);
        QCOMPARE(rs->Value(QStringLiteral("name")).toString(), QStringLiteral("Anna"));
        // Each write entry point is tried on its own and must throw NurLesen, including Update
        // with no pending Edit.
        QCOMPARE(fehlerVon([&] { rs->Edit(); }).Number(), nr::NurLesen);
        QCOMPARE(fehlerVon([&] { rs->AddNew(); }).Number(), nr::NurLesen);
        QCOMPARE(fehlerVon([&] { rs->SetValue(1, QStringLiteral("Berta")); }).Number(), nr::NurLesen);
        QCOMPARE(fehlerVon([&] { rs->Update(); }).Number(), nr::NurLesen);
        rs->Close();
        db->Close();
        // string_agg over every row must still be the single 'Anna', so no write slipped through.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT string_agg(name, ',') FROM %1").arg(tabelle)),
                 QStringLiteral("Anna"));
    }

    // Names that would change the SQL if they were pasted into it. The decoy
    // table matches the name when '_' or '%' act as wildcards.
    void sonderbareNamen_data() {
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("koeder");
        QTest::newRow("Leerzeichen") << "Kunden Alt"
                                     << "Name des Kunden"
                                     << "";
        QTest::newRow("doppelte Anführungszeichen") << "Kunden \"Alt\""
                                                    << "Wert \"x\""
                                                    << "";
        QTest::newRow("Anführungszeichen, Semikolon und SQL") << "Kunden\"; DROP TABLE opfer; --"
                                                              << "Name\"; DELETE FROM opfer; --"
                                                              << "";
        QTest::newRow("einfaches Anführungszeichen und Semikolon") << "Kunden'; DROP TABLE opfer; --"
                                                                   << "O'Brien; x"
                                                                   << "";
        QTest::newRow("Unterstrich ist kein Platzhalter") << "Kunde_Alt"
                                                          << "a_b"
                                                          << "KundeXAlt";
        QTest::newRow("Prozent ist kein Platzhalter") << "Rabatt%"
                                                      << "Satz%"
                                                      << "RabattSonder";
    }
    void sonderbareNamen() {
        QFETCH(QString, tabelle);
        QFETCH(QString, feld);
        QFETCH(QString, koeder);
        PG_SQL(
            QStringLiteral("DROP TABLE IF EXISTS opfer; CREATE TABLE opfer (x integer); INSERT INTO opfer VALUES (1);"
                           "DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id integer PRIMARY KEY, %2 text);"
                           "INSERT INTO %1 VALUES (1, 'vorher')")
                .arg(pgQ(tabelle), pgQ(feld)));
        // Rows with an empty koeder need no decoy table.
        if (!koeder.isEmpty())
            PG_SQL(QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (falsch integer PRIMARY KEY)")
                       .arg(pgQ(koeder)));
        auto db = verbinden();
        // The name must be listed exactly as created, quotes, semicolons and all.
        QVERIFY(db->TableDefs().contains(tabelle));
        {
            auto rs = db->OpenRecordset(tabelle, dbOpenDynaset);
            QCOMPARE(rs->FieldCount(), 2);
            QCOMPARE(rs->FieldName(1), feld);
            QCOMPARE(rs->Value(feld).toString(), QStringLiteral("vorher"));
            rs->Edit();
            // The written value itself holds SQL text, so values are checked as well as names. The
            // opfer count at the end must still be 1.
            rs->SetValue(feld, QStringLiteral("nachher; DROP TABLE opfer"));
            rs->Update();
            rs->AddNew();
            rs->SetValue(QStringLiteral("id"), 2);
            // The value contains both quote characters, to check that values are not pasted into
            // the SQL unescaped.
            rs->SetValue(feld, QStringLiteral("neu'\""));
            rs->Update();
        }
        db->Close();
        QCOMPARE(m_pg->spalte(QStringLiteral("SELECT %2 FROM %1 ORDER BY id").arg(pgQ(tabelle), pgQ(feld))),
                 (QStringList{QStringLiteral("nachher; DROP TABLE opfer"), QStringLiteral("neu'\"")}));
        // opfer still exists and still holds one row, so none of the names or values ran as SQL.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM opfer")), QStringLiteral("1"));
        PG_SQL(QStringLiteral("DROP TABLE %1").arg(pgQ(tabelle)));
        if (!koeder.isEmpty())
            PG_SQL(QStringLiteral("DROP TABLE %1").arg(pgQ(koeder)));
    }

    // bleibt says whether the changes made inside BeginTrans must be visible afterwards to the
    // plain connection.
    void transaktionen_data() {
        QTest::addColumn<QString>("ende");
        QTest::addColumn<bool>("bleibt");
        QTest::newRow("CommitTrans schreibt fest") << "commit" << true;
        QTest::newRow("Rollback verwirft") << "rollback" << false;
        QTest::newRow("Schließen ohne CommitTrans verwirft") << "schliessen" << false;
    }
    void transaktionen() {
        QFETCH(QString, ende);
        QFETCH(bool, bleibt);
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS buchung; CREATE TABLE buchung (id integer PRIMARY KEY, text text);"
                              "INSERT INTO buchung VALUES (1, 'alt')"));
        auto db = verbinden();
        // A fresh connection must start outside a transaction.
        QVERIFY(!db->InTransaction());
        db->BeginTrans();
        QVERIFY(db->InTransaction());
        {
            auto rs = db->OpenRecordset(QStringLiteral("buchung"), dbOpenDynaset);
            rs->Edit();
            rs->SetValue(QStringLiteral("text"), QStringLiteral("geändert"));
            rs->Update();
            rs->AddNew();
            rs->SetValue(QStringLiteral("id"), 2);
            rs->SetValue(QStringLiteral("text"), QStringLiteral("neu"));
            rs->Update();
        }
        // Inside the transaction the connection sees its own changes, nobody else does.
        {
            auto rs = db->OpenRecordset(QStringLiteral("buchung"), dbOpenSnapshot);
            int n = 0;
            for (; !rs->Eof(); rs->MoveNext())
                ++n;
            QCOMPARE(n, 2);
        }
        // The plain connection still sees only 'alt', although the engine connection counted 2
        // rows: uncommitted changes stay private.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT string_agg(text, ',' ORDER BY id) FROM buchung")),
                 QStringLiteral("alt"));
        if (ende == QLatin1String("commit"))
            db->CommitTrans();
        else if (ende == QLatin1String("rollback"))
            db->Rollback();
        else
            db->Close();
        // After Close the connection is shut, so InTransaction is checked only for commit and
        // rollback.
        if (db->IsOpen())
            QVERIFY(!db->InTransaction());
        // Closing without CommitTrans must discard the changes like Rollback does.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT string_agg(text, ',' ORDER BY id) FROM buchung")),
                 bleibt ? QStringLiteral("geändert,neu") : QStringLiteral("alt"));
    }

    // Without BeginTrans, both ending calls throw KeineTransaktion rather than doing nothing.
    void transaktionBeendenOhneBeginn() {
        auto db = verbinden();
        QCOMPARE(fehlerVon([&] { db->CommitTrans(); }).Number(), nr::KeineTransaktion);
        QCOMPARE(fehlerVon([&] { db->Rollback(); }).Number(), nr::KeineTransaktion);
    }

    // Outside a transaction every saved record is kept, at the latest when
    // the recordset is closed, even if the database stays open.
    void aenderungenOhneTransaktionBleiben() {
        // Three rows are each edited and updated one by one, with no BeginTrans.
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS einzeln; CREATE TABLE einzeln (id integer PRIMARY KEY, t text);"
                              "INSERT INTO einzeln SELECT g, 'alt' FROM generate_series(1, 3) g"));
        auto db = verbinden();
        auto rs = db->OpenRecordset(QStringLiteral("einzeln"), dbOpenDynaset);
        for (; !rs->Eof(); rs->MoveNext()) {
            rs->Edit();
            rs->SetValue(QStringLiteral("t"), QStringLiteral("neu"));
            rs->Update();
        }
        // Only the recordset is closed here; the database stays open, and the plain connection
        // must already see all three rows as "neu".
        rs->Close();
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT string_agg(t, ',' ORDER BY id) FROM einzeln")),
                 QStringLiteral("neu,neu,neu"));
        QVERIFY(db->IsOpen());
    }

    // A table far larger than one fetch block and one commit batch: the
    // cursor keeps streaming while the same connection writes, and a failed
    // update in the middle costs only its own record.
    void grosseTabelleStreamenUndAktualisieren() {
        // anzahl must stay above the engine's fetch and commit batch sizes for this test to mean
        // what its comment says.
        const int anzahl = 20000;
        // iban is varchar(22), and blz is always 8 characters after lpad. For most rows konto has
        // at most 5 digits: "DE00" + 8 + 5 = 17 characters, which fits. Row 12345 gets a 14-digit
        // konto: 4 + 8 + 14 = 26 characters, which must fail.
        PG_SQL(QStringLiteral("DROP TABLE IF EXISTS gross; CREATE TABLE gross (id integer PRIMARY KEY, "
                              "blz varchar(8), konto varchar(20), iban varchar(22));"
                              "INSERT INTO gross SELECT g, lpad((g % 997)::text, 8, '1'), g::text, NULL "
                              "FROM generate_series(1, %1) g;"
                              "UPDATE gross SET konto = '12345678901234' WHERE id = 12345")
                   .arg(anzahl));
        auto db = verbinden();
        auto rs = db->OpenRecordset(QStringLiteral("gross"), dbOpenDynaset, dbSeeChanges);
        int gelesen = 0, fehler = 0;
        qlonglong summe = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++gelesen;
            summe += rs->Value(QStringLiteral("id")).toLongLong();
            rs->Edit();
            rs->SetValue(QStringLiteral("iban"), QStringLiteral("DE00") + rs->Value(QStringLiteral("blz")).toString() +
                                                     rs->Value(QStringLiteral("konto")).toString());
            // A failing Update is handled inside the loop, so streaming continues after it.
            try {
                rs->Update();
            } catch (const Fehler& e) {
                // The only expected failure is the oversized iban of id 12345; any other number or
                // id fails the test.
                QCOMPARE(e.Number(), nr::FeldZuKlein);
                QCOMPARE(rs->Value(QStringLiteral("id")).toLongLong(), 12345);
                rs->CancelUpdate();
                ++fehler;
            }
        }
        QCOMPARE(gelesen, anzahl);
        QCOMPARE(rs->RecordCount(), long(anzahl));
        // Every id is read exactly once, so the sum is 1 + … + 20000 = 20000 · 20001 / 2 =
        // 200010000.
        QCOMPARE(summe, qlonglong(anzahl) * (anzahl + 1) / 2);
        QCOMPARE(fehler, 1);
        rs->Close();
        db->Close();
        // All rows but 12345 carry the derived iban (19999 rows), and exactly that one row keeps
        // NULL.
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM gross WHERE iban = 'DE00' || blz || konto")),
                 QString::number(anzahl - 1));
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM gross WHERE iban IS NULL")), QStringLiteral("1"));
    }

    // The driver manager reads its files once per process, so each case lists
    // in a child process of this program with its own ODBCINI/ODBCSYSINI.
    void odbcDatenquellen_data() {
        // "<leer>" marks an empty temporary location in place of an environment path. puffer is
        // the buffer size handed to OdbcDatenquellen in the child.
        QTest::addColumn<QString>("benutzerIni");
        QTest::addColumn<QString>("systemOrdner");
        QTest::addColumn<QStringList>("erwartet");
        QTest::addColumn<int>("puffer");
        const QString ordner = umgebung("ODBCSYSINI");
        QTest::newRow("Benutzer-DSN vor System-DSN")
            << umgebung("ODBCINI") << ordner
            << QStringList({umgebung("KONTOFLUX_PG_DSN"), umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN")}) << 1024;
        QTest::newRow("nur System-DSN") << QStringLiteral("<leer>") << ordner
                                        << QStringList({umgebung("KONTOFLUX_PG_DSN_OHNE_LOGIN")}) << 1024;
        QTest::newRow("keine Datenquellen") << QStringLiteral("<leer>") << QStringLiteral("<leer>") << QStringList()
                                            << 1024;
        // A name cut short comes with SQL_SUCCESS_WITH_INFO: it is added, and the list ends there.
        QTest::newRow("Name länger als der Puffer")
            << umgebung("ODBCINI") << ordner << QStringList{umgebung("KONTOFLUX_PG_DSN").left(3)} << 4;
    }
    void odbcDatenquellen() {
        QFETCH(QString, benutzerIni);
        QFETCH(QString, systemOrdner);
        QFETCH(QStringList, erwartet);
        QFETCH(int, puffer);
        // The temporary directory holds no odbc.ini, so pointing ODBCINI or ODBCSYSINI there
        // yields no sources from that file.
        QTemporaryDir leer;
        QVERIFY(leer.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // ODBCINI names a file, so the empty case points to a nonexistent odbc.ini inside the
        // directory. ODBCSYSINI names a folder, so it gets the directory itself.
        env.insert(QStringLiteral("ODBCINI"),
                   benutzerIni == QLatin1String("<leer>") ? leer.filePath(QStringLiteral("odbc.ini")) : benutzerIni);
        env.insert(QStringLiteral("ODBCSYSINI"), systemOrdner == QLatin1String("<leer>") ? leer.path() : systemOrdner);
        env.insert(QStringLiteral("KONTOFLUX_TST_DSN_LISTE"), QString::number(puffer));
        QProcess kind;
        kind.setProcessEnvironment(env);
        // The child runs this same executable. The extra environment variable makes main print the
        // DSN list instead of running the tests.
        kind.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(kind.waitForFinished(30000));
        QCOMPARE(kind.exitCode(), 0);
        const QString ausgabe = QString::fromUtf8(kind.readAllStandardOutput());
        // Output order matters. For example, with puffer 4 the DSN name arrives cut to its first 3
        // characters, leaving room for the terminator, and nothing follows it.
        QCOMPARE(ausgabe.split(QLatin1Char('\n'), Qt::SkipEmptyParts), erwartet);
    }

    // Only tables shared across tests are dropped here; the others are dropped and recreated by
    // their own tests.
    void cleanupTestCase() {
        if (m_pg)
            m_pg->ausfuehren(QStringLiteral("DROP TABLE IF EXISTS oeffnen_probe, gross, opfer"));
    }
};

// The same binary serves as test runner and as the odbcDatenquellen child. The child mode exits
// before any test object is created.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Child process of odbcDatenquellen(): print the list, one name a line.
    if (qEnvironmentVariableIsSet("KONTOFLUX_TST_DSN_LISTE")) {
        // The variable's value becomes the buffer size for the listing; each name is written on
        // its own line for the parent to split.
        for (const QString& name : OdbcDatenquellen(qEnvironmentVariableIntValue("KONTOFLUX_TST_DSN_LISTE")))
            std::fputs(qPrintable(name + QLatin1Char('\n')), stdout);
        return 0;
    }
    // The test object is only built in runner mode, so its initTestCase never runs inside the
    // child.
    TstOdbc test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_odbc.moc"
