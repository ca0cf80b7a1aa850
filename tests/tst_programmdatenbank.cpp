// The program database: opening and closing DB/Daten.mdb below a test
// application folder, building a new one, and its two saved queries.
// The built-in password is only ever passed on, never compared or printed.
#include "bankdata/moddatensystem.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "testkontext.h"
#include "platform/settings/einstellungen.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString OeffnenFehlgeschlagen =
    u"Das Programm kann keine Daten speichern, da die Datenbank nicht geöffnet werden kann!"_s;

// Walks the recordset from its current row to Eof, so the recordset is used up afterwards; each
// row becomes its fields joined by '|', with a Null field written as NULL. For example, Name
// Hauptbank and a Null BIC give "Hauptbank|NULL". A text field that really holds NULL would look
// the same.
QStringList zeilenAlsText(dao::Recordset& rs) {
    QStringList z;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList f;
        for (int i = 0; i < rs.FieldCount(); ++i)
            f << (dao::IstNull(rs.Value(i)) ? u"NULL"_s : dao::AlsText(rs.Value(i)));
        z << f.join(QLatin1Char('|'));
    }
    return z;
}
} // namespace

// Each test slot runs against a fresh application folder and settings file that init() creates.
class TestProgrammdatenbank : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole run; every test's app folder and ini file are created
    // inside it.
    QTemporaryDir m_dir;
    // Raised in init() before use, so the tests get app1, app2, … and einstellungen1.ini,
    // einstellungen2.ini, ….
    int m_nr = 0;
    QString m_app;
    // Built in init() and reset in cleanup(); the helpers below dereference it and are only usable
    // between those two calls.
    std::unique_ptr<TestKontext> m_k;

    Programmdatenbank& programmdb() { return m_k->kontext.programmdatenbank(); }
    bool DatenbankOeffnen() { return m_k->kontext.DatenbankOeffnen(); }
    // The null check lets this be called even when no context exists.
    void DatenbankSchliessen() {
        if (m_k)
            m_k->kontext.DatenbankSchliessen();
    }
    bool DatenbankOffen() const { return m_k->kontext.programmdatenbank().offen(); }
    // The leading :: calls the free function of the same name; without it this member would call
    // itself.
    QString ProgrammDatenbankPfad() const { return ::ProgrammDatenbankPfad(m_app); }

    // The folder part of the path that oeffnenUndSchliessen expects, which is <app>/DB/Daten.mdb.
    QString dbOrdner() const { return m_app + u"/DB"_s; }

    // Adds bank rows given as "BLZ;Merkmal;Name;BIC"; an empty field is stored as Null.
    void bankenEintragen(const QStringList& zeilen) {
        // Fields are taken by position, and QStringList::value gives an empty string past the end,
        // so missing trailing fields also become Null. For example, "30000000;2;Filiale;" stores a
        // Null BIC, and "40000000" alone would store three Nulls. Fields after the fourth are
        // ignored.
        auto rs = programmdb().db().OpenRecordset(u"BLZ"_s, dao::dbOpenDynaset);
        for (const QString& z : zeilen) {
            const QStringList f = z.split(QLatin1Char(';'));
            rs->AddNew();
            const QStringList spalten{u"BLZ"_s, u"Merkmal"_s, u"Name"_s, u"BIC"_s};
            for (int i = 0; i < spalten.size(); ++i)
                rs->SetValue(spalten[i], f.value(i).isEmpty() ? QVariant() : QVariant(f.value(i)));
            rs->Update();
        }
    }

    // Runs the saved parameter query for one bank code and returns its rows in the "Name|BIC" form
    // of zeilenAlsText.
    QStringList bankNameBIC(const QString& blz) {
        auto q = programmdb().db().QueryDefs(u"qryprmBankNameBICFuellen"_s);
        q->SetParameter(u"prmBLZ"_s, blz);
        auto rs = q->OpenRecordset(dao::dbOpenSnapshot);
        return zeilenAlsText(*rs);
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt's test mode points QStandardPaths at test locations, so the run does not write into
        // the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }
    // Every test gets an application folder and a settings store of its own.
    void init() {
        m_app = m_dir.filePath(u"app%1"_s.arg(++m_nr));
        QVERIFY(QDir().mkpath(m_app));
        // Each context gets its own ini file, so a password written into the settings by one test
        // cannot reach the next test.
        m_k = std::make_unique<TestKontext>(m_app, m_dir.filePath(u"einstellungen%1.ini"_s.arg(m_nr)));
    }
    // Dropping the context here means each init() starts from nothing.
    void cleanup() { m_k.reset(); }

    void oeffnenUndSchliessen() {
        QCOMPARE(ProgrammDatenbankPfad(), m_app + u"/DB/Daten.mdb"_s);
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(), StandardDatenbankPasswort());
        // Building the file does not open it.
        QVERIFY(!DatenbankOffen());

        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        QVERIFY(programmdb().offen());
        QVERIFY(programmdb().db().IsOpen());
        QVERIFY(programmdb().db().TableDefs().contains(u"BLZ"_s));
        // Zero entries in meldungen means no message was shown to the user while opening.
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);

        DatenbankSchliessen();
        QVERIFY(!DatenbankOffen());
        QVERIFY(!programmdb().offen());
        DatenbankSchliessen(); // closing twice does nothing
        QVERIFY(!DatenbankOffen());
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);

        // Closed for real: the next open works again.
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);
    }

    // Whatever keeps the file from opening: one message, and the program goes on without its database.
    void oeffnenScheitert_data() {
        // The case string selects the branch in oeffnenScheitert that damages the setup.
        QTest::addColumn<QString>("fall");
        QTest::newRow("Ordner DB fehlt") << u"ordner"_s;
        QTest::newRow("Daten.mdb fehlt") << u"datei"_s;
        QTest::newRow("Daten.mdb ist ein Ordner") << u"verzeichnis"_s;
        QTest::newRow("Daten.mdb beschädigt") << u"kaputt"_s;
        QTest::newRow("Daten.mdb leer") << u"leer"_s;
        QTest::newRow("anderes Passwort") << u"passwort"_s;
        QTest::newRow("ungeschützte SQLite-Datei") << u"ungeschuetzt"_s;
        QTest::newRow("falsches Passwort in den Einstellungen") << u"einstellung"_s;
    }
    void oeffnenScheitert() {
        QFETCH(QString, fall);
        const QString pfad = ProgrammDatenbankPfad();
        // Every case except "ordner" creates the DB folder, so that only the named defect stands
        // in the way of the open.
        if (fall != u"ordner"_s)
            QVERIFY(QDir().mkpath(dbOrdner()));
        if (fall == u"verzeichnis"_s) {
            // A folder sits where the file should be.
            QVERIFY(QDir().mkpath(pfad));
        } else if (fall == u"kaputt"_s || fall == u"leer"_s) {
            ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (fall == u"kaputt"_s) {
                // Flips bits in bytes 0, 7, 14, … and writes the same number of bytes back at
                // offset 0, so the size stays the same but the content no longer matches. For a
                // 4096-byte file this changes 586 bytes, because 585 × 7 = 4095.
                QByteArray inhalt = f.readAll();
                for (qsizetype i = 0; i < inhalt.size(); i += 7)
                    inhalt[i] = char(inhalt[i] ^ 0x5A);
                f.seek(0);
                f.write(inhalt);
            } else {
                f.resize(0); // an empty file is no database with this password
            }
        } else if (fall == u"passwort"_s) {
            // A well-formed file whose password differs from the built-in one used by the open.
            ProgrammDatenbankAnlegen(pfad, u"ein anderes Kennwort"_s);
        } else if (fall == u"ungeschuetzt"_s) {
            // A plain SQLite file that even has a BLZ table but no password; the open must still
            // refuse it.
            auto db = dao::sqlite::anlegen(pfad);
            dao::sqlite::schemaAusfuehren(*db, u"CREATE TABLE BLZ (BLZ TEXT, Name TEXT, BIC TEXT);"_s);
        } else if (fall == u"einstellung"_s) {
            ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
            // The setting takes precedence over the built-in password, so a correct file still
            // fails to open with a wrong stored value.
            m_k->kontext.einstellungen().schreiben(einstellung::DatenbankPasswort, u"vergessen"_s);
        }

        // The open reports the failure; the start routine tells the user
        // (its message is checked with the main window), the database layer shows nothing.
        QVERIFY(!DatenbankOeffnen());
        QVERIFY(!DatenbankOffen());
        QVERIFY(!programmdb().offen());
        // All eight cases produce the same error text.
        QCOMPARE(DatenbankFehlerMeldung(), OeffnenFehlgeschlagen);
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);

        // Closing after a failed open touches nothing and says nothing.
        DatenbankSchliessen();
        QVERIFY(!DatenbankOffen());
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);
        // A failed open leaves no file behind.
        if (fall == u"ordner"_s || fall == u"datei"_s)
            QVERIFY(!QFile::exists(pfad));
    }

    // A password the user set replaces the built-in one.
    void passwortAusEinstellung() {
        // Builds the file with a custom password and stores that password only through SaveSetting
        // under the program title, section SETTINGS; the open succeeds only if it reads from
        // there.
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(), u"Mein Kennwort"_s);
        m_k->kontext.einstellungen().SaveSetting(konst::ProgrammTitel, u"SETTINGS"_s, u"datenbankpasswort"_s,
                                                 u"Mein Kennwort"_s);
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        QCOMPARE(m_k->meldungen.meldungen.size(), 0);
    }

    void anlegen() {
        const QString pfad = ProgrammDatenbankPfad();
        ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
        {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray roh = f.readAll();
            // The raw bytes must neither begin with the plain SQLite header nor contain the query
            // name as readable text.
            QVERIFY(!roh.startsWith(QByteArray("SQLite format 3\0", 16)));
            QVERIFY(!roh.contains("qryprmBankNameBICFuellen"));
        }
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        {
            auto rs = programmdb().db().OpenRecordset(u"BLZ"_s, dao::dbOpenDynaset);
            QVERIFY(rs->RecordCount() < 1);
            QStringList spalten;
            for (int i = 0; i < rs->FieldCount(); ++i)
                spalten << rs->FieldName(i);
            // The complete column list must match BlzSpalten(), in order, not just contain those
            // names.
            QCOMPARE(spalten, BlzSpalten());
            // The Bundesbank file's order: BLZ first, Name third, BIC eighth.
            QCOMPARE(spalten.indexOf(u"BLZ"_s), 0);
            QCOMPARE(spalten.indexOf(u"Name"_s), 2);
            QCOMPARE(spalten.indexOf(u"BIC"_s), 7);
        }
        // Both saved queries exist as soon as the file is built.
        QVERIFY(programmdb().db().QueryDefs(u"qryprmBankNameBICFuellen"_s));
        QVERIFY(programmdb().db().QueryDefs(u"qryBLZDeleteForUpdate"_s));
        // A row written before the rebuild, so the rebuild can be shown to drop it.
        bankenEintragen({u"10000000;1;Bundesbank;MARKDEF1100"_s});
        DatenbankSchliessen();

        // Building again replaces the file: no bank rows left.
        ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        // A snapshot that is at Eof right after opening has no rows.
        QVERIFY(programmdb().db().OpenRecordset(u"BLZ"_s, dao::dbOpenSnapshot)->Eof());
    }

    // The lookup gives every row of the bank code, the main record (Merkmal 1) first.
    void bankNameBICFuellen_data() {
        // Rows to insert, the code to look up, and the expected rows as "Name|BIC", with the first
        // entry being the one that must come first.
        QTest::addColumn<QStringList>("banken");
        QTest::addColumn<QString>("blz");
        QTest::addColumn<QStringList>("erwartet");
        // Two rows with other codes; the filter must drop them.
        const QStringList andere{u"10000000;1;Bundesbank;MARKDEF1100"_s, u"30000001;1;Nachbarbank;NACHDEFFXXX"_s};
        QTest::newRow("eine Zeile") << andere << u"10000000"_s << QStringList{u"Bundesbank|MARKDEF1100"_s};
        QTest::newRow("keine Zeile") << andere << u"99999999"_s << QStringList();
        QTest::newRow("leere Tabelle") << QStringList() << u"10000000"_s << QStringList();
        // The main record is inserted last and must still come first; branches with no BIC appear
        // as NULL.
        QTest::newRow("Hauptstelle nach den Filialen eingetragen")
            << andere + QStringList{u"30000000;2;Filiale Nord;"_s, u"30000000;2;Filiale Süd;"_s,
                                    u"30000000;1;Hauptbank;HAUPDEFFXXX"_s}
            << u"30000000"_s << QStringList{u"Hauptbank|HAUPDEFFXXX"_s, u"Filiale Nord|NULL"_s, u"Filiale Süd|NULL"_s};
        QTest::newRow("Hauptstelle zwischen Filialen")
            << QStringList{u"30000000;2;Filiale Nord;"_s, u"30000000;1;Hauptbank;HAUPDEFFXXX"_s,
                           u"30000000;2;Filiale Süd;HAUPDEFFXXX"_s}
            << u"30000000"_s
            << QStringList{u"Hauptbank|HAUPDEFFXXX"_s, u"Filiale Nord|NULL"_s, u"Filiale Süd|HAUPDEFFXXX"_s};
        // With no Merkmal 1 in any row, the first expected row is the one inserted first.
        QTest::newRow("Merkmal fehlt überall")
            << QStringList{u"30000000;;Erste;"_s, u"30000000;;Zweite;ZWEIDEFFXXX"_s} << u"30000000"_s
            << QStringList{u"Erste|NULL"_s, u"Zweite|ZWEIDEFFXXX"_s};
        QTest::newRow("BIC fehlt") << QStringList{u"40000000;1;Bank ohne BIC;"_s} << u"40000000"_s
                                   << QStringList{u"Bank ohne BIC|NULL"_s};
        // The code is compared exactly; a leading space is not trimmed, so nothing matches.
        QTest::newRow("BLZ mit Leerzeichen zählt nicht") << andere << u" 10000000"_s << QStringList();
        // Text with quotes is expected to find no rows, so the parameter counts only as a bank
        // code.
        QTest::newRow("Parameter mit SQL") << andere << u"' OR ''='"_s << QStringList();
    }
    void bankNameBICFuellen() {
        QFETCH(QStringList, banken);
        QFETCH(QString, blz);
        QFETCH(QStringList, erwartet);
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(), StandardDatenbankPasswort());
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        bankenEintragen(banken);

        QStringList gelesen;
        {
            auto q = programmdb().db().QueryDefs(u"qryprmBankNameBICFuellen"_s);
            q->SetParameter(u"prmBLZ"_s, blz);
            auto rs = q->OpenRecordset(dao::dbOpenSnapshot);
            // The query returns exactly two columns, Name and then BIC.
            QCOMPARE(rs->FieldCount(), 2);
            QCOMPARE(rs->FieldName(0), u"Name"_s);
            QCOMPARE(rs->FieldName(1), u"BIC"_s);
            // RecordCount is only checked against emptiness, not for an exact count.
            QCOMPARE(rs->RecordCount() < 1, erwartet.isEmpty());
            gelesen = zeilenAlsText(*rs);
        }
        // The first row is the one the lookup uses; the order of the others is free.
        QCOMPARE(gelesen.value(0), erwartet.value(0));
        // After both lists are sorted, the remaining rows are compared as a multiset, because
        // their order is not fixed.
        gelesen.sort();
        erwartet.sort();
        QCOMPARE(gelesen, erwartet);
    }

    void blzDeleteForUpdate() {
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(), StandardDatenbankPasswort());
        DatenbankOeffnen();
        QVERIFY(DatenbankOffen());
        bankenEintragen(
            {u"10000000;1;Bundesbank;MARKDEF1100"_s, u"30000000;2;Filiale;"_s, u"30000000;1;Hauptbank;HAUPDEFFXXX"_s});
        // The table list before the delete, compared afterwards.
        const QStringList tabellen = programmdb().db().TableDefs();

        programmdb().db().QueryDefs(u"qryBLZDeleteForUpdate"_s)->Execute(dao::dbFailOnError);
        QVERIFY(programmdb().db().OpenRecordset(u"BLZ"_s, dao::dbOpenSnapshot)->RecordCount() < 1);
        // Everything else stays: the tables, both queries, and the table takes new rows.
        QCOMPARE(programmdb().db().TableDefs(), tabellen);
        // A code that had two rows now returns none.
        QCOMPARE(bankNameBIC(u"30000000"_s), QStringList());
        programmdb().db().QueryDefs(u"qryBLZDeleteForUpdate"_s)->Execute(dao::dbFailOnError); // on an empty table too
        bankenEintragen({u"50000000;1;Neue Bank;NEUEDEFFXXX"_s});
        QCOMPARE(bankNameBIC(u"50000000"_s), QStringList{u"Neue Bank|NEUEDEFFXXX"_s});

        // Reopening shows that the new row is stored in the file and the deleted rows stay gone.
        DatenbankSchliessen();
        DatenbankOeffnen();
        QCOMPARE(bankNameBIC(u"50000000"_s), QStringList{u"Neue Bank|NEUEDEFFXXX"_s});
        QCOMPARE(bankNameBIC(u"10000000"_s), QStringList());
    }
};

// Creates a QCoreApplication without a GUI and runs every private slot, with init() and cleanup()
// around each test.
QTEST_GUILESS_MAIN(TestProgrammdatenbank)
#include "tst_programmdatenbank.moc"
