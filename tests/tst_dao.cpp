// The database engine layer on real files: plain SQLite files through the
// system SQLite and password-protected files through the renamed SQLCipher,
// both in this one process.
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/sqlite_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace dao;

namespace {

// The password holds a non-ASCII letter, spaces and digits. Tests also check that no error text
// contains it in any letter case, and that its upper-case form is refused.
const QString TestPasswort = u"Prüf-Kennwort 42"_s;

// The number of the error the call raises; 0 when it raises none.
int fehlerNr(const std::function<void()>& aufruf) {
    // Only Fehler is caught. Any other exception leaves the helper and fails the test, and a call
    // that raises nothing yields 0, so comparing with 0 asserts success.
    try {
        aufruf();
    } catch (const Fehler& f) {
        return f.Number();
    }
    return 0;
}

QString alsText(const QVariant& v) {
    if (IstNull(v))
        return u"NULL"_s;
    // Byte values are shown as "0x" plus hex, which toHex writes in lower case. The blob x'FF'
    // therefore reads as "0xff" in KundenInhalt.
    if (v.typeId() == QMetaType::QByteArray)
        return u"0x"_s + QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

// Every row of a table, fields joined by '|', read through a fresh snapshot.
QStringList inhalt(Database& db, const QString& tabelle) {
    // A new recordset for each call, so the position or open edit of any other recordset does not
    // affect the listing.
    auto rs = db.OpenRecordset(tabelle, dbOpenSnapshot);
    QStringList zeilen;
    while (!rs->Eof()) {
        QStringList felder;
        for (int i = 0; i < rs->FieldCount(); ++i)
            felder << alsText(rs->Value(i));
        zeilen << felder.join(QLatin1Char('|'));
        rs->MoveNext();
    }
    return zeilen;
}

// The test table of customers: a rowid alias key, a unique column, typed
// columns, a view on it and an empty table.
const QString KundenSchema = uR"(
CREATE TABLE Kunden (ID INTEGER PRIMARY KEY, Name VARCHAR(10) NOT NULL, Kundennr TEXT UNIQUE,
                     Jahre INTEGER, Umsatz REAL, Foto BLOB, Notiz TEXT);
INSERT INTO Kunden VALUES (1, 'Anna', 'K1', 30, 12.5, x'0102', 'erste');
INSERT INTO Kunden VALUES (2, 'Bernd', 'K2', NULL, NULL, NULL, NULL);
INSERT INTO Kunden VALUES (3, 'Clara', 'K3', 41, -3.25, x'FF', 'dritte');
CREATE VIEW KundenSicht AS SELECT Name, Jahre FROM Kunden;
CREATE TABLE Leer (A TEXT);
CREATE TABLE MSysAbfragen (Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL);
INSERT INTO MSysAbfragen VALUES ('qryNachName',
    'SELECT ID, Name FROM Kunden WHERE Name = :prmName OR Kundennr = :prmName ORDER BY ID');
INSERT INTO MSysAbfragen VALUES ('qryAb', 'SELECT Name FROM Kunden WHERE Jahre >= :prmAb ORDER BY Name');
INSERT INTO MSysAbfragen VALUES ('qryOhneJahreLoeschen', 'DELETE FROM Kunden WHERE Jahre IS NULL');
INSERT INTO MSysAbfragen VALUES ('qryDoppeln',
    'INSERT INTO Kunden (ID, Name, Kundennr) SELECT ID + 100, Name, ''K9'' FROM Kunden');
INSERT INTO MSysAbfragen VALUES ('qryVersion', 'SELECT sqlite_version() AS Version');
)"_s;

// The three customer rows as inhalt renders them. Bernd is the only row with Jahre NULL, which the
// deleting query and several expectations rely on.
const QStringList KundenInhalt{u"1|Anna|K1|30|12.5|0x0102|erste"_s, u"2|Bernd|K2|NULL|NULL|NULL|NULL"_s,
                               u"3|Clara|K3|41|-3.25|0xff|dritte"_s};

void backendSpalte() {
    // The bool column "geschuetzt" picks the backend: false gives a plain SQLite file, true a
    // password-protected one.
    QTest::addColumn<bool>("geschuetzt");
}
const char* backendName(bool geschuetzt) {
    return geschuetzt ? "SQLCipher" : "SQLite";
}
void nurBackends() {
    backendSpalte();
    // Two rows, named "SQLite" and "SQLCipher", for slots that vary only by backend.
    for (bool g : {false, true})
        QTest::newRow(backendName(g)) << g;
}

} // namespace

class TestDao : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_nr = 0;

    // Each call yields a new file name (db1.sqlite, db2.sqlite, …) that nothing has created yet.
    QString neuerPfad() { return m_dir.filePath(u"db%1.sqlite"_s.arg(++m_nr)); }

    // Maps the backend prefix plus the schema text to the template file built from it. Each schema
    // is built at most once per backend during the whole test object.
    QHash<QString, QString> m_vorlagen;

    // A new database file, plain or protected with the test password, built
    // from `schema`. Each schema is built once and copied: deriving the key of
    // a protected file takes a noticeable moment.
    QString datei(bool geschuetzt, const QString& schema) {
        // The prefix keeps a plain and a protected template of the same schema apart.
        const QString merkmal = (geschuetzt ? u"G:"_s : u"K:"_s) + schema;
        QString vorlage = m_vorlagen.value(merkmal);
        if (vorlage.isEmpty()) {
            vorlage = neuerPfad();
            if (geschuetzt) {
                auto db = sqlcipher::anlegen(vorlage, TestPasswort);
                // An empty schema leaves a database file with no tables.
                if (!schema.isEmpty())
                    sqlcipher::schemaAusfuehren(*db, schema);
                db->Close();
            } else {
                auto db = sqlite::anlegen(vorlage);
                if (!schema.isEmpty())
                    sqlite::schemaAusfuehren(*db, schema);
                db->Close();
            }
            m_vorlagen.insert(merkmal, vorlage);
        }
        const QString pfad = neuerPfad();
        // Each caller gets its own copy, so writes in one test never reach the template or another
        // test. A failed copy ends the process, because every later check would use a wrong file.
        if (!QFile::copy(vorlage, pfad))
            qFatal("Vorlage nicht kopiert");
        return pfad;
    }
    static std::unique_ptr<Database> oeffnen(bool geschuetzt, const QString& pfad) {
        // Plain files open with an empty connect string, protected ones with ";pwd=" followed by
        // the test password.
        return DBEngine::OpenDatabase(pfad, 0, false, geschuetzt ? u";pwd="_s + TestPasswort : QString());
    }
    // The optional out pointer receives the file path, for tests that reopen the file through a
    // second connection afterwards.
    std::unique_ptr<Database> kunden(bool geschuetzt, QString* pfad = nullptr) {
        const QString p = datei(geschuetzt, KundenSchema);
        if (pfad)
            *pfad = p;
        return oeffnen(geschuetzt, p);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- opening -------------------------------------------------------

    void oeffnenFehler_data() {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("connect");
        QTest::addColumn<int>("nummer");
        const QString pwd = u";pwd="_s + TestPasswort;
        // "fehlt" names a path in an existing folder that is never created.
        QTest::newRow("SQLite: Datei fehlt") << u"fehlt"_s << QString() << nr::DateiNichtGefunden;
        QTest::newRow("SQLCipher: Datei fehlt") << u"fehlt"_s << pwd << nr::DateiNichtGefunden;
        QTest::newRow("SQLite: Ordner fehlt") << u"ordner fehlt"_s << QString() << nr::UngueltigerPfad;
        QTest::newRow("SQLCipher: Ordner fehlt") << u"ordner fehlt"_s << pwd << nr::UngueltigerPfad;
        QTest::newRow("SQLite: Textdatei") << u"text"_s << QString() << nr::UnbekanntesFormat;
        QTest::newRow("SQLite: leere Datei") << u"leer"_s << QString() << nr::UnbekanntesFormat;
        QTest::newRow("SQLCipher: leere Datei") << u"leer"_s << pwd << nr::UnbekanntesFormat;
        // A protected file opened with no password reads as an unknown format, not as a wrong
        // password.
        QTest::newRow("SQLite: geschützte Datei ohne Passwort")
            << u"geschuetzt"_s << QString() << nr::UnbekanntesFormat;
        QTest::newRow("SQLCipher: falsches Passwort") << u"geschuetzt"_s << u";pwd=falsch"_s << nr::UngueltigesPasswort;
        // The password comparison is exact: an empty value, another letter case or one extra
        // character all count as wrong.
        QTest::newRow("SQLCipher: leeres Passwort") << u"geschuetzt"_s << u";pwd="_s << nr::UngueltigesPasswort;
        QTest::newRow("SQLCipher: Passwort in anderer Schreibung")
            << u"geschuetzt"_s << u";pwd="_s + TestPasswort.toUpper() << nr::UngueltigesPasswort;
        QTest::newRow("SQLCipher: Passwort mit Anhang") << u"geschuetzt"_s << pwd + u"x"_s << nr::UngueltigesPasswort;
    }
    void oeffnenFehler() {
        QFETCH(QString, datei);
        QFETCH(QString, connect);
        QFETCH(int, nummer);
        // A unique path that the "fehlt" and "ordner fehlt" cases leave uncreated. The text and
        // empty cases create it, and the protected case replaces it with a template copy.
        QString pfad = m_dir.filePath(u"fehlt-%1.db"_s.arg(++m_nr));
        if (datei == u"ordner fehlt"_s) {
            pfad = m_dir.filePath(u"kein-ordner/Daten.mdb"_s);
        } else if (datei == u"text"_s) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Forty semicolon text lines: a non-empty file that is clearly not a database.
            f.write(QByteArray("BLZ;Merkmal;Name\r\n10000000;1;Bundesbank\r\n").repeated(40));
        } else if (datei == u"leer"_s) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (datei == u"geschuetzt"_s) {
            pfad = this->datei(true, u"CREATE TABLE T (A TEXT);"_s);
        }
        // Records whether the file existed, so that after the failure the check can tell "nothing
        // created" from "nothing changed".
        const bool vorhanden = QFile::exists(pfad);
        QByteArray vorher;
        if (vorhanden) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            vorher = f.readAll();
        }

        try {
            DBEngine::OpenDatabase(pfad, 0, false, connect);
            QFAIL("geöffnet, obwohl es scheitern sollte");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), nummer);
            QVERIFY(!f.Description().isEmpty());
            // The error text must not reveal the password in any letter case.
            QVERIFY2(!f.Description().contains(TestPasswort, Qt::CaseInsensitive), "Fehlertext nennt das Passwort");
        }
        // A failed open creates nothing and changes nothing.
        if (!vorhanden) {
            QVERIFY(!QFile::exists(pfad));
        } else {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == vorher);
        }
    }

    void passwortImConnect_data() {
        QTest::addColumn<QString>("connect");
        // The key is found in either letter case, after a prefix before the semicolon, with a
        // trailing semicolon, and when another entry follows it.
        QTest::newRow("klein ;pwd=") << u";pwd="_s + TestPasswort;
        QTest::newRow("groß ;PWD=") << u";PWD="_s + TestPasswort;
        QTest::newRow("mit Vorspann") << u"MS Access;PWD="_s + TestPasswort;
        QTest::newRow("mit abschließendem Semikolon") << u";pwd="_s + TestPasswort + u";"_s;
        QTest::newRow("mit weiterem Eintrag") << u";pwd="_s + TestPasswort + u";UID=;"_s;
    }
    void passwortImConnect() {
        QFETCH(QString, connect);
        const QString pfad = datei(true, u"CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('drin');"_s);
        std::unique_ptr<Database> db;
        // The open runs inside fehlerNr so a failure shows up as its number in the comparison, not
        // as an uncaught exception.
        const int nummer = fehlerNr([&] { db = DBEngine::OpenDatabase(pfad, 0, false, connect); });
        QCOMPARE(nummer, 0);
        QVERIFY(db && db->IsOpen());
        QCOMPARE(inhalt(*db, u"T"_s), QStringList{u"drin"_s});
    }

    // Both engines work side by side: each file is written by its own
    // library, the protected one really encrypted on disk.
    void beideBibliothekenInEinemProzess() {
        // The extra table Notiz gives both files a table to write into.
        const QString schema = KundenSchema + u"CREATE TABLE Notiz (Text TEXT);"_s;
        const QString klarPfad = datei(false, schema);
        const QString geheimPfad = datei(true, schema);
        {
            auto klar = oeffnen(false, klarPfad);
            auto geheim = oeffnen(true, geheimPfad);
            auto rsKlar = klar->OpenRecordset(u"Notiz"_s);
            auto rsGeheim = geheim->OpenRecordset(u"Notiz"_s);
            // Writes alternate between the two files, twenty each, showing that two open libraries
            // in one process do not disturb each other.
            for (int i = 0; i < 20; ++i) {
                rsKlar->AddNew();
                rsKlar->SetValue(u"Text"_s, u"Klartext-Marke %1"_s.arg(i));
                rsKlar->Update();
                rsGeheim->AddNew();
                rsGeheim->SetValue(u"Text"_s, u"Geheim-Marke %1"_s.arg(i));
                rsGeheim->Update();
            }
            rsKlar->Close();
            rsGeheim->Close();
            QCOMPARE(inhalt(*klar, u"Notiz"_s).size(), 20);
            QCOMPARE(inhalt(*geheim, u"Notiz"_s).size(), 20);
            QCOMPARE(inhalt(*geheim, u"Kunden"_s), KundenInhalt);

            // Each handle reports the library it runs on; they must differ.
            auto version = [](Database& db) {
                // qryVersion selects sqlite_version(). Each file reports the version of the
                // library that serves it.
                auto rs = db.QueryDefs(u"qryVersion"_s)->OpenRecordset(dbOpenSnapshot);
                return rs->Value(0).toString();
            };
            const QString vKlar = version(*klar);
            const QString vGeheim = version(*geheim);
            QVERIFY(!vKlar.isEmpty());
            QVERIFY(!vGeheim.isEmpty());
            QVERIFY2(vKlar != vGeheim, qPrintable(u"beide Dateien laufen über SQLite "_s + vKlar));
            // Both handles are closed inside the block, so the raw reads below see the finished
            // files.
            klar->Close();
            geheim->Close();
        }
        auto lesen = [](const QString& pfad) {
            QFile f(pfad);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray klarRoh = lesen(klarPfad);
        const QByteArray geheimRoh = lesen(geheimPfad);
        // The 16-byte file header, NUL included. The explicit length keeps the NUL in the array.
        const QByteArray kopf("SQLite format 3\0", 16);
        QVERIFY(klarRoh.startsWith(kopf));
        // The plain file shows its inserted text readably. The protected one must show neither its
        // header nor any of its text.
        QVERIFY(klarRoh.contains("Klartext-Marke 7"));
        QVERIFY(geheimRoh.size() > 0);
        QVERIFY(!geheimRoh.startsWith(kopf));
        QVERIFY(!geheimRoh.contains("Geheim-Marke"));
        QVERIFY(!geheimRoh.contains("Anna"));

        auto wieder = oeffnen(true, geheimPfad);
        QCOMPARE(inhalt(*wieder, u"Notiz"_s).value(7), u"Geheim-Marke 7"_s);
        // The handle returned by the lambda is discarded. Only the error number of opening the
        // protected file as plain matters.
        QCOMPARE(fehlerNr([&] { oeffnen(false, geheimPfad); }), nr::UnbekanntesFormat);
    }

    // ---- reading -------------------------------------------------------

    void durchlaufen_data() {
        backendSpalte();
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("zeilen");
        // Two backends, two recordset types and three row counts make twelve rows.
        for (bool g : {false, true})
            for (int typ : {dbOpenDynaset, dbOpenSnapshot})
                for (int n : {0, 1, 3})
                    QTest::addRow("%s %s, %d Zeilen", backendName(g), typ == dbOpenDynaset ? "Dynaset" : "Snapshot", n)
                        << g << typ << n;
    }
    void durchlaufen() {
        QFETCH(bool, geschuetzt);
        QFETCH(int, typ);
        QFETCH(int, zeilen);
        QString schema = u"CREATE TABLE T (A INTEGER);"_s;
        // For zeilen 3 this inserts 10, 20 and 30.
        for (int i = 1; i <= zeilen; ++i)
            schema += u"INSERT INTO T VALUES (%1);"_s.arg(i * 10);
        auto db = oeffnen(geschuetzt, datei(geschuetzt, schema));
        auto rs = db->OpenRecordset(u"T"_s, typ);

        // Before the walk only "fewer than one" against "at least one" is checked. The exact count
        // is compared after the last MoveNext.
        QCOMPARE(rs->RecordCount() < 1, zeilen == 0);
        QCOMPARE(rs->Eof(), zeilen == 0);
        QList<qlonglong> gelesen;
        while (!rs->Eof()) {
            gelesen << rs->Value(0).toLongLong();
            rs->MoveNext();
        }
        QList<qlonglong> erwartet;
        for (int i = 1; i <= zeilen; ++i)
            erwartet << i * 10;
        QCOMPARE(gelesen, erwartet);
        QCOMPARE(rs->RecordCount(), long(zeilen));
        // Past the end, both moving on and reading a value raise the same error.
        QCOMPARE(fehlerNr([&] { rs->MoveNext(); }), nr::KeinAktuellerDatensatz);
        QCOMPARE(fehlerNr([&] { rs->Value(0); }), nr::KeinAktuellerDatensatz);
    }

    void felder_data() {
        QTest::addColumn<bool>("geschuetzt");
        QTest::addColumn<QString>("quelle");
        QTest::addColumn<int>("typ");
        for (bool g : {false, true}) {
            QTest::addRow("%s Tabelle als Dynaset", backendName(g)) << g << u"Kunden"_s << dbOpenDynaset;
            QTest::addRow("%s Tabelle als Snapshot", backendName(g)) << g << u"Kunden"_s << dbOpenSnapshot;
            // typ 0 marks the query row. felder() uses it to open the recordset through QueryDefs
            // instead of OpenRecordset.
            QTest::addRow("%s Abfrage", backendName(g)) << g << u"qryNachName"_s << 0;
        }
    }
    void felder() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, quelle);
        QFETCH(int, typ);
        auto db = kunden(geschuetzt);
        std::unique_ptr<Recordset> rs;
        QStringList namen;
        if (typ) {
            rs = db->OpenRecordset(quelle, typ);
            namen = QStringList{u"ID"_s, u"Name"_s, u"Kundennr"_s, u"Jahre"_s, u"Umsatz"_s, u"Foto"_s, u"Notiz"_s};
        } else {
            auto q = db->QueryDefs(quelle);
            // K3 matches Clara's Kundennr, so the query yields one record.
            q->SetParameter(u"prmName"_s, u"K3"_s);
            rs = q->OpenRecordset(dbOpenSnapshot);
            namen = QStringList{u"ID"_s, u"Name"_s};
        }
        // Only the columns of the source, in their order; no hidden key column.
        QCOMPARE(rs->FieldCount(), int(namen.size()));
        QStringList gelesen;
        for (int i = 0; i < rs->FieldCount(); ++i)
            gelesen << rs->Fields(i).Name();
        QCOMPARE(gelesen, namen);

        // Field 1 is Name both in the table and in the query's two columns.
        const int name = 1;
        QCOMPARE(rs->Fields(u"Name"_s).Value(), rs->Fields(name).Value());
        // Field lookup by name ignores letter case, and Fields returns the name as declared.
        QCOMPARE(rs->Fields(u"nAME"_s).Name(), u"Name"_s);
        QCOMPARE(rs->Value(u"NAME"_s), rs->Value(name));
        QCOMPARE(fehlerNr([&] { rs->Fields(u"Vorname"_s); }), nr::ElementNichtGefunden);
        QCOMPARE(fehlerNr([&] { rs->Value(u"Vorname"_s); }), nr::ElementNichtGefunden);
        // The field count itself and -1 are both out of range. SQLite's implicit "rowid" is not
        // reachable by name either.
        QCOMPARE(fehlerNr([&] { rs->Fields(int(namen.size())); }), nr::ElementNichtGefunden);
        QCOMPARE(fehlerNr([&] { rs->Fields(-1); }), nr::ElementNichtGefunden);
        QCOMPARE(fehlerNr([&] { rs->Value(int(namen.size())); }), nr::ElementNichtGefunden);
        QCOMPARE(fehlerNr([&] { rs->Fields(u"rowid"_s); }), nr::ElementNichtGefunden);
    }

    void werteUndTypen_data() {
        backendSpalte();
        QTest::addColumn<QString>("spaltentyp");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("erwartet");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s INTEGER", b) << g << u"INTEGER"_s << u"42"_s << QVariant(qlonglong(42));
            QTest::addRow("%s INTEGER negativ", b) << g << u"INTEGER"_s << u"-7"_s << QVariant(qlonglong(-7));
            QTest::addRow("%s TEXT mit Umlauten", b) << g << u"TEXT"_s << u"'Grüße'"_s << QVariant(u"Grüße"_s);
            // An empty text must come back as an empty string, not as Null.
            QTest::addRow("%s leerer TEXT ist nicht Null", b) << g << u"TEXT"_s << u"''"_s << QVariant(u""_s);
            // Digits with leading zeros in a VARCHAR column stay text, zeros included.
            QTest::addRow("%s VARCHAR mit Ziffern", b)
                << g << u"VARCHAR(8)"_s << u"'00123456'"_s << QVariant(u"00123456"_s);
            QTest::addRow("%s REAL", b) << g << u"REAL"_s << u"2.5"_s << QVariant(2.5);
            QTest::addRow("%s BLOB", b) << g << u"BLOB"_s << u"x'00FF10'"_s << QVariant(QByteArray("\x00\xff\x10", 3));
            QTest::addRow("%s NULL in TEXT", b) << g << u"TEXT"_s << u"NULL"_s << QVariant();
            QTest::addRow("%s NULL in INTEGER", b) << g << u"INTEGER"_s << u"NULL"_s << QVariant();
        }
    }
    void werteUndTypen() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, spaltentyp);
        QFETCH(QString, literal);
        QFETCH(QVariant, erwartet);
        auto db =
            oeffnen(geschuetzt,
                    datei(geschuetzt, u"CREATE TABLE W (X %1); INSERT INTO W VALUES (%2);"_s.arg(spaltentyp, literal)));
        // Dynaset and snapshot must give the same value and type.
        for (int typ : {dbOpenDynaset, dbOpenSnapshot}) {
            auto rs = db->OpenRecordset(u"W"_s, typ);
            const QVariant v = rs->Fields(0).Value();
            QCOMPARE(IstNull(v), !erwartet.isValid());
            if (erwartet.isValid()) {
                QCOMPARE(v.typeId(), erwartet.typeId());
                QCOMPARE(v, erwartet);
                QCOMPARE(AlsText(v), AlsText(erwartet));
            } else {
                // Turning a Null into text raises an error instead of yielding an empty string.
                QCOMPARE(fehlerNr([&] { AlsText(v); }), fehler::UngueltigeNullVerwendung);
            }
        }
    }

    // ---- writing -------------------------------------------------------

    void schreiben() {
        QFETCH(bool, geschuetzt);
        QString pfad;
        auto db = kunden(geschuetzt, &pfad);
        auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenDynaset);
        // From Anna, the first record, to Bernd.
        rs->MoveNext(); // Bernd
        rs->Edit();
        // Text into the INTEGER column is already converted in the edit buffer, as the next
        // comparison shows.
        rs->SetValue(u"Jahre"_s, u"52"_s);
        rs->Fields(u"Notiz"_s).SetValue(u"geändert"_s);
        QCOMPARE(rs->Value(u"Jahre"_s), QVariant(qlonglong(52))); // the edit buffer
        rs->Update();
        // The current record shows what was saved.
        QCOMPARE(rs->Value(u"Jahre"_s), QVariant(qlonglong(52)));
        QCOMPARE(rs->Value(u"Name"_s), QVariant(u"Bernd"_s));

        rs->AddNew();
        rs->SetValue(u"ID"_s, 7);
        rs->SetValue(u"Name"_s, u"Dora"_s);
        // A decimal comma is accepted and saved as 1.5, as the expected row shows.
        rs->SetValue(u"Umsatz"_s, u"1,5"_s);
        // Two bytes, the second one NUL. The explicit length keeps it.
        rs->SetValue(u"Foto"_s, QByteArray("\x01\x00", 2));
        rs->SetValue(u"Notiz"_s, QVariant());
        rs->Update();
        // AddNew leaves the current record where it was.
        QCOMPARE(rs->Value(u"Name"_s), QVariant(u"Bernd"_s));

        // Saved at once: another connection sees both while this recordset is still open.
        const QStringList erwartet{KundenInhalt[0], u"2|Bernd|K2|52|NULL|NULL|geändert"_s, KundenInhalt[2],
                                   u"7|Dora|NULL|NULL|1.5|0x0100|NULL"_s};
        {
            // The second connection is opened while rs is still open and is closed again at the
            // end of the block.
            auto zweite = oeffnen(geschuetzt, pfad);
            QCOMPARE(inhalt(*zweite, u"Kunden"_s), erwartet);
        }
        // Because AddNew left the position on Bernd, the next record is Clara.
        rs->MoveNext();
        QCOMPARE(rs->Value(u"Name"_s), QVariant(u"Clara"_s));
        rs->Close();
        db->Close();
        QCOMPARE(inhalt(*oeffnen(geschuetzt, pfad), u"Kunden"_s), erwartet);
    }
    void schreiben_data() { nurBackends(); }

    void schreibenUndLesen_data() {
        backendSpalte();
        QTest::addColumn<QString>("spaltentyp");
        QTest::addColumn<QVariant>("geschrieben");
        QTest::addColumn<QVariant>("gelesen");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            // Numbers into text columns are saved as their digits. Text into numeric columns is
            // converted: surrounding blanks are dropped and a decimal comma is read as a point.
            QTest::addRow("%s Zahl in TEXT", b) << g << u"TEXT"_s << QVariant(5) << QVariant(u"5"_s);
            QTest::addRow("%s Zahl in VARCHAR(3)", b) << g << u"VARCHAR(3)"_s << QVariant(123) << QVariant(u"123"_s);
            QTest::addRow("%s Ziffern in INTEGER", b)
                << g << u"INTEGER"_s << QVariant(u"42"_s) << QVariant(qlonglong(42));
            QTest::addRow("%s Ziffern mit Leerzeichen in INTEGER", b)
                << g << u"INTEGER"_s << QVariant(u" 7 "_s) << QVariant(qlonglong(7));
            QTest::addRow("%s Text in REAL", b) << g << u"REAL"_s << QVariant(u"2.5"_s) << QVariant(2.5);
            QTest::addRow("%s Dezimalkomma in REAL", b) << g << u"REAL"_s << QVariant(u"2,5"_s) << QVariant(2.5);
            QTest::addRow("%s Null in TEXT", b) << g << u"TEXT"_s << QVariant() << QVariant();
            QTest::addRow("%s Null in INTEGER", b) << g << u"INTEGER"_s << QVariant() << QVariant();
            QTest::addRow("%s leerer Text in TEXT", b) << g << u"TEXT"_s << QVariant(u""_s) << QVariant(u""_s);
            // The text looks like SQL and must be saved verbatim, with the table still there.
            QTest::addRow("%s Zeichenfolge mit SQL", b)
                << g << u"TEXT"_s << QVariant(u"x'); DROP TABLE W; --"_s) << QVariant(u"x'); DROP TABLE W; --"_s);
        }
    }
    void schreibenUndLesen() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, spaltentyp);
        QFETCH(QVariant, geschrieben);
        QFETCH(QVariant, gelesen);
        const QString pfad = datei(geschuetzt, u"CREATE TABLE W (X %1);"_s.arg(spaltentyp));
        {
            auto db = oeffnen(geschuetzt, pfad);
            auto rs = db->OpenRecordset(u"W"_s);
            rs->AddNew();
            rs->SetValue(0, geschrieben);
            rs->Update();
        }
        auto db = oeffnen(geschuetzt, pfad);
        auto rs = db->OpenRecordset(u"W"_s, dbOpenSnapshot);
        QVERIFY(!rs->Eof());
        const QVariant v = rs->Value(0);
        QCOMPARE(IstNull(v), !gelesen.isValid());
        if (gelesen.isValid()) {
            QCOMPARE(v.typeId(), gelesen.typeId());
            QCOMPARE(v, gelesen);
        }
    }

    // Each failed write raises its number and leaves the table as it was.
    void schreibFehler_data() {
        backendSpalte();
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QVariantMap>("felder");
        QTest::addColumn<int>("nummer");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            const QString k = u"Kunden"_s;
            // Adds a row named after backend and case, writes its bool, and returns the row so
            // each case appends the rest.
            auto zeile = [&](const char* fall) -> QTestData& { return QTest::addRow("%s %s", b, fall) << g; };
            // Neither the bare Update nor setting a value without AddNew or Edit may save
            // anything; both cases expect the same number.
            zeile("Update ohne AddNew oder Edit")
                << k << dbOpenDynaset << QString() << QVariantMap() << nr::UpdateOhneEdit;
            zeile("Wert setzen ohne Edit")
                << k << dbOpenDynaset << QString() << QVariantMap{{u"Name"_s, u"X"_s}} << nr::UpdateOhneEdit;
            zeile("AddNew auf Snapshot") << k << dbOpenSnapshot << u"AddNew"_s << QVariantMap() << nr::NurLesen;
            zeile("Edit auf Snapshot") << k << dbOpenSnapshot << u"Edit"_s << QVariantMap() << nr::NurLesen;
            zeile("AddNew auf einer Sicht")
                << u"KundenSicht"_s << dbOpenDynaset << u"AddNew"_s << QVariantMap() << nr::NurLesen;
            // The table Leer has no rows, so Edit finds no current record.
            zeile("Edit ohne aktuellen Datensatz")
                << u"Leer"_s << dbOpenDynaset << u"Edit"_s << QVariantMap() << nr::KeinAktuellerDatensatz;
            zeile("Text in INTEGER") << k << dbOpenDynaset << u"Edit"_s << QVariantMap{{u"Jahre"_s, u"dreißig"_s}}
                                     << nr::Typumwandlung;
            zeile("leerer Text in INTEGER")
                << k << dbOpenDynaset << u"Edit"_s << QVariantMap{{u"Jahre"_s, u""_s}} << nr::Typumwandlung;
            zeile("Text in REAL") << k << dbOpenDynaset << u"AddNew"_s
                                  << QVariantMap{{u"Name"_s, u"Eva"_s}, {u"Umsatz"_s, u"viel"_s}} << nr::Typumwandlung;
            // "Maximilianus" has 12 characters and 12345678901 has 11 digits, both over the 10 of
            // VARCHAR(10).
            zeile("Text länger als VARCHAR(10)")
                << k << dbOpenDynaset << u"Edit"_s << QVariantMap{{u"Name"_s, u"Maximilianus"_s}} << nr::FeldZuKlein;
            zeile("Zahl länger als VARCHAR(10)") << k << dbOpenDynaset << u"Edit"_s
                                                 << QVariantMap{{u"Name"_s, qlonglong(12345678901)}} << nr::FeldZuKlein;
            zeile("doppelter Primärschlüssel")
                << k << dbOpenDynaset << u"AddNew"_s << QVariantMap{{u"ID"_s, 1}, {u"Name"_s, u"Doppelt"_s}}
                << nr::DoppelterSchluessel;
            // Edit applies to the first record, Anna with ID 1. Setting ID 3 collides with Clara.
            zeile("Edit auf vorhandenen Primärschlüssel")
                << k << dbOpenDynaset << u"Edit"_s << QVariantMap{{u"ID"_s, 3}} << nr::DoppelterSchluessel;
            // K2 is already Bernd's Kundennr.
            zeile("doppelter Wert in UNIQUE-Spalte")
                << k << dbOpenDynaset << u"AddNew"_s << QVariantMap{{u"Name"_s, u"Neu"_s}, {u"Kundennr"_s, u"K2"_s}}
                << nr::DoppelterSchluessel;
            zeile("Null in NOT NULL-Spalte")
                << k << dbOpenDynaset << u"Edit"_s << QVariantMap{{u"Name"_s, QVariant()}} << nr::FeldNichtNull;
        }
    }
    void schreibFehler() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, tabelle);
        QFETCH(int, typ);
        QFETCH(QString, modus);
        QFETCH(QVariantMap, felder);
        QFETCH(int, nummer);
        QString pfad;
        auto db = kunden(geschuetzt, &pfad);
        const QStringList vorher = inhalt(*db, tabelle);
        // Every step runs inside one fehlerNr, so the first one that raises gives the number. The
        // recordset is destroyed when the lambda ends.
        const int erhalten = fehlerNr([&] {
            auto rs = db->OpenRecordset(tabelle, typ);
            if (modus == u"AddNew"_s)
                rs->AddNew();
            else if (modus == u"Edit"_s)
                rs->Edit();
            for (auto it = felder.cbegin(); it != felder.cend(); ++it)
                rs->SetValue(it.key(), it.value());
            rs->Update();
        });
        QCOMPARE(erhalten, nummer);
        // The table is compared unchanged both through the same connection and through a newly
        // opened one.
        QCOMPARE(inhalt(*db, tabelle), vorher);
        QCOMPARE(inhalt(*oeffnen(geschuetzt, pfad), tabelle), vorher);
    }

    // Generated columns are fields like any other for reading, in the
    // table's order; writing one is refused with 3164 (typed save included)
    // and changes nothing. A virtual table's hidden column is no field.
    void berechneteSpalten() {
        const QString pfad = neuerPfad();
        {
            // Plain SQLite only: the schema uses generated columns and an fts5 virtual table.
            auto db = sqlite::anlegen(pfad);
            sqlite::schemaAusfuehren(*db, uR"(
CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, Land TEXT, BLZ TEXT,
                     Voll TEXT GENERATED ALWAYS AS (Land || BLZ) VIRTUAL,
                     Konto TEXT, Laenge INTEGER GENERATED ALWAYS AS (length(Konto)) STORED, IBAN TEXT);
INSERT INTO Kunden (Land, BLZ, Konto) VALUES ('DE', '37040044', '532013000');
CREATE VIRTUAL TABLE Suche USING fts5(Text);
INSERT INTO Suche VALUES ('Commerzbank');
)"_s);
            db->Close();
        }
        auto db = DBEngine::OpenDatabase(pfad);
        auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenDynaset);
        QStringList namen;
        for (int i = 0; i < rs->FieldCount(); ++i)
            namen << rs->FieldName(i);
        QCOMPARE(namen, (QStringList{u"Nr"_s, u"Land"_s, u"BLZ"_s, u"Voll"_s, u"Konto"_s, u"Laenge"_s, u"IBAN"_s}));
        // Voll is Land || BLZ, so "DE" + "37040044". Laenge is length('532013000'), 9.
        QCOMPARE(rs->Value(u"Voll"_s).toString(), u"DE37040044"_s);
        QCOMPARE(rs->Value(u"Laenge"_s).toLongLong(), 9LL);
        QVERIFY(rs->FeldBeschreibbar(rs->FieldIndex(u"IBAN"_s)));
        QVERIFY(!rs->FeldBeschreibbar(rs->FieldIndex(u"Voll"_s)));
        QVERIFY(!rs->FeldBeschreibbar(rs->FieldIndex(u"Laenge"_s)));
        // Read on a restricted recordset, as a run reads its source fields.
        rs->FelderBeschraenken({rs->FieldIndex(u"Voll"_s)});
        QCOMPARE(rs->Value(u"Voll"_s).toString(), u"DE37040044"_s);

        for (const QString& feld : {u"Voll"_s, u"Laenge"_s}) {
            // Starts at number 0, so an Update that raises nothing fails the comparison below with
            // 0.
            Fehler gefangen(0, QString());
            try {
                rs->Edit();
                rs->SetValue(feld, u"1"_s);
                rs->Update();
            } catch (const Fehler& f) {
                gefangen = f;
                // Clears the edit left open by the failed Update, so the next Edit starts fresh.
                rs->CancelUpdate();
            }
            QCOMPARE(gefangen.Number(), nr::FeldNichtAktualisierbar);
            QCOMPARE(gefangen.Description(),
                     u"Das Feld '%1' wird von der Datenbank berechnet und kann nicht beschrieben werden."_s.arg(feld));
            const QString text = u"X"_s;
            // Two assignments of "X": IBAN, which is writable, and the generated field. Whether
            // TexteSpeichern raises itself or declines and the general way raises, the number must
            // be the same.
            const Recordset::TextZuweisung z[] = {{rs->FieldIndex(u"IBAN"_s), &text}, {rs->FieldIndex(feld), &text}};
            QCOMPARE(fehlerNr([&] {
                         if (!rs->TexteSpeichern(z)) {
                             rs->Edit();
                             rs->SetValue(z[0].feld, text);
                             rs->SetValue(z[1].feld, text);
                             rs->Update();
                         }
                     }),
                     nr::FeldNichtAktualisierbar);
            // Drops any edit left open by the general way before the next field is tried.
            rs->CancelUpdate();
        }
        // IBAN is still NULL: a failed save keeps even the writable field of the same assignment
        // out of the table.
        QCOMPARE(inhalt(*db, u"Kunden"_s), QStringList{u"1|DE|37040044|DE37040044|532013000|9|NULL"_s});

        auto suche = db->OpenRecordset(u"Suche"_s, dbOpenSnapshot);
        // The fts5 table offers only its declared column as a field.
        QCOMPARE(suche->FieldCount(), 1);
        QCOMPARE(suche->FieldName(0), u"Text"_s);
    }

    // A write that SQLite refuses for a reason other than a read-only file
    // says what happened, under another number than 3027: the file deleted
    // while open, the folder read-only (no journal can be made there).
    void schreibgeschuetztGruende_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<int>("nummer");
        QTest::addColumn<QString>("text");
        QTest::newRow("file deleted while open")
            << u"geloescht"_s << nr::DateiNichtGefunden
            << u"Die Datenbankdatei wurde während des Laufs gelöscht oder verschoben."_s;
        QTest::newRow("read-only folder")
            << u"ordner"_s << nr::ZugriffVerweigert
            << u"Der Ordner der Datenbank ist schreibgeschützt; SQLite kann dort keine Journaldatei anlegen."_s;
        // The read-only file case compares with the engine's standard text for its number.
        QTest::newRow("read-only file") << u"datei"_s << nr::NurLesen << Beschreibung(nr::NurLesen);
    }
    void schreibgeschuetztGruende() {
        QFETCH(QString, fall);
        QFETCH(int, nummer);
        QFETCH(QString, text);
        // A folder per case, so the permission changes of one case never affect another.
        const QString ordner = m_dir.filePath(u"ro_"_s + fall);
        QVERIFY(QDir().mkpath(ordner));
        const QString pfad = ordner + u"/kunden.db"_s;
        QVERIFY(QFile::copy(datei(false, KundenSchema), pfad));
        // The file is readable and writable for everyone, so a child running as another user can
        // still open it. Only the folder is made read-only, and only in the "ordner" case.
        QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ReadGroup | QFile::WriteGroup);
        // Root may write anywhere: the writing side then runs as an ordinary
        // user in a child process, which reports number and text back.
        const bool alsNutzer = fall == u"ordner"_s && geteuid() == 0;
        if (fall == u"ordner"_s) {
            // Without write permission on the folder, SQLite cannot create its journal file there.
            QVERIFY(QFile::setPermissions(ordner, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
            // The child needs execute permission on the temporary directory to reach the file
            // inside it.
            if (alsNutzer && !QFileInfo(m_dir.path()).permission(QFile::ExeOther))
                QVERIFY(QFile::setPermissions(m_dir.path(), QFileInfo(m_dir.path()).permissions() | QFile::ExeOther));
        }
        auto schreiben = [&]() -> std::pair<int, QString> {
            try {
                // The third argument is true only in the "datei" case, the one expected to raise
                // NurLesen.
                auto db = DBEngine::OpenDatabase(pfad, 0, fall == u"datei"_s);
                auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenDynaset);
                // The file is removed after both the database and the recordset are open, and
                // before the edit is saved.
                if (fall == u"geloescht"_s)
                    QFile::remove(pfad);
                rs->Edit();
                rs->SetValue(u"Notiz"_s, u"neu"_s);
                rs->Update();
            } catch (const Fehler& f) {
                return {f.Number(), f.Description()};
            }
            return {0, QString()};
        };
        std::pair<int, QString> ergebnis;
        if (alsNutzer) {
            int rohr[2];
            // The pipe carries the child's error number and text back to the parent.
            QVERIFY(pipe(rohr) == 0);
            const pid_t kind = fork();
            if (kind == 0) {
                ::close(rohr[0]);
                int rc = 1;
                // setgid comes before setuid, because once the process has given up root it may no
                // longer change its group. The failure message calls uid and gid 65534 "nobody".
                if (setgid(65534) == 0 && setuid(65534) == 0) {
                    const auto e = schreiben();
                    // Number, a line break, then the text in UTF-8.
                    const QByteArray aus = QByteArray::number(e.first) + '\n' + e.second.toUtf8();
                    rc = ::write(rohr[1], aus.constData(), size_t(aus.size())) == aus.size() ? 0 : 1;
                }
                // _exit ends the child without running the parent's exit handlers or destructors.
                // Exit code 1 marks a failed drop or a short write.
                _exit(rc);
            }
            ::close(rohr[1]);
            QByteArray ein;
            char puffer[512];
            ssize_t n;
            // Reads until end of file, which comes once the child has exited.
            while ((n = ::read(rohr[0], puffer, sizeof puffer)) > 0)
                ein.append(puffer, n);
            ::close(rohr[0]);
            int status = 0;
            waitpid(kind, &status, 0);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "child could not drop to nobody");
            // Splits at the first line break only, so a text containing line breaks stays whole.
            const qsizetype zeile = ein.indexOf('\n');
            ergebnis = {ein.left(zeile).toInt(), QString::fromUtf8(ein.mid(zeile + 1))};
        } else {
            ergebnis = schreiben();
        }
        // Gives the folder back its write permission so the temporary directory can be removed.
        QFile::setPermissions(ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(ergebnis.first, nummer);
        QCOMPARE(ergebnis.second, text);
    }

    // Edit/Update must hit exactly the current row, whatever identifies it.
    void schluesselArten_data() {
        backendSpalte();
        QTest::addColumn<QString>("tabelle");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s rowid", b) << g << u"CREATE TABLE S (K TEXT, Wert TEXT)"_s;
            QTest::addRow("%s INTEGER PRIMARY KEY", b) << g << u"CREATE TABLE S (K INTEGER PRIMARY KEY, Wert TEXT)"_s;
            // A column named rowid hides SQLite's implicit rowid.
            QTest::addRow("%s Spalte namens rowid", b) << g << u"CREATE TABLE S (rowid TEXT, K TEXT, Wert TEXT)"_s;
            QTest::addRow("%s WITHOUT ROWID", b)
                << g << u"CREATE TABLE S (K TEXT PRIMARY KEY, Wert TEXT) WITHOUT ROWID"_s;
            // Lower case and a line break inside "without rowid".
            QTest::addRow("%s without rowid klein geschrieben", b)
                << g << u"CREATE TABLE S (K TEXT PRIMARY KEY, Wert TEXT) without\n  rowid"_s;
            QTest::addRow("%s WITHOUT ROWID mit Kommentar", b)
                << g << u"CREATE TABLE S (K TEXT PRIMARY KEY, Wert TEXT) WITHOUT ROWID -- Stammdaten\n"_s;
            // The composite key needs K2 to have a default, because the insert sets only K and
            // Wert.
            QTest::addRow("%s WITHOUT ROWID zusammengesetzter Schlüssel", b)
                << g << u"CREATE TABLE S (K TEXT, K2 TEXT DEFAULT 'x', Wert TEXT, PRIMARY KEY (K, K2)) WITHOUT ROWID"_s;
        }
        // STRICT tables exist only in the newer system SQLite.
        QTest::newRow("SQLite STRICT, WITHOUT ROWID")
            << false << u"CREATE TABLE S (K TEXT PRIMARY KEY, Wert TEXT) STRICT, WITHOUT ROWID"_s;
        QTest::newRow("SQLite WITHOUT ROWID, STRICT")
            << false << u"CREATE TABLE S (K TEXT PRIMARY KEY, Wert TEXT) WITHOUT ROWID, STRICT"_s;
        QTest::newRow("SQLite STRICT") << false << u"CREATE TABLE S (K TEXT, Wert TEXT) STRICT"_s;
    }
    void schluesselArten() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, tabelle);
        const QString pfad =
            datei(geschuetzt, tabelle + u";\nINSERT INTO S (K, Wert) VALUES ('1','alt'),('2','alt'),('3','alt');"_s);
        auto db = oeffnen(geschuetzt, pfad);
        auto paare = [&] {
            QStringList p;
            auto rs = db->OpenRecordset(u"S"_s, dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                p << AlsText(rs->Value(u"K"_s)) + u"="_s + AlsText(rs->Value(u"Wert"_s));
            // Sorted, so the table's own order, which differs between rowid and WITHOUT ROWID
            // tables, does not matter.
            p.sort();
            return p;
        };
        {
            auto rs = db->OpenRecordset(u"S"_s, dbOpenDynaset);
            // Walks to the record whose key is 2.
            while (!rs->Eof() && AlsText(rs->Value(u"K"_s)) != u"2"_s)
                rs->MoveNext();
            QVERIFY(!rs->Eof());
            rs->Edit();
            rs->SetValue(u"Wert"_s, u"neu"_s);
            rs->Update();
            // Checked while the dynaset is still open: the Update is already visible to a new
            // snapshot.
            QCOMPARE(paare(), (QStringList{u"1=alt"_s, u"2=neu"_s, u"3=alt"_s}));

            rs->AddNew();
            rs->SetValue(u"K"_s, u"4"_s);
            rs->SetValue(u"Wert"_s, u"dazu"_s);
            rs->Update();
        }
        // The added record 4 must be there, and only record 2 changed.
        QCOMPARE(paare(), (QStringList{u"1=alt"_s, u"2=neu"_s, u"3=alt"_s, u"4=dazu"_s}));
    }

    // Table and field names go into SQL only quoted: nothing in a name changes what the SQL does.
    void namenMitSonderzeichen_data() {
        backendSpalte();
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("anlegen");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s Leerzeichen", b)
                << g << u"Kunden Liste"_s << u"Vor Name"_s
                << u"CREATE TABLE \"Kunden Liste\" (Nr INTEGER PRIMARY KEY, \"Vor Name\" TEXT)"_s;
            QTest::addRow("%s doppelte Anführungszeichen", b)
                << g << u"K\"; DROP TABLE Opfer; --"_s << u"Feld \"1\""_s
                << u"CREATE TABLE \"K\"\"; DROP TABLE Opfer; --\" (Nr INTEGER PRIMARY KEY, \"Feld \"\"1\"\"\" TEXT)"_s;
            QTest::addRow("%s einfache Anführungszeichen", b)
                << g << u"O'Brien's"_s << u"it's"_s
                << u"CREATE TABLE \"O'Brien's\" (Nr INTEGER PRIMARY KEY, \"it's\" TEXT)"_s;
            QTest::addRow("%s Semikolon und Kommentar", b)
                << g << u"a; DELETE FROM Opfer; --"_s << u"x\"=\"x\" OR 1=1; --"_s
                << u"CREATE TABLE \"a; DELETE FROM Opfer; --\" (Nr INTEGER PRIMARY KEY, \"x\"\"=\"\"x\"\" OR 1=1; --\" TEXT)"_s;
            QTest::addRow("%s Klammern und Backticks", b)
                << g << u"[Konten]`"_s << u"`Betrag]"_s
                << u"CREATE TABLE \"[Konten]`\" (Nr INTEGER PRIMARY KEY, \"`Betrag]\" TEXT)"_s;
            QTest::addRow("%s Umlaute", b)
                << g << u"Überweisungen"_s << u"Empfänger"_s
                << u"CREATE TABLE \"Überweisungen\" (Nr INTEGER PRIMARY KEY, \"Empfänger\" TEXT)"_s;
        }
    }
    void namenMitSonderzeichen() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, tabelle);
        QFETCH(QString, feld);
        QFETCH(QString, anlegen);
        auto db = oeffnen(geschuetzt,
                          datei(geschuetzt, u"CREATE TABLE Opfer (A TEXT); INSERT INTO Opfer VALUES ('bleibt');"_s +
                                                anlegen + u";"_s));
        // TableDefs reports the name exactly as created.
        QVERIFY(db->TableDefs().contains(tabelle));
        {
            auto rs = db->OpenRecordset(tabelle, dbOpenDynaset);
            // Field 1 is the named field after Nr.
            QCOMPARE(rs->FieldName(1), feld);
            for (int nr : {1, 2}) {
                rs->AddNew();
                rs->SetValue(u"Nr"_s, nr);
                rs->Fields(feld).SetValue(nr == 1 ? u"eins"_s : u"zwei"_s);
                rs->Update();
            }
        }
        {
            // A fresh recordset stands on the first record (Nr 1), which the Edit changes.
            auto rs = db->OpenRecordset(tabelle, dbOpenDynaset);
            rs->Edit();
            rs->SetValue(feld, u"EINS"_s);
            rs->Update();
        }
        QCOMPARE(inhalt(*db, tabelle), (QStringList{u"1|EINS"_s, u"2|zwei"_s}));
        QCOMPARE(inhalt(*db, u"Opfer"_s), QStringList{u"bleibt"_s});
    }

    void tabellenListe() {
        QFETCH(bool, geschuetzt);
        auto db = kunden(geschuetzt);
        const QStringList namen = db->TableDefs();
        for (const QString& n : {u"Kunden"_s, u"KundenSicht"_s, u"Leer"_s, u"MSysAbfragen"_s})
            QVERIFY2(namen.contains(n), qPrintable(n));
        // Exactly four: the view counts as a table, and nothing else is listed.
        QCOMPARE(namen.size(), 4);
    }
    void tabellenListe_data() { nurBackends(); }

    // ---- not found -----------------------------------------------------

    void nichtGefunden_data() {
        backendSpalte();
        QTest::addColumn<QString>("was");
        QTest::addColumn<int>("nummer");
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s Tabelle fehlt", b) << g << u"Tabelle"_s << nr::TabelleNichtGefunden;
            QTest::addRow("%s Tabellenname mit angehängtem SQL", b)
                << g << u"Tabelle mit SQL"_s << nr::TabelleNichtGefunden;
            QTest::addRow("%s Abfrage fehlt", b) << g << u"Abfrage"_s << nr::ElementNichtGefunden;
            QTest::addRow("%s Datenbank ohne Abfragen", b) << g << u"keine Abfragen"_s << nr::ElementNichtGefunden;
            QTest::addRow("%s Parameter fehlt", b) << g << u"Parameter"_s << nr::ElementNichtGefunden;
        }
    }
    void nichtGefunden() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, was);
        QFETCH(int, nummer);
        auto db = kunden(geschuetzt);
        const int erhalten = fehlerNr([&] {
            if (was == u"Tabelle"_s) {
                db->OpenRecordset(u"Lieferanten"_s, dbOpenSnapshot);
            } else if (was == u"Tabelle mit SQL"_s) {
                // The appended SQL is taken as part of the table name, so no table is found. The
                // final count shows that Leer still exists.
                db->OpenRecordset(u"Kunden; DROP TABLE Leer"_s);
            } else if (was == u"Abfrage"_s) {
                db->QueryDefs(u"qryGibtEsNicht"_s);
            } else if (was == u"keine Abfragen"_s) {
                // A database without the MSysAbfragen table reports the query as not found.
                oeffnen(geschuetzt, datei(geschuetzt, u"CREATE TABLE T (A TEXT);"_s))->QueryDefs(u"qryNachName"_s);
            } else {
                db->QueryDefs(u"qryNachName"_s)->SetParameter(u"prmVorname"_s, u"Anna"_s);
            }
        });
        QCOMPARE(erhalten, nummer);
        // The table list is unchanged after every case.
        QCOMPARE(db->TableDefs().size(), 4);
    }

    // ---- saved queries -------------------------------------------------

    void abfragen() {
        QFETCH(bool, geschuetzt);
        auto db = kunden(geschuetzt);
        auto namen = [](Recordset& rs) {
            QStringList n;
            for (; !rs.Eof(); rs.MoveNext())
                n << rs.Value(u"Name"_s).toString();
            return n;
        };
        auto q = db->QueryDefs(u"QRYNACHNAME"_s); // name letter case ignored
        q->SetParameter(u"prmName"_s, u"Anna"_s);
        QCOMPARE(namen(*q->OpenRecordset(dbOpenSnapshot)), QStringList{u"Anna"_s});
        // The same parameter again, spelled otherwise: the new value counts, nothing of the last open stays.
        q->SetParameter(u"PRMNAME"_s, u"K3"_s);
        auto rs = q->OpenRecordset(dbOpenSnapshot);
        // K3 is Clara's Kundennr: one record with ID 3.
        QCOMPARE(rs->RecordCount(), 1L);
        QCOMPARE(rs->Value(u"ID"_s), QVariant(qlonglong(3)));
        QCOMPARE(fehlerNr([&] { rs->AddNew(); }), nr::NurLesen);
        QCOMPARE(fehlerNr([&] { rs->Edit(); }), nr::NurLesen);
        // Two open recordsets of one query do not disturb each other.
        q->SetParameter(u"prmName"_s, u"Bernd"_s);
        auto rs2 = q->OpenRecordset(dbOpenSnapshot);
        // Opening a second recordset with Bernd leaves the first one on Clara.
        QCOMPARE(rs->Value(u"Name"_s), QVariant(u"Clara"_s));
        QCOMPARE(rs2->Value(u"Name"_s), QVariant(u"Bernd"_s));
        rs->Close();
        rs2->Close();
        // A value is bound, never SQL.
        q->SetParameter(u"prmName"_s, u"x' OR '1'='1"_s);
        auto leer = q->OpenRecordset(dbOpenSnapshot);
        QVERIFY(leer->Eof());
        // No customer has that exact text as Name or Kundennr.
        QVERIFY(leer->RecordCount() < 1);
        // Text compared with an INTEGER column compares as a number.
        auto ab = db->QueryDefs(u"qryAb"_s);
        ab->SetParameter(u"prmAb"_s, u"30"_s);
        // Anna (30) and Clara (41) reach 30. Bernd's NULL does not, and the query orders by name.
        QCOMPARE(namen(*ab->OpenRecordset(dbOpenSnapshot)), (QStringList{u"Anna"_s, u"Clara"_s}));
    }
    void abfragen_data() { nurBackends(); }

    void ausfuehren() {
        QFETCH(bool, geschuetzt);
        QString pfad;
        auto db = kunden(geschuetzt, &pfad);
        // Stops at the second row (K9 twice): nothing of the statement stays.
        QCOMPARE(fehlerNr([&] { db->QueryDefs(u"qryDoppeln"_s)->Execute(dbFailOnError); }), nr::DoppelterSchluessel);
        QCOMPARE(inhalt(*db, u"Kunden"_s), KundenInhalt);

        // Deletes only Bernd, the one row with Jahre NULL.
        db->QueryDefs(u"qryOhneJahreLoeschen"_s)->Execute(dbFailOnError);
        const QStringList ohneBernd{KundenInhalt[0], KundenInhalt[2]};
        QCOMPARE(inhalt(*db, u"Kunden"_s), ohneBernd);
        db->Close();
        QCOMPARE(inhalt(*oeffnen(geschuetzt, pfad), u"Kunden"_s), ohneBernd);
    }
    void ausfuehren_data() { nurBackends(); }

    // ---- transactions --------------------------------------------------

    void transaktion_data() {
        backendSpalte();
        QTest::addColumn<QString>("ablauf");
        QTest::addColumn<QStringList>("danach");
        // The expected table after a kept transaction: the three rows plus Eva with ID 20.
        const QStringList mitEva = KundenInhalt + QStringList{u"20|Eva|NULL|NULL|NULL|NULL|NULL"_s};
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s commit behält", b) << g << u"commit"_s << mitEva;
            QTest::addRow("%s ohne commit verworfen", b) << g << u"ohne commit"_s << KundenInhalt;
            QTest::addRow("%s Fehler im Block verwirft alles", b) << g << u"fehler"_s << KundenInhalt;
            QTest::addRow("%s Rollback von Hand", b) << g << u"rollback"_s << KundenInhalt;
        }
    }
    void transaktion() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, ablauf);
        QFETCH(QStringList, danach);
        QString pfad;
        auto db = kunden(geschuetzt, &pfad);
        QVERIFY(!db->InTransaction());
        auto kunde = [&](int id, const QString& name) {
            auto rs = db->OpenRecordset(u"Kunden"_s);
            rs->AddNew();
            rs->SetValue(u"ID"_s, id);
            rs->SetValue(u"Name"_s, name);
            rs->Update();
        };
        const int nummer = fehlerNr([&] {
            // The rollback case uses BeginTrans and Rollback directly. The others rely on
            // Transaktion, which discards the work when it is destroyed without commit, as the
            // "ohne commit" row expects.
            if (ablauf == u"rollback"_s) {
                db->BeginTrans();
                kunde(20, u"Eva"_s);
                db->Rollback();
                return;
            }
            Transaktion t(*db);
            QVERIFY(db->InTransaction());
            kunde(20, u"Eva"_s);
            // ID 1 already exists, so this raises. Leaving the lambda destroys t and discards Eva
            // too.
            if (ablauf == u"fehler"_s)
                kunde(1, u"Doppelt"_s);
            if (ablauf == u"commit"_s)
                t.commit();
        });
        QCOMPARE(nummer, ablauf == u"fehler"_s ? nr::DoppelterSchluessel : 0);
        // No transaction may stay open after any of the cases.
        QVERIFY(!db->InTransaction());
        QCOMPARE(inhalt(*db, u"Kunden"_s), danach);
        db->Close();
        QCOMPARE(inhalt(*oeffnen(geschuetzt, pfad), u"Kunden"_s), danach);
    }

    // ---- error numbers -------------------------------------------------

    // The SQLSTATEs of failed ODBC calls and the engine numbers the program decides by.
    void sqlStates_data() {
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<int>("nummer");
        // The last rows check that surrounding blanks are ignored and that lower-case states map
        // like upper-case ones.
        const QList<QPair<const char*, int>> faelle{
            {"42P01", nr::TabelleNichtGefunden}, {"42S02", nr::TabelleNichtGefunden},
            {"23505", nr::DoppelterSchluessel},  {"23000", nr::DoppelterSchluessel},
            {"23502", nr::FeldNichtNull},        {"23503", nr::GueltigkeitsRegel},
            {"23514", nr::GueltigkeitsRegel},    {"22001", nr::FeldZuKlein},
            {"22P02", nr::Typumwandlung},        {"22018", nr::Typumwandlung},
            {"22003", nr::Typumwandlung},        {"22005", nr::Typumwandlung},
            {"22007", nr::Typumwandlung},        {"22008", nr::Typumwandlung},
            {"07006", nr::Typumwandlung},        {"40001", nr::DatensatzGesperrt},
            {"40P01", nr::DatensatzGesperrt},    {"55P03", nr::DatensatzGesperrt},
            {"25006", nr::NurLesen},             {"08001", nr::OdbcAufrufFehlgeschlagen},
            {"28P01", nr::OdbcAufrufFehlgeschlagen}, {"28000", nr::OdbcAufrufFehlgeschlagen},
            {"IM002", nr::OdbcAufrufFehlgeschlagen}, {"HY000", nr::OdbcAufrufFehlgeschlagen},
            {"22012", nr::OdbcAufrufFehlgeschlagen}, {" 23000 ", nr::DoppelterSchluessel},
            {"im002", nr::OdbcAufrufFehlgeschlagen}, {"42p01", nr::TabelleNichtGefunden}};
        for (const auto& [state, nummer] : faelle)
            QTest::newRow(state) << QString::fromLatin1(state) << nummer;
    }
    void sqlStates() {
        QFETCH(QString, sqlState);
        QFETCH(int, nummer);
        QCOMPARE(NummerAusSqlState(sqlState), nummer);
    }

    // The engine describes its common failures in German.
    void fehlertexteDeutsch() {
        for (int nummer : {nr::DateiInBenutzung, nr::DatensatzGesperrt, nr::DatenbankBeschaedigt, nr::UnbekanntesFormat,
                           nr::DateiNichtGefunden, nr::NurLesen, nr::DoppelterSchluessel, nr::FeldZuKlein,
                           nr::Typumwandlung, nr::TabelleNichtGefunden, nr::OdbcAufrufFehlgeschlagen})
            QVERIFY2(Beschreibung(nummer) != Beschreibung(nr::Allgemein), qPrintable(QString::number(nummer)));
        // SQLite code 5 with its English message yields a German text about another program.
        QVERIFY(BeschreibungAusSqlite(5 /* SQLITE_BUSY */, nr::DatensatzGesperrt, u"database is locked"_s)
                    .contains(u"von einem anderen Programm verwendet"_s));
        // For code 11 the English message must not leak into the text.
        QVERIFY(!BeschreibungAusSqlite(11 /* SQLITE_CORRUPT */, nr::DatenbankBeschaedigt,
                                       u"database disk image is malformed"_s)
                     .contains(u"malformed"_s));
    }

    // A closed database, and recordsets that outlive it, fail with 3420 instead of crashing.
    void geschlossen() {
        QFETCH(bool, geschuetzt);
        auto db = kunden(geschuetzt);
        auto rs = db->OpenRecordset(u"Kunden"_s);
        auto q = db->QueryDefs(u"qryNachName"_s);
        db->Close();
        QVERIFY(!db->IsOpen());
        QVERIFY(!db->InTransaction());
        // Objects made before Close fail as well: the query definition and the recordset.
        QCOMPARE(fehlerNr([&] { db->OpenRecordset(u"Kunden"_s); }), nr::ObjektUngueltig);
        QCOMPARE(fehlerNr([&] { db->QueryDefs(u"qryNachName"_s); }), nr::ObjektUngueltig);
        QCOMPARE(fehlerNr([&] { db->TableDefs(); }), nr::ObjektUngueltig);
        QCOMPARE(fehlerNr([&] { q->OpenRecordset(dbOpenSnapshot); }), nr::ObjektUngueltig);
        QCOMPARE(fehlerNr([&] { rs->MoveNext(); }), nr::ObjektUngueltig);
        QCOMPARE(fehlerNr([&] { rs->Edit(); }), nr::ObjektUngueltig);
        // Closing again raises nothing; this runs outside fehlerNr, so an exception would fail the
        // test.
        rs->Close();
        db->Close();
    }
    void geschlossen_data() { nurBackends(); }

    // ---- the byte path of a long run -------------------------------------

    // TextBytes reads what AlsText makes of Value, byte for byte, on a
    // recordset read in blocks (dynaset) and on a streamed one (snapshot),
    // also for bytes a QString would change.
    void textBytes_data() {
        backendSpalte();
        QTest::addColumn<QString>("spaltentyp");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QByteArray>("erwartet"); // what TextBytes gives; Null when empty and null
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s Text mit Umlauten", b) << g << u"TEXT"_s << u"'Grüße aus Köln'"_s
                                                     << QByteArray("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln");
            QTest::addRow("%s leerer Text", b) << g << u"TEXT"_s << u"''"_s << QByteArray("");
            QTest::addRow("%s Null", b) << g << u"TEXT"_s << u"NULL"_s << QByteArray();
            QTest::addRow("%s Ganzzahl", b) << g << u"INTEGER"_s << u"532013000"_s << QByteArray("532013000");
            // The subtraction yields the smallest 64-bit integer. Written as one literal, SQLite
            // would read 9223372036854775808 as a real, because it does not fit a signed 64-bit
            // integer.
            QTest::addRow("%s negative Ganzzahl", b)
                << g << u"INTEGER"_s << u"-9223372036854775807 - 1"_s << QByteArray("-9223372036854775808");
            // A real is printed without a zero fraction, negative zero as "0", and 1e20 as
            // "1e+20".
            QTest::addRow("%s Kommazahl ohne Nachkommastellen", b) << g << u"REAL"_s << u"12.0"_s << QByteArray("12");
            QTest::addRow("%s negative Null", b) << g << u"REAL"_s << u"-0.0"_s << QByteArray("0");
            QTest::addRow("%s Kommazahl mit Nachkommastellen", b)
                << g << u"REAL"_s << u"-3.25"_s << QByteArray("-3.25");
            QTest::addRow("%s große Kommazahl", b) << g << u"REAL"_s << u"1e20"_s << QByteArray("1e+20");
            QTest::addRow("%s Blob als UTF-8", b) << g << u"BLOB"_s << u"x'C3A4'"_s << QByteArray("\xc3\xa4");
            QTest::addRow("%s Blob mit Null-Byte", b) << g << u"BLOB"_s << u"x'410042'"_s << QByteArray("A\0B", 3);
            QTest::addRow("%s leerer Blob", b) << g << u"BLOB"_s << u"x''"_s << QByteArray("");
            // Bytes a QString changes: each malformed byte becomes U+FFFD, a
            // leading byte order mark is dropped, a character outside the
            // BMP stays.
            QTest::addRow("%s Blob kein UTF-8", b) << g << u"BLOB"_s << u"x'41FF'"_s << QByteArray("A\xef\xbf\xbd");
            QTest::addRow("%s Text kein UTF-8", b)
                << g << u"TEXT"_s << u"CAST(x'41C0AF' AS TEXT)"_s << QByteArray("A\xef\xbf\xbd\xef\xbf\xbd");
            QTest::addRow("%s Text mit Surrogat", b)
                << g << u"TEXT"_s << u"CAST(x'EDA080' AS TEXT)"_s << QByteArray("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
            QTest::addRow("%s Text mit Bytereihenfolgemarke", b)
                << g << u"TEXT"_s << u"CAST(x'EFBBBF4B' AS TEXT)"_s << QByteArray("K");
            QTest::addRow("%s Text mit Emoji", b)
                << g << u"TEXT"_s << u"CAST(x'F09F9880' AS TEXT)"_s << QByteArray("\xf0\x9f\x98\x80");
        }
    }
    void textBytes() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, spaltentyp);
        QFETCH(QString, literal);
        QFETCH(QByteArray, erwartet);
        auto db = oeffnen(geschuetzt, datei(geschuetzt, u"CREATE TABLE W (Nr INTEGER PRIMARY KEY, X %1);"
                                                        "INSERT INTO W (X) VALUES (%2);"_s.arg(spaltentyp, literal)));
        for (int typ : {dbOpenDynaset, dbOpenSnapshot}) {
            auto rs = db->OpenRecordset(u"W"_s, typ);
            bool istNull = false;
            const std::string_view t = rs->TextBytes(1, &istNull);
            // A Null comes back as empty bytes. Only istNull tells it apart from the empty text.
            QCOMPARE(QByteArray(t.data(), qsizetype(t.size())), erwartet.isNull() ? QByteArray("") : erwartet);
            QCOMPARE(istNull, erwartet.isNull());
            const QVariant v = rs->Value(1);
            if (!istNull)
                QCOMPARE(QByteArray(t.data(), qsizetype(t.size())), AlsText(v).toUtf8());
            else
                QVERIFY(IstNull(v));
            // Asked again, after Value: the same.
            const std::string_view wieder = rs->TextBytes(1, &istNull);
            QCOMPARE(QByteArray(wieder.data(), qsizetype(wieder.size())), QByteArray(t.data(), qsizetype(t.size())));
            QCOMPARE(istNull, erwartet.isNull());
            // The key too, a number.
            const std::string_view schluessel = rs->TextBytes(0, nullptr);
            QCOMPARE(QByteArray(schluessel.data(), qsizetype(schluessel.size())), QByteArray("1"));
        }
    }

    // Failures of TextBytes are those of Value.
    void textBytesFehler() {
        QFETCH(bool, geschuetzt);
        auto db = kunden(geschuetzt);
        auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenDynaset);
        // Index 7 equals the seven fields of Kunden, 0 to 6, so it is out of range.
        QCOMPARE(fehlerNr([&] { rs->TextBytes(7, nullptr); }), nr::ElementNichtGefunden);
        QCOMPARE(fehlerNr([&] { rs->TextBytes(-1, nullptr); }), nr::ElementNichtGefunden);
        // Three moves pass the three records.
        rs->MoveNext();
        rs->MoveNext();
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QCOMPARE(fehlerNr([&] { rs->TextBytes(1, nullptr); }), nr::KeinAktuellerDatensatz);
        rs->Close();
        // After Close, TextBytes raises instead of reading.
        QCOMPARE(fehlerNr([&] { rs->TextBytes(1, nullptr); }), nr::ObjektUngueltig);
    }
    void textBytesFehler_data() { nurBackends(); }

    // A run over more rows than one read block, saving each record as it
    // goes: every record is read once with the right bytes, saved once, and
    // shows its saved text until the next move. An open Edit shows its
    // buffer, as Value does.
    void textBytesUeberBlockgrenzen() {
        QFETCH(bool, geschuetzt);
        // Matches the limit 1300 in the schema's recursive query.
        const int n = 1300; // more than two blocks
        // Konto has no type. Every 7th value is NULL, every other 3rd a number i*1000, the rest
        // ten zero-padded digits. So i=21 is NULL, i=3 is 3000, and i=4 is "0000000004". Betrag is
        // i/4.0, for example 0.25 for i=1.
        const QString pfad = datei(geschuetzt, uR"(
CREATE TABLE K (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto, Betrag REAL, IBAN VARCHAR(34));
WITH RECURSIVE z(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM z WHERE i < 1300)
INSERT INTO K (BLZ, Konto, Betrag) SELECT 'Bänk ' || i, CASE WHEN i % 7 = 0 THEN NULL
    WHEN i % 3 = 0 THEN i * 1000 ELSE printf('%010d', i) END, i / 4.0 FROM z;
)"_s);
        auto db = oeffnen(geschuetzt, pfad);
        // The snapshot pass comes first, while IBAN is still NULL everywhere. The dynaset pass
        // then saves an IBAN in each record.
        for (int typ : {dbOpenSnapshot, dbOpenDynaset}) {
            // One transaction per pass, committed after the walk.
            Transaktion t(*db); // one commit, as a run's batch
            auto rs = db->OpenRecordset(u"K"_s, typ);
            // The dynaset is restricted to fields 1 to 3, yet field 4 is saved and read back
            // below.
            if (typ == dbOpenDynaset)
                rs->FelderBeschraenken({1, 2, 3});
            int i = 0;
            for (; !rs->Eof(); rs->MoveNext()) {
                ++i;
                auto bytes = [&](int feld, bool* istNull = nullptr) {
                    const std::string_view t = rs->TextBytes(feld, istNull);
                    return QByteArray(t.data(), qsizetype(t.size()));
                };
                QCOMPARE(bytes(1), u"Bänk %1"_s.arg(i).toUtf8());
                bool istNull = false;
                const QByteArray konto = bytes(2, &istNull);
                QCOMPARE(istNull, i % 7 == 0);
                QCOMPARE(konto, istNull ? QByteArray("")
                                        : (i % 3 == 0 ? QByteArray::number(i * 1000)
                                                      : QString::asprintf("%010d", i).toUtf8()));
                QCOMPARE(bytes(3), AlsText(rs->Value(3)).toUtf8());
                if (typ == dbOpenSnapshot) {
                    QCOMPARE(bytes(4, &istNull), QByteArray(""));
                    QVERIFY(istNull);
                    continue;
                }
                // "DE", the record number, then the UTF-8 bytes of ä, as the final check expects.
                const QByteArray iban = "DE" + QByteArray::number(i) + "\xc3\xa4";
                const Recordset::ByteZuweisung z[] = {{4, std::string_view(iban.constData(), size_t(iban.size()))}};
                QVERIFY(rs->BytesSpeichern(z));
                // Right after the save, the record shows the saved bytes without a move.
                QCOMPARE(bytes(4), iban);
                QCOMPARE(rs->Value(4), QVariant(QString::fromUtf8(iban)));
                QCOMPARE(bytes(1), u"Bänk %1"_s.arg(i).toUtf8());
                // Every 500th record: an open edit shows its buffer for field 1, while IBAN shows
                // the value just saved. CancelUpdate discards the buffer.
                if (i % 500 == 0) {
                    rs->Edit();
                    rs->SetValue(1, u"im Puffer"_s);
                    QCOMPARE(bytes(1), QByteArray("im Puffer"));
                    QCOMPARE(bytes(4), iban);
                    rs->CancelUpdate();
                }
            }
            QCOMPARE(i, n);
            QCOMPARE(rs->RecordCount(), long(n));
            rs->Close();
            t.commit();
        }
        // Read after both passes: every record holds its IBAN.
        auto pruefen = db->OpenRecordset(u"K"_s, dbOpenSnapshot);
        int i = 0;
        for (; !pruefen->Eof(); pruefen->MoveNext()) {
            ++i;
            QCOMPARE(pruefen->Value(u"IBAN"_s), QVariant(u"DE%1ä"_s.arg(i)));
        }
        QCOMPARE(i, n);
    }
    void textBytesUeberBlockgrenzen_data() { nurBackends(); }

    // BytesSpeichern takes a text exactly when TexteSpeichern takes it as a
    // QString, and the record shows the same afterwards; where it declines,
    // the general way (Edit, SetValue, Update) saves or fails as after a
    // declined TexteSpeichern. A column's maximum length counts characters
    // (UTF-16 units, as a QString does), not bytes.
    void bytesWieTexte_data() {
        backendSpalte();
        QTest::addColumn<QString>("spaltentyp");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QList<int>>("felder"); // 1 = X, 2 = Y (TEXT), 3 does not exist
        QTest::addColumn<bool>("genommen");
        QTest::addColumn<int>("fehler"); // of the general way after a decline
        const QList<int> x{1};
        const QByteArray gruesse("Gr\xc3\xbc\xc3\x9f" "e"); // 5 characters, 7 bytes
        for (bool g : {false, true}) {
            const char* b = backendName(g);
            QTest::addRow("%s passt nach Zeichen, nicht nach Bytes", b)
                << g << u"VARCHAR(5)"_s << gruesse << x << true << 0;
            QTest::addRow("%s ein Zeichen zu lang mit Umlauten", b)
                << g << u"VARCHAR(4)"_s << gruesse << x << false << int(nr::FeldZuKlein);
            QTest::addRow("%s ASCII genau passend", b) << g << u"VARCHAR(5)"_s << QByteArray("12345") << x << true << 0;
            QTest::addRow("%s ASCII ein Zeichen zu lang", b)
                << g << u"VARCHAR(5)"_s << QByteArray("123456") << x << false << int(nr::FeldZuKlein);
            QTest::addRow("%s Emoji zählt zwei", b)
                << g << u"CHAR(1)"_s << QByteArray("\xf0\x9f\x98\x80") << x << false << int(nr::FeldZuKlein);
            QTest::addRow("%s Emoji passt in zwei", b)
                << g << u"CHAR(2)"_s << QByteArray("\xf0\x9f\x98\x80") << x << true << 0;
            QTest::addRow("%s TEXT ohne Länge", b) << g << u"TEXT"_s << gruesse << x << true << 0;
            QTest::addRow("%s Spalte ohne Typ", b) << g << u""_s << gruesse << x << true << 0;
            QTest::addRow("%s BLOB-Spalte", b) << g << u"BLOB"_s << gruesse << x << true << 0;
            // Numeric columns are declined by the byte save. The general way then converts without
            // error.
            QTest::addRow("%s INTEGER wandelt um", b) << g << u"INTEGER"_s << QByteArray("42") << x << false << 0;
            QTest::addRow("%s INTEGER kann nicht umwandeln", b)
                << g << u"INTEGER"_s << QByteArray("zwÃ¶lf") << x << false << int(nr::Typumwandlung);
            QTest::addRow("%s REAL wandelt um", b) << g << u"REAL"_s << QByteArray("2,5") << x << false << 0;
            if (!g) // the engine of protected files predates generated columns
                QTest::addRow("%s berechnete Spalte", b)
                    << g << u"TEXT GENERATED ALWAYS AS ('fest') VIRTUAL"_s << QByteArray("a") << x << false
                    << int(nr::FeldNichtAktualisierbar);
            QTest::addRow("%s zwei Felder", b) << g << u"VARCHAR(5)"_s << gruesse << QList<int>{2, 1} << true << 0;
            // The same field twice is declined, and the general way then saves without error.
            QTest::addRow("%s ein Feld doppelt", b) << g << u"TEXT"_s << gruesse << QList<int>{1, 1} << false << 0;
            // Field 3 does not exist, and the case expects ElementNichtGefunden.
            QTest::addRow("%s Feld gibt es nicht", b)
                << g << u"TEXT"_s << gruesse << QList<int>{1, 3} << false << int(nr::ElementNichtGefunden);
            // An empty list is taken without saving anything.
            QTest::addRow("%s keine Felder", b) << g << u"TEXT"_s << gruesse << QList<int>{} << true << 0;
            QTest::addRow("%s leerer Text", b) << g << u"VARCHAR(1)"_s << QByteArray("") << x << true << 0;
            // What a QString makes of them is saved: U+FFFD for a malformed
            // byte, nothing for a leading byte order mark.
            QTest::addRow("%s kein UTF-8", b) << g << u"TEXT"_s << QByteArray("A\xff") << x << true << 0;
            QTest::addRow("%s abgeschnittene Folge", b)
                << g << u"VARCHAR(2)"_s << QByteArray("\xe2\x82") << x << true << 0;
            QTest::addRow("%s Bytereihenfolgemarke", b)
                << g << u"VARCHAR(1)"_s << QByteArray("\xef\xbb\xbfK") << x << true << 0;
        }
    }
    void bytesWieTexte() {
        QFETCH(bool, geschuetzt);
        QFETCH(QString, spaltentyp);
        QFETCH(QByteArray, utf8);
        QFETCH(QList<int>, felder);
        QFETCH(bool, genommen);
        QFETCH(int, fehler);
        const QString schema = u"CREATE TABLE W (Nr INTEGER PRIMARY KEY, X %1, Y TEXT);"
                               "INSERT INTO W (Nr) VALUES (1), (2);"_s.arg(spaltentyp);
        // The same save, once with QStrings and once with bytes, each on a
        // file of its own: what it returned, raised, saved and shows.
        struct Ausgang {
            bool genommen = false;
            int fehler = 0;
            QStringList aktuell, inhalt;
            QByteArrayList textBytes, alsText; // of each field after the save
        };
        auto speichern = [&](bool alsBytes) {
            // Each way gets its own copy of the file, so the byte save never sees the text save's
            // result.
            const QString pfad = datei(geschuetzt, schema);
            auto db = oeffnen(geschuetzt, pfad);
            auto rs = db->OpenRecordset(u"W"_s, dbOpenDynaset);
            // TextZuweisung keeps a pointer to this QString, so it must live until the save is
            // done.
            const QString text = QString::fromUtf8(utf8);
            std::vector<Recordset::TextZuweisung> texte;
            std::vector<Recordset::ByteZuweisung> bytes;
            for (int f : felder) {
                texte.push_back({f, &text});
                bytes.push_back({f, std::string_view(utf8.constData(), size_t(utf8.size()))});
            }
            Ausgang a;
            a.fehler = fehlerNr([&] {
                a.genommen = alsBytes ? rs->BytesSpeichern(bytes) : rs->TexteSpeichern(texte);
                if (!a.genommen) {
                    rs->Edit();
                    for (int f : felder)
                        rs->SetValue(f, text);
                    rs->Update();
                }
            });
            // Drops any edit left open by a failed general way before the values are read.
            rs->CancelUpdate();
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                a.aktuell << alsText(v) + u":"_s + QString::fromLatin1(v.typeName());
                const std::string_view t = rs->TextBytes(i, nullptr);
                a.textBytes << QByteArray(t.data(), qsizetype(t.size()));
                // Turning a Null into text raises, so a Null is recorded as empty bytes.
                a.alsText << (IstNull(v) ? QByteArray("") : AlsText(v).toUtf8());
            }
            rs->Close();
            db->Close();
            a.inhalt = inhalt(*oeffnen(geschuetzt, pfad), u"W"_s);
            return a;
        };
        const Ausgang texte = speichern(false);
        const Ausgang bytes = speichern(true);
        QCOMPARE(bytes.genommen, genommen);
        QCOMPARE(bytes.fehler, fehler);
        QCOMPARE(bytes.genommen, texte.genommen);
        QCOMPARE(bytes.fehler, texte.fehler);
        // The record must show the same values, types included, after either way.
        QCOMPARE(bytes.aktuell, texte.aktuell);
        QCOMPARE(bytes.inhalt, texte.inhalt);
        // Within each way, TextBytes must match the text of Value for every field.
        QCOMPARE(bytes.textBytes, bytes.alsText);
        QCOMPARE(texte.textBytes, texte.alsText);
    }

    // Where Edit would fail, BytesSpeichern does nothing and says so; a
    // record deleted under the recordset fails as Update does; a text
    // without memory (a null view) is an empty text, not a Null.
    void bytesSpeichernGrenzen() {
        QFETCH(bool, geschuetzt);
        QString pfad;
        auto db = kunden(geschuetzt, &pfad);
        // Field 6 is Notiz.
        const Recordset::ByteZuweisung notiz[] = {{6, "neu"}};
        {
            auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenSnapshot);
            // On a snapshot the byte save declines without raising, as Edit would fail there.
            QVERIFY(!rs->BytesSpeichern(notiz));
        }
        auto rs = db->OpenRecordset(u"Kunden"_s, dbOpenDynaset);
        rs->Edit();
        // With an edit already open, it declines as well.
        QVERIFY(!rs->BytesSpeichern(notiz));
        rs->CancelUpdate();
        // A default string_view has no memory and is saved as an empty text, not as Null. The
        // second connection confirms it on disk.
        const Recordset::ByteZuweisung ohne[] = {{6, std::string_view()}};
        QVERIFY(rs->BytesSpeichern(ohne));
        QCOMPARE(rs->Value(6), QVariant(QString()));
        {
            auto zweite = oeffnen(geschuetzt, pfad);
            auto pruefen = zweite->OpenRecordset(u"Kunden"_s, dbOpenSnapshot);
            QVERIFY(!IstNull(pruefen->Value(6)));
            QCOMPARE(pruefen->Value(6), QVariant(u""_s));
        }
        // Moves to Bernd, ID 2, which another connection then deletes under the open recordset.
        rs->MoveNext();
        {
            auto zweite = oeffnen(geschuetzt, pfad);
            const QString loeschen = u"DELETE FROM Kunden WHERE ID = 2"_s;
            if (geschuetzt)
                sqlcipher::schemaAusfuehren(*zweite, loeschen);
            else
                sqlite::schemaAusfuehren(*zweite, loeschen);
        }
        QCOMPARE(fehlerNr([&] { rs->BytesSpeichern(notiz); }), nr::DatensatzGeloescht);
        rs->MoveNext();
        rs->MoveNext();
        QVERIFY(rs->Eof());
        // At the end, and after Close, the byte save declines instead of raising, unlike TextBytes
        // after Close.
        QVERIFY(!rs->BytesSpeichern(notiz));
        rs->Close();
        QVERIFY(!rs->BytesSpeichern(notiz));
    }
    void bytesSpeichernGrenzen_data() { nurBackends(); }
};

QTEST_GUILESS_MAIN(TestDao)
#include "tst_dao.moc"
