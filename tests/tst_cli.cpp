// kontoflux-cli as a user calls it: the built tool with the built program database.
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "blzserver.h"
#include "csvlesen.h"
#include "kleinesdateisystem.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/settings/einstellungen.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
struct Aufruf {
    int rc = -1;
    QString aus, fehler;
};

// Runs one program to its end and returns its exit code and both output streams, decoded as UTF-8.
// By default it runs the built tool with the test's own environment. The write channel is closed
// even when there is no input, so a tool that reads standard input sees its end instead of
// waiting. Standard input is always a pipe here, never a terminal. The wait is bounded at 60
// seconds.
Aufruf starten(const QStringList& argumente, const QByteArray& eingabe = QByteArray(),
              const QString& programm = QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux-cli"),
              const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.start(programm, argumente);
    p.waitForStarted();
    if (!eingabe.isEmpty())
        p.write(eingabe);
    // Without this, the batch mode of `iban` and any question asked on standard input would wait
    // for more input until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return Aufruf{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
// A well-formed bank list: a header and two banks with CRLF line ends, and its non-ASCII bytes in
// Latin-1, which the byte-order-mark row re-encodes with fromLatin1. It is the good list for
// import, update and undo, and the base for the cut-off and shorter variants.
const QByteArray GuteListe = "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n"
                             "10000000;1;Bundesbank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
                             "37040044;1;Commerzbank;50447;K\xf6ln;Commerzbank K\xf6ln;24370;COBADEFFXXX\r\n";

// Writes a fixture file whole. If the file cannot be opened or fewer bytes are written, the whole
// test program stops with qFatal, so a test never runs against a half-written fixture.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size())
        qFatal("cannot write fixture %s", qPrintable(pfad));
}

// A program folder of its own: a copy of the tool beside a program database
// with two old rows, and a settings folder of its own. The built program's
// database stays untouched.
struct Programmordner {
    // The root of everything the folder owns: "programm" with the tool copy and its database,
    // "config" for settings, and the lists a test writes. All of it goes away with the object.
    QTemporaryDir tmp;
    QString ordner() const { return tmp.filePath(QStringLiteral("programm")); }
    QString programm() const { return ordner() + QStringLiteral("/kontoflux-cli"); }
    QString blzDatei() const { return ordner() + QStringLiteral("/BLZ.csv"); }
    // The settings file that setze and lesen open. It lies under the "config" folder that starten
    // passes to the tool as XDG_CONFIG_HOME, so the test and the tool run share this file.
    QString einstellungsdatei() const { return tmp.filePath(QStringLiteral("config/Kontoflux/einstellungen.ini")); }

    // Builds the folder and returns false as soon as a step fails. It creates programm/DB, copies
    // the built tool beside it, creates the program database with the standard password, and
    // imports a two-row list. After it succeeds, the BLZ table holds exactly AlteCodes, the state
    // that every failing import or update must leave unchanged.
    bool anlegen() {
        if (!QDir().mkpath(ordner() + QStringLiteral("/DB")) ||
            !QFile::copy(QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux-cli"), programm()))
            return false;
        // The return value is not checked here. A database that was not created makes the
        // DatenbankOeffnen call below fail, so anlegen still reports the failure.
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(ordner()), StandardDatenbankPasswort());
        const QString alt = tmp.filePath(QStringLiteral("alt.csv"));
        // Only three columns and two rows, giving the codes 11111111 and 22222222 listed in
        // AlteCodes.
        schreiben(alt, "BLZ;Merkmal;Bezeichnung\r\n11111111;1;Alte Bank\r\n22222222;1;Andere alte Bank\r\n");
        Programmdatenbank db;
        return db.DatenbankOeffnen(ProgrammDatenbankPfad(ordner()), StandardDatenbankPasswort()) &&
               BLZImportieren(db, alt, nullptr);
    }
    // Each call opens the settings file anew and writes one value. Call it before starten, so the
    // tool run reads the value.
    void setze(const einstellung::Schluessel& s, const QString& wert) {
        EinstellungsSpeicher(einstellungsdatei()).schreiben(s, wert);
    }
    // Opens the file anew after a run, so it sees what the tool wrote, such as LastUpdate.
    QString lesen(const einstellung::Schluessel& s) { return EinstellungsSpeicher(einstellungsdatei()).lesen(s); }
    // sprache: the locale of the run (LANG and LC_ALL); empty keeps the test's own.
    Aufruf starten(const QStringList& argumente, const QString& sprache = QString()) {
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        // Each run gets the folder's own settings, never those of the user who runs the tests.
        umgebung.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
        if (!sprache.isEmpty()) {
            // Both are set because LC_ALL takes precedence over LANG. A value left over from the
            // test's environment would otherwise decide the locale.
            umgebung.insert(QStringLiteral("LANG"), sprache);
            umgebung.insert(QStringLiteral("LC_ALL"), sprache);
        }
        // The global qualifier reaches the free function that this member hides, and runs the copy
        // in this folder rather than the built tool.
        return ::starten(argumente, QByteArray(), programm(), umgebung);
    }
    // The bank codes of the table, in order.
    QStringList codes() {
        Programmdatenbank db;
        QStringList alle;
        if (!db.DatenbankOeffnen(ProgrammDatenbankPfad(ordner()), StandardDatenbankPasswort()))
            return {QStringLiteral("<nicht geöffnet>")};
        auto rs = db.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            alle << rs->Value(0).toString();
        return alle;
    }
};
// The table's content right after anlegen. Tests expect it whenever an import or update must fail
// without touching the table.
const QStringList AlteCodes{QStringLiteral("11111111"), QStringLiteral("22222222")};
} // namespace

// Each slot starts the tool as a separate process and checks its exit code, output streams and the
// files it leaves. Customer databases are built fresh per case with kunden.
class TstCli : public QObject {
    Q_OBJECT

private:
    // Shared by all slots for the lifetime of the test object. It holds the customer databases and
    // CSV files.
    QTemporaryDir m_tmp;
    // Counts the files created so far, so each data row gets a new file name, for example
    // kunden1.db, then kunden2.db, and no row reuses an earlier row's changes.
    int m_nr = 0;

    // Creates an SQLite customer database and returns its path. The caller's text is appended to
    // the INSERT as its VALUES part, including the closing ';'. For example, "('37040044','1');"
    // gives one row with Nr 1. Nr is an INTEGER PRIMARY KEY, so rows are numbered from 1 in insert
    // order, which "WHERE Nr = 2" in runsAndUndo relies on. IBAN, BIC and Bankname start as NULL.
    QString kunden(const QString& werte) {
        const QString pfad = m_tmp.filePath(QStringLiteral("kunden%1.db").arg(++m_nr));
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(*db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto "
                                                          "TEXT, IBAN TEXT, BIC TEXT, Bankname TEXT);"
                                                          "INSERT INTO Kunden (BLZ, Konto) VALUES ") +
                                              werte);
        // The file is closed before the tool opens it in another process.
        db->Close();
        return pfad;
    }

    // The arguments of a test run over Kunden with the BLZ and Konto fields; callers append
    // options. The table name sits at index 4, which convertMissingTable overwrites.
    static QStringList konvertieren(const QString& pfad) {
        return {QStringLiteral("konvertieren"), QStringLiteral("--quelle"), pfad, QStringLiteral("--tabelle"),
                QStringLiteral("Kunden"), QStringLiteral("--blz-feld"), QStringLiteral("BLZ"),
                QStringLiteral("--konto-feld"), QStringLiteral("Konto")};
    }

private Q_SLOTS:
    // The usage text goes to standard output with exit 0. An unknown command or an unknown option
    // gives exit 2.
    void help() {
        const Aufruf a = starten({QStringLiteral("--help")});
        QCOMPARE(a.rc, 0);
        QVERIFY(a.aus.contains(QStringLiteral("Aufruf: kontoflux-cli BEFEHL")));
        QVERIFY(a.aus.contains(QStringLiteral("konvertieren")));
        QCOMPARE(starten({QStringLiteral("gibtsnicht")}).rc, 2);
        QCOMPARE(starten({QStringLiteral("konvertieren"), QStringLiteral("--unbekannt")}).rc, 2);
    }

    // Checks both modes. With arguments, one IBAN is printed, or the error goes to standard error
    // with exit 1. Without arguments, each input line "BLZ;Konto" gives exactly one output line,
    // errors included, and one failing line makes the exit code 1. For example, "1;1" is padded to
    // the bank code 00000001 and the account 0000000001, giving DE44000000010000000001, and ";"
    // gives all zeros. The first line's CRLF is accepted.
    void iban() {
        const Aufruf a = starten({QStringLiteral("iban"), QStringLiteral("37040044"), QStringLiteral("532013000")});
        QCOMPARE(a.rc, 0);
        QCOMPARE(a.aus, QStringLiteral("DE89370400440532013000\n"));
        const Aufruf f = starten({QStringLiteral("iban"), QStringLiteral("370400440"), QStringLiteral("1")});
        QCOMPARE(f.rc, 1);
        QVERIFY(f.fehler.startsWith(QStringLiteral("Fehler 5")));
        const Aufruf s = starten({QStringLiteral("iban")}, "37040044;532013000\r\n1;1\n370400440;1\n3704 44;1\n;\nkein Trenner\n");
        QCOMPARE(s.rc, 1);
        QCOMPARE(s.aus, QStringLiteral("DE89370400440532013000\nDE44000000010000000001\nFehler 5\nFehler 13\n"
                                       "DE36000000000000000000\nFehler 5\n"));
    }

    // Reads name and BIC from the built program's database. An unknown code gives "Nicht
    // ermittelbar" in both fields; only the output is checked for it.
    void bank() {
        const Aufruf a = starten({QStringLiteral("bank"), QStringLiteral("37040044")});
        QCOMPARE(a.rc, 0);
        QCOMPARE(a.aus, QStringLiteral("Commerzbank;COBADEFFXXX\n"));
        QCOMPARE(starten({QStringLiteral("bank"), QStringLiteral("99999999")}).aus,
                 QStringLiteral("Nicht ermittelbar;Nicht ermittelbar\n"));
    }

    // `tabellen` lists the table names on standard output and their count on standard error, and
    // `felder` lists the columns in schema order. A source file that does not exist gives exit 2.
    void listings() {
        const QString pfad = kunden(QStringLiteral("('37040044','1');"));
        const Aufruf t = starten({QStringLiteral("tabellen"), QStringLiteral("--quelle"), pfad});
        QCOMPARE(t.rc, 0);
        QCOMPARE(t.aus, QStringLiteral("Kunden\n"));
        QVERIFY(t.fehler.contains(QStringLiteral("Anzahl der Tabellen: 1")));
        const Aufruf f = starten({QStringLiteral("felder"), QStringLiteral("--quelle"), pfad, QStringLiteral("--tabelle"),
                                  QStringLiteral("Kunden")});
        QCOMPARE(f.aus, QStringLiteral("Nr\nBLZ\nKonto\nIBAN\nBIC\nBankname\n"));
        const Aufruf fehlt = starten({QStringLiteral("tabellen"), QStringLiteral("--quelle"), m_tmp.filePath(QStringLiteral("x"))});
        QCOMPARE(fehlt.rc, 2);
    }

    // Without --schreiben, the run only reports. Each record becomes
    // "BLZ;Konto;Bankname;BIC;IBAN;Hinweis", followed by one closing line, so two records give
    // three lines. With --iban-feld and --schreiben, the IBAN is written back. Only the first
    // record is read back, since a fresh snapshot stands on the first row.
    void convertTestAndWrite() {
        const QString pfad = kunden(QStringLiteral("('37040044','532013000'),('38050000','12345');"));
        const Aufruf t = starten(konvertieren(pfad));
        QCOMPARE(t.rc, 0);
        const QStringList zeilen = t.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(zeilen.size(), 3);
        // The trailing ';' is the empty hint column of a record without a hint.
        QCOMPARE(zeilen[0], QStringLiteral("37040044;532013000;Commerzbank;COBADEFFXXX;DE89370400440532013000;"));
        QVERIFY(zeilen[1].startsWith(QStringLiteral("38050000;12345;Sparkasse")));
        QCOMPARE(zeilen[2], QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!"));

        const Aufruf w = starten(konvertieren(pfad) << QStringLiteral("--iban-feld") << QStringLiteral("IBAN")
                                                    << QStringLiteral("--schreiben"));
        QCOMPARE(w.rc, 0);
        QVERIFY(w.aus.endsWith(QStringLiteral("Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!\n"
                                              "Es wurden 2 Datensätze geschrieben!\n")));
        // Opened only after the tool has exited, so it reads what the tool committed.
        auto db = dao::DBEngine::OpenDatabase(pfad);
        auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenSnapshot);
        QCOMPARE(rs->Value(QStringLiteral("IBAN")).toString(), QStringLiteral("DE89370400440532013000"));
        QVERIFY(dao::IstNull(rs->Value(QStringLiteral("BIC")))); // not named, not written
    }

    // The hints as sixth column, their count on standard error, and the
    // same rows in the CSV file (without the red mark's "(!)"). A field
    // holding the separator is quoted on standard output as in the file.
    void convertHintsAndCsv() {
        // Four records: one without a hint, one with two hints, one with an unknown bank code, and
        // one with a letter in the account. Three rows carry a hint, but the counts per kind add
        // up to 4, because the second row has two hints joined by "; ", which also makes that cell
        // quoted.
        const QString pfad = kunden(QStringLiteral("('37040044','532013000'),('38050000','1234567'),('99999999','1'),"
                                                   "('37040044','12A');"));
        const QString csv = m_tmp.filePath(QStringLiteral("ergebnis.csv"));
        const Aufruf a = starten(konvertieren(pfad) << QStringLiteral("--csv") << csv);
        QCOMPARE(a.rc, 0);
        const QStringList zeilen = a.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList erwartet{
            QStringLiteral("37040044;532013000;Commerzbank;COBADEFFXXX;DE89370400440532013000;"),
            QStringLiteral("38050000;1234567;Sparkasse Bonn -alt-;COLSDE33BON;DE44380500000001234567;\"Prüfziffer der "
                           "Kontonummer falsch; Bankleitzahl wird gelöscht, Nachfolger: 37050198\""),
            QStringLiteral("99999999;1;Nicht ermittelbar;Nicht ermittelbar;DE93999999990000000001;Bankleitzahl unbekannt"),
            QStringLiteral("37040044;12A;Commerzbank;COBADEFFXXX;DE8437040044000000012A;Kontonummer enthält Buchstaben")};
        // Only the first four lines are result rows. The report lines follow them.
        QCOMPARE(zeilen.mid(0, 4), erwartet);
        QVERIFY2(a.fehler.contains(QStringLiteral("Zeilen mit Hinweis: 3 (Prüfziffer falsch: 1, BLZ wird gelöscht: 1, "
                                                  "BLZ unbekannt: 1, Buchstaben im Konto: 1)")),
                 qPrintable(a.fehler));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray roh = f.readAll();
        // The file starts with the UTF-8 byte order mark and then uses CRLF line ends, unlike
        // standard output. It holds a header line and the same rows as standard output.
        QVERIFY(roh.startsWith("\xEF\xBB\xBF"));
        roh.remove(0, 3);
        QCOMPARE(QString::fromUtf8(roh), QStringLiteral("BLZ;Konto;Bankname;BIC;IBAN;Hinweis\r\n") +
                                            erwartet.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // Result rows whose cells hold ';', '"' or a line break read back into
    // the cells of the table, as the CSV file of the same run does.
    void convertRowsReadBack() {
        // Each account holds a CSV special character: a separator, a quote, a line break, or a
        // quote pair followed by a separator. The last account is valid.
        const QStringList konten{QStringLiteral("1;2"), QStringLiteral("3\"4"), QStringLiteral("5\n6"),
                                 QStringLiteral("\"\";"), QStringLiteral("532013000")};
        // The SQL builds the line break with char(10). Inside the SQL literals, '"' needs no
        // escaping.
        const QString pfad = kunden(QStringLiteral("('37040044','1;2'),('37040044','3\"4'),('37040044','5'||char(10)||'6'),"
                                                   "('37040044','\"\";'),('37040044','532013000');"));
        const QString csv = m_tmp.filePath(QStringLiteral("zurueck.csv"));
        // With "weiter", a failing record does not stop the run, so all five rows appear.
        const Aufruf a = starten(konvertieren(pfad) << QStringLiteral("--bei-fehler") << QStringLiteral("weiter")
                                                    << QStringLiteral("--csv") << csv);
        // Exit 1 is allowed, because the special-character accounts may fail as records. Exit 2
        // would mean the command itself failed.
        QVERIFY2(a.rc != 2, qPrintable(a.fehler));
        QList<QStringList> zeilen = csvZerlegen(a.aus, true);
        // The report follows the rows.
        QVERIFY(zeilen.size() > konten.size());
        zeilen = zeilen.mid(0, konten.size());
        // After parsing, each row must have exactly six cells and give back the original account
        // text. A wrong quote would split a row or join rows, and change the count.
        for (int i = 0; i < konten.size(); ++i) {
            QCOMPARE(zeilen[i].size(), 6);
            QCOMPARE(zeilen[i][0], QStringLiteral("37040044"));
            QCOMPARE(zeilen[i][1], konten[i]);
            QCOMPARE(zeilen[i][2], QStringLiteral("Commerzbank"));
        }
        QCOMPARE(zeilen[4][4], QStringLiteral("DE89370400440532013000"));
        // mid(1) drops the file's header, so standard output and the file must give the same
        // cells.
        QCOMPARE(csvLesen(csv).mid(1), zeilen);
    }

    // The CSV file is written whole or not at all: a full disk or a device
    // fails the command (exit 2) with the reason and leaves an earlier file
    // of that name as it was; a device is refused before the run and stays
    // a device; a link is written through and stays a link.
    void convertCsvTargets_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("full disk") << QStringLiteral("voll");
        QTest::newRow("device that takes no byte") << QStringLiteral("geraet");
        QTest::newRow("link to an earlier export") << QStringLiteral("link");
    }
    // Prepares one of three targets, each meant to hold an earlier export, and runs with --csv.
    // The link case must succeed. The full disk and device cases must end with exit 2 and leave
    // the target as it was.
    void convertCsvTargets() {
        QFETCH(QString, fall);
        const QString pfad = kunden(QStringLiteral("('37040044','532013000'),('38050000','1234567');"));
        const QByteArray frueher = "BLZ;Konto\r\n1;2\r\n";
        const QString ordner = m_tmp.filePath(QStringLiteral("csv_") + fall);
        // Built only in the "voll" case and torn down at the end of the function.
        std::optional<KleinesDateisystem> platte;
        QString ziel;
        if (fall == QLatin1String("voll")) {
            // A small file system mounted at the case's folder. If it cannot be set up here, the
            // case is skipped with its reason rather than failed.
            platte.emplace(ordner, 256);
            if (!platte->bereit())
                QSKIP(qPrintable(platte->grund()));
            ziel = platte->pfad(QStringLiteral("ergebnis.csv"));
            schreiben(ziel, frueher);
            // The earlier file is written before the disk is filled, so it fits, and the run then
            // finds no room.
            QVERIFY(platte->fuellen());
        } else if (fall == QLatin1String("geraet")) {
            ziel = VollesGeraet(m_tmp.path());
        } else {
            QVERIFY(QDir().mkpath(ordner + QStringLiteral("/echt")));
            schreiben(ordner + QStringLiteral("/echt/ergebnis.csv"), frueher);
            ziel = ordner + QStringLiteral("/link.csv");
            // The relative target resolves against the link's own folder, so link.csv points at
            // echt/ergebnis.csv.
            QVERIFY(QFile::link(QStringLiteral("echt/ergebnis.csv"), ziel));
        }
        const Aufruf a = starten(konvertieren(pfad) << QStringLiteral("--csv") << ziel);
        if (fall == QLatin1String("link")) {
            QCOMPARE(a.rc, 0);
            QVERIFY(QFileInfo(ziel).isSymLink());
            const QList<QStringList> gelesen = csvLesen(ordner + QStringLiteral("/echt/ergebnis.csv"));
            // Three rows: the header and the two records, replacing the earlier two-line file
            // behind the link.
            QCOMPARE(gelesen.size(), 3);
            QCOMPARE(gelesen[1][4], QStringLiteral("DE89370400440532013000"));
            return;
        }
        QCOMPARE(a.rc, 2);
        if (fall == QLatin1String("voll")) {
            QVERIFY2(a.fehler.contains(QStringLiteral("Die CSV-Datei %1 konnte nicht geschrieben werden: Der Datenträger "
                                                      "ist voll").arg(ziel)),
                     qPrintable(a.fehler));
            QVERIFY2(a.fehler.contains(QStringLiteral("Die vorhandene Datei wurde nicht verändert.")), qPrintable(a.fehler));
            QFile alt(ziel);
            QVERIFY(alt.open(QIODevice::ReadOnly));
            QCOMPARE(alt.readAll(), frueher);
            // Exactly the filler and the earlier file remain, hidden files included, so the failed
            // write left no partial or temporary file beside it.
            QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral(".fueller"), QStringLiteral("ergebnis.csv")}));
        } else {
            QVERIFY2(a.fehler.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(a.fehler));
            QVERIFY(a.aus.isEmpty()); // refused before the run
            QVERIFY(IstGeraet(ziel));
        }
    }

    // A CSV file that cannot be created stops the run before it writes anything.
    void convertCsvNotCreatable() {
        // The folder "fehlt" is never created, so the CSV file cannot be opened. Even with
        // --schreiben, the IBAN stays NULL and standard output stays empty, because the run must
        // stop before its first record.
        const QString pfad = kunden(QStringLiteral("('37040044','532013000');"));
        const Aufruf a = starten(konvertieren(pfad) << QStringLiteral("--iban-feld") << QStringLiteral("IBAN")
                                                    << QStringLiteral("--schreiben") << QStringLiteral("--csv")
                                                    << m_tmp.filePath(QStringLiteral("fehlt/ergebnis.csv")));
        QCOMPARE(a.rc, 2);
        QVERIFY2(a.fehler.contains(QStringLiteral("Die CSV-Datei")), qPrintable(a.fehler));
        QVERIFY(a.aus.isEmpty());
        auto db = dao::DBEngine::OpenDatabase(pfad);
        auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenSnapshot);
        QVERIFY(dao::IstNull(rs->Value(QStringLiteral("IBAN"))));
    }

    // A record of which a step failed makes the run fail, also when every
    // question was answered with "weiter"; the question and the engine's
    // number and description are always on standard error.
    void convertExitCodes_data() {
        QTest::addColumn<QString>("werte");
        QTest::addColumn<QString>("beiFehler");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("fehler"); // expected on standard error
        QTest::addColumn<QString>("zeile");  // expected as the last result row
        // An empty account makes the record fail without an engine error. The empty expected text
        // matches any standard error, so neither the message nor a row is checked, only exit 1.
        QTest::newRow("record not processed") << QStringLiteral("('37040044',''),('37040044','1');") << QString() << 1
                                              << QString() << QString();
        // Answering "abbrechen" gives exit 2. The row is still printed, with "(!)" after the
        // account and an empty hint.
        QTest::newRow("error question answered abbrechen")
            << QStringLiteral("('370400440','1');") << QStringLiteral("abbrechen") << 2 << QStringLiteral("Fehler 5: ")
            << QStringLiteral("370400440;1 (!);Nicht ermittelbar;Nicht ermittelbar;;");
        // Answering "weiter" gives exit 1. The failure and the unknown bank code are joined into
        // one hint, which is quoted because it contains "; ".
        QTest::newRow("error question answered weiter")
            << QStringLiteral("('370400440','1');") << QStringLiteral("weiter") << 1 << QStringLiteral("Fehler 5: ")
            << QStringLiteral("370400440;1;Nicht ermittelbar;Nicht ermittelbar;;\"IBAN nicht gebildet: Ungültiger "
                              "Prozeduraufruf oder ungültiges Argument; Bankleitzahl unbekannt\"");
        // The account with blanks raises the question. The second record is still processed and
        // appears as a normal row.
        QTest::newRow("account with blanks, weiter")
            << QStringLiteral("('37040044','532 013 000'),('37040044','532013000');") << QStringLiteral("weiter") << 1
            << QStringLiteral("Fehler 5: ")
            << QStringLiteral("37040044;532013000;Commerzbank;COBADEFFXXX;DE89370400440532013000;");
        // No --bei-fehler is given and standard input is a pipe, so there is no one to ask, and
        // the run aborts with exit 2.
        QTest::newRow("no terminal to ask: abort") << QStringLiteral("('370400440','1');") << QString() << 2
                                                   << QStringLiteral("Fehler 5: ") << QString();
    }
    void convertExitCodes() {
        QFETCH(QString, werte);
        QFETCH(QString, beiFehler);
        QFETCH(int, rc);
        QFETCH(QString, fehler);
        QFETCH(QString, zeile);
        QStringList args = konvertieren(kunden(werte));
        if (!beiFehler.isEmpty())
            args << QStringLiteral("--bei-fehler") << beiFehler;
        const Aufruf a = starten(args);
        QCOMPARE(a.rc, rc);
        QVERIFY2(a.fehler.contains(fehler), qPrintable(a.fehler));
        // Whenever an engine error is expected, the question text must appear on standard error
        // too.
        if (!fehler.isEmpty())
            QVERIFY2(a.fehler.contains(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.")),
                     qPrintable(a.fehler));
        // Only the "weiter" rows reach the closing list. In both, the failing record is the first
        // one, so the list names Datensatz 1.
        if (rc == 1 && !beiFehler.isEmpty())
            QVERIFY2(a.aus.contains(QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\nDatensatz 1\n")),
                     qPrintable(a.aus));
        // Checked as any line, not the last, since the report lines follow the rows.
        if (!zeile.isEmpty()) {
            const QStringList zeilen = a.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(zeilen.contains(zeile), qPrintable(a.aus));
        }
    }

    // A file that cannot be opened: the message and the engine's number and
    // German description on standard error, for the listing and the run alike.
    void unusableFiles_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("missing") << QStringLiteral("fehlt") << QStringLiteral("Fehler 3024: ");
        QTest::newRow("empty") << QStringLiteral("leer") << QStringLiteral("Fehler 3343: Nicht erkennbares Datenbankformat");
        QTest::newRow("damaged") << QStringLiteral("beschaedigt")
                                 << QStringLiteral("Fehler 3049: Die Datenbank ist beschädigt.");
        QTest::newRow("locked") << QStringLiteral("gesperrt")
                                << QStringLiteral("Fehler 3045: Die Datenbank wird von einem anderen Programm verwendet");
    }
    // Makes the source unusable in one of four ways. Both the listing and a run with "weiter" must
    // end with exit 2 and report the engine's number and text; the run also reports the question
    // text.
    void unusableFiles() {
        QFETCH(QString, art);
        QFETCH(QString, fehler);
        QString pfad = m_tmp.filePath(QStringLiteral("unbrauchbar%1.db").arg(++m_nr));
        // Held until the function returns, so its lock covers both tool runs.
        std::unique_ptr<dao::Database> sperre;
        if (art == QLatin1String("leer")) {
            QFile f(pfad);
            // Opening for writing creates a file of zero bytes, which the QFile closes at the end
            // of the block.
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (art == QLatin1String("beschaedigt")) {
            pfad = kunden(QStringLiteral("('37040044','1');"));
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(100); // the page of the schema, after the file header
            // Overwrites 900 bytes with a fixed filler byte, leaving the file's length and first
            // 100 bytes as they were.
            f.write(QByteArray(900, '\xA5'));
        } else if (art == QLatin1String("gesperrt")) {
            pfad = kunden(QStringLiteral("('37040044','1');"));
            sperre = dao::sqlite::oeffnen(pfad, false);
            // The exclusive transaction stays open on this connection, so the tool's open or read
            // meets the lock.
            dao::sqlite::schemaAusfuehren(*sperre, QStringLiteral("BEGIN EXCLUSIVE"));
        }
        const Aufruf t = starten({QStringLiteral("tabellen"), QStringLiteral("--quelle"), pfad});
        QCOMPARE(t.rc, 2);
        QVERIFY2(t.fehler.contains(fehler), qPrintable(t.fehler));
        QStringList args = konvertieren(pfad);
        args << QStringLiteral("--bei-fehler") << QStringLiteral("weiter");
        const Aufruf k = starten(args);
        QCOMPARE(k.rc, 2);
        QVERIFY2(k.fehler.contains(fehler), qPrintable(k.fehler));
        QVERIFY2(k.fehler.contains(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.")),
                 qPrintable(k.fehler));
        if (art == QLatin1String("gesperrt"))
            QVERIFY2(k.fehler.contains(QStringLiteral("von einem anderen Programm verwendet")), qPrintable(k.fehler));
    }

    // Each row gives the file content, extra switches, exit code, expected table codes and the
    // start of the message. Every failure must leave AlteCodes in place.
    void bankDataImport_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QStringList>("schalter");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("meldung");
        const QStringList beide{QStringLiteral("10000000"), QStringLiteral("37040044")};
        const QString fehlschlag = QStringLiteral("Bankleitzahlen konnten nicht installiert werden!\n");
        QTest::newRow("maker's list") << GuteListe << QStringList() << 0 << beide
                                      << QStringLiteral("Bankleitzahlen erfolgreich installiert!\n2 Banken in der Tabelle\n");
        QTest::newRow("UTF-8 with byte order mark")
            << "\xEF\xBB\xBF" + QString::fromLatin1(GuteListe).toUtf8() << QStringList() << 0 << beide
            << QStringLiteral("Bankleitzahlen erfolgreich installiert!\n");
        QTest::newRow("web page refused") << QByteArray("<html><body>Fehler</body></html>") << QStringList() << 1
                                          << AlteCodes
                                          << fehlschlag + QStringLiteral("Die Datei ist keine Bankleitzahlenliste, sondern eine Webseite.\n");
        QTest::newRow("row the table refuses") << QByteArray("BLZ\r\n10000000;1;a;b;c;d;e;f;g;h;i;j;k;l;m;n\r\n")
                                               << QStringList() << 1 << AlteCodes << fehlschlag;
        QTest::newRow("list cut off mid-line") << GuteListe + "60060000;1;D" << QStringList() << 1 << AlteCodes
                                               << fehlschlag + QStringLiteral("Die Liste endet mitten in Zeile 4");
        // The header line with its CRLF, followed by everything from the last "37040044" on. The
        // result is a one-bank list, shorter than the two banks that anlegen installed.
        const QByteArray eine = GuteListe.left(GuteListe.indexOf('\n') + 1) + GuteListe.mid(GuteListe.lastIndexOf("37040044"));
        QTest::newRow("shorter list refused") << eine << QStringList() << 1 << AlteCodes
                                              << fehlschlag + QStringLiteral("Die neue Liste enthält nur 1 Banken, die "
                                                                             "installierte 2. Mit --trotzdem wird sie "
                                                                             "dennoch installiert.\n");
        QTest::newRow("shorter list with --trotzdem") << eine << QStringList{QStringLiteral("--trotzdem")} << 0
                                                      << QStringList{QStringLiteral("37040044")}
                                                      << QStringLiteral("Bankleitzahlen erfolgreich installiert!\n");
    }
    // Each row gets a fresh program folder with AlteCodes. A success message is expected on
    // standard output and a failure message on standard error. LastUpdate must be set exactly when
    // the import succeeded, and the user's list file must remain.
    void bankDataImport() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, schalter);
        QFETCH(int, rc);
        QFETCH(QStringList, codes);
        QFETCH(QString, meldung);
        Programmordner p;
        QVERIFY(p.anlegen());
        const QString datei = p.tmp.filePath(QStringLiteral("liste.csv"));
        schreiben(datei, inhalt);
        const Aufruf a = p.starten(QStringList{QStringLiteral("bankdaten-import"), datei} + schalter);
        QCOMPARE(a.rc, rc);
        QVERIFY2((rc == 0 ? a.aus : a.fehler).startsWith(meldung), qPrintable(a.aus + a.fehler));
        QCOMPARE(p.codes(), codes);
        QVERIFY(QFile::exists(datei)); // the user's file stays
        QCOMPARE(p.lesen(einstellung::LastUpdate).isEmpty(), rc != 0);
        // Without a list file, the command itself fails with exit 2.
        QCOMPARE(p.starten({QStringLiteral("bankdaten-import")}).rc, 2);
    }

    // Run under the C locale: every reason, the network library's too, is German.
    void bankDataUpdate_data() {
        QTest::addColumn<QString>("weg");
        // Each entry is "name=value" and is written as a setting before the run.
        QTest::addColumn<QStringList>("einstellungen"); // name=value pairs of settings
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("grund");
        const QStringList keine;
        QTest::newRow("list installed") << QStringLiteral("datei/gut.csv") << keine << 0 << QString();
        QTest::newRow("compressed list installed") << QStringLiteral("gzip/gut.csv") << keine << 0 << QString();
        QTest::newRow("HTTP 404") << QStringLiteral("status/404") << keine << 2 << QStringLiteral("Status 404");
        QTest::newRow("HTML page") << QStringLiteral("html") << keine << 1 << QStringLiteral("Webseite");
        QTest::newRow("list cut off mid-line") << QStringLiteral("datei/halb.csv") << keine << 1
                                               << QStringLiteral("Die Liste endet mitten in Zeile 4");
        QTest::newRow("truncated transfer") << QStringLiteral("abgeschnitten/lang.csv") << keine << 2
                                            << QStringLiteral("unvollständig");
        QTest::newRow("truncated gzip transfer") << QStringLiteral("gzip-abgeschnitten/lang.csv") << keine << 2
                                                 << QStringLiteral("Die Übertragung ist unvollständig");
        // UpdateZeitlimit is set to 1 for every row, so a silent server fails after one second.
        QTest::newRow("server never answers") << QStringLiteral("stumm") << keine << 2
                                              << QStringLiteral("1 Sekunden lang nichts gesendet");
        QTest::newRow("endless answer") << QStringLiteral("endlos") << QStringList{QStringLiteral("UpdateHoechstgroesse=2")}
                                        << 2 << QStringLiteral("Die Liste ist größer als 2 MB");
        QTest::newRow("one byte at a time") << QStringLiteral("troepfeln/gut.csv")
                                            << QStringList{QStringLiteral("UpdateGesamtzeitlimit=2")} << 2
                                            << QStringLiteral("nicht innerhalb von 2 Sekunden vollständig gesendet");
        QTest::newRow("redirect loop") << QStringLiteral("schleife") << keine << 2
                                       << QStringLiteral("zu viele Weiterleitungen");
        QTest::newRow("redirect to a self-signed certificate")
            << QStringLiteral("tls-weiter/gut.csv") << keine << 2
            << QStringLiteral("wird nicht anerkannt: Das Zertifikat ist selbstsigniert");
    }
    // Serves three lists from a temporary folder over a local test server and points the folder's
    // update address at the path of the row. Success must install the two banks, leave no BLZ.csv
    // in the program folder and store today's date as LastUpdate. Failure must report the reason
    // and keep AlteCodes with an empty LastUpdate.
    void bankDataUpdate() {
        QFETCH(QString, weg);
        QFETCH(QStringList, einstellungen);
        QFETCH(int, rc);
        QFETCH(QString, grund);
        QTemporaryDir dateien;
        schreiben(dateien.filePath(QStringLiteral("gut.csv")), GuteListe);
        schreiben(dateien.filePath(QStringLiteral("halb.csv")), GuteListe + "60060000;1;D");
        QByteArray lang = GuteListe;
        // lang.csv is GuteListe plus 300 rows with the codes 50000000 to 50000299, each with an
        // empty BIC.
        for (int i = 0; i < 300; ++i)
            lang += QByteArray::number(50000000 + i) + ";1;Bank;10000;Ort;Bank;12345;\r\n";
        schreiben(dateien.filePath(QStringLiteral("lang.csv")), lang);
        BlzServer server;
        QVERIFY(server.starten(dateien.path()));
        Programmordner p;
        QVERIFY(p.anlegen());
        p.setze(einstellung::UpdateAdresse, server.adresse(weg));
        p.setze(einstellung::UpdateZeitlimit, QStringLiteral("1"));
        for (const QString& paar : einstellungen)
            p.setze(einstellung::Schluessel{paar.section(QLatin1Char('='), 0, 0), einstellung::Abschnitt, QString()},
                    paar.section(QLatin1Char('='), 1));
        // Runs under the C locale, which the data's comment gives as the condition for German
        // reasons.
        const Aufruf a = p.starten({QStringLiteral("bankdaten-update")}, QStringLiteral("C.UTF-8"));
        QVERIFY2(a.rc == rc, qPrintable(a.aus + a.fehler));
        if (rc == 0) {
            QCOMPARE(p.codes(), (QStringList{QStringLiteral("10000000"), QStringLiteral("37040044")}));
            QVERIFY(!QFile::exists(p.blzDatei()));
            QCOMPARE(p.lesen(einstellung::LastUpdate), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        } else {
            QVERIFY(a.fehler.contains(QStringLiteral("Bankleitzahlen konnten nicht installiert werden!\n")));
            QVERIFY2(a.fehler.contains(grund), qPrintable(a.fehler));
            // No reason may show "302", not even in the redirect rows, whose expected reasons are
            // worded in German instead.
            QVERIFY2(!a.fehler.contains(QStringLiteral("302")), qPrintable(a.fehler));
            QCOMPARE(p.codes(), AlteCodes);
            QVERIFY(p.lesen(einstellung::LastUpdate).isEmpty());
        }
    }

    // `laeufe` lists the write runs, newest first; `rueckgaengig` undoes the
    // newest, names a record changed since (exit 1), finds nothing to do
    // the second time (exit 0) and refuses a run it does not know (exit 2).
    // A run with --ohne-journal is not recorded.
    void runsAndUndo() {
        // Installs the good list first, so 10000000 is known. Then a journaled write run (run 1)
        // is followed by a second, unrecorded one. After a manual change to record 2, undo must
        // reset the other two records to NULL, leave record 2 alone and report exit 1. Repeating
        // the undo or finding no run must give exit 0; an unknown or malformed run number must
        // give exit 2.
        Programmordner p;
        QVERIFY(p.anlegen());
        const QString liste = p.tmp.filePath(QStringLiteral("gut.csv"));
        schreiben(liste, GuteListe);
        QCOMPARE(p.starten({QStringLiteral("bankdaten-import"), liste}).rc, 0);
        const QString pfad = kunden(QStringLiteral("('37040044','532013000'),('10000000','1'),('37040044','7');"));
        const QStringList schreibLauf = konvertieren(pfad) << QStringLiteral("--iban-feld") << QStringLiteral("IBAN")
                                                           << QStringLiteral("--bic-feld") << QStringLiteral("BIC")
                                                           << QStringLiteral("--schreiben");
        QCOMPARE(p.starten(schreibLauf).rc, 0);
        QCOMPARE(p.starten(QStringList(schreibLauf) << QStringLiteral("--ohne-journal")).rc, 0);
        // Reads the IBAN of every row in order. NULL becomes "<Null>", so NULL and an empty text
        // stay apart.
        auto iban = [&] {
            QStringList werte;
            auto db = dao::DBEngine::OpenDatabase(pfad);
            for (auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenSnapshot); !rs->Eof(); rs->MoveNext())
                werte << (dao::IstNull(rs->Value(QStringLiteral("IBAN"))) ? QStringLiteral("<Null>")
                                                                          : rs->Value(QStringLiteral("IBAN")).toString());
            return werte;
        };
        // Record 2 (10000000, 1) has an IBAN only because the list installed above contains
        // 10000000.
        QCOMPARE(iban()[1], QStringLiteral("DE50100000000000000001"));

        const Aufruf l = p.starten({QStringLiteral("laeufe")});
        QCOMPARE(l.rc, 0);
        const QStringList zeilen = l.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A header and one run. The --ohne-journal run is not listed.
        QCOMPARE(zeilen.size(), 2);
        QCOMPARE(zeilen[0], QStringLiteral("Nr;Datum;Art;Quelle;Tabelle;Datensätze;Rückgängig"));
        QVERIFY2(zeilen[1].startsWith(QStringLiteral("1;")) &&
                     zeilen[1].endsWith(QStringLiteral(";datei;%1;Kunden;3;nein").arg(QFileInfo(pfad).absoluteFilePath())),
                 qPrintable(zeilen[1]));

        {
            // The handle ends with the block, before rueckgaengig runs. The new value marks record
            // 2 as changed since the run.
            auto db = dao::sqlite::oeffnen(pfad, false);
            dao::sqlite::schemaAusfuehren(*db, QStringLiteral("UPDATE Kunden SET IBAN = 'von Hand' WHERE Nr = 2"));
        }
        const Aufruf u = p.starten({QStringLiteral("rueckgaengig")});
        QCOMPARE(u.rc, 1);
        QVERIFY2(u.fehler.contains(QStringLiteral("Der Lauf Nr. 1 vom ")) &&
                     u.fehler.contains(QStringLiteral("wurde rückgängig gemacht: 2 Datensätze zurückgesetzt.\n")) &&
                     u.fehler.contains(QStringLiteral("\nDatensatz 2: seit dem Lauf geändert, nicht zurückgesetzt\n")),
                 qPrintable(u.fehler));
        // Record 1 and record 3 return to NULL, their value before run 1, even though the
        // unrecorded second run rewrote them.
        QCOMPARE(iban(), (QStringList{QStringLiteral("<Null>"), QStringLiteral("von Hand"), QStringLiteral("<Null>")}));

        const Aufruf noch = p.starten({QStringLiteral("rueckgaengig"), QStringLiteral("1")});
        QCOMPARE(noch.rc, 0);
        QVERIFY2(noch.fehler.contains(QStringLiteral("bereits")), qPrintable(noch.fehler));
        const Aufruf keiner = p.starten({QStringLiteral("rueckgaengig")});
        QCOMPARE(keiner.rc, 0);
        QVERIFY2(keiner.fehler.contains(QStringLiteral("Es gibt keinen Lauf")), qPrintable(keiner.fehler));
        QCOMPARE(p.starten({QStringLiteral("rueckgaengig"), QStringLiteral("7")}).rc, 2);
        QCOMPARE(p.starten({QStringLiteral("rueckgaengig"), QStringLiteral("x")}).rc, 2);
        // After the undo, no run is still listed as not undone.
        QVERIFY(!p.starten({QStringLiteral("laeufe")}).aus.contains(QStringLiteral(";nein\n")));
        QCOMPARE(iban()[1], QStringLiteral("von Hand"));
    }

    // A CSV file is a source of kind "datei" too: its table is named after the file.
    void convertCsvFile() {
        // The source is a CSV file, and its table name is the file's base name. After a write run
        // without a journal, the file must hold exactly its old bytes plus the IBAN: same CRLF
        // line ends, no byte order mark added, other cells unchanged.
        const QString pfad = m_tmp.filePath(QStringLiteral("Mitglieder.csv"));
        schreiben(pfad, "Name;BLZ;Konto;IBAN\r\nAnna;37040044;532013000;\r\n");
        QCOMPARE(starten({QStringLiteral("tabellen"), QStringLiteral("--quelle"), pfad}).aus,
                 QStringLiteral("Mitglieder\n"));
        const Aufruf a = starten({QStringLiteral("konvertieren"), QStringLiteral("--art"), QStringLiteral("datei"),
                                  QStringLiteral("--quelle"), pfad, QStringLiteral("--tabelle"),
                                  QStringLiteral("Mitglieder"), QStringLiteral("--blz-feld"), QStringLiteral("BLZ"),
                                  QStringLiteral("--konto-feld"), QStringLiteral("Konto"), QStringLiteral("--iban-feld"),
                                  QStringLiteral("IBAN"), QStringLiteral("--schreiben"), QStringLiteral("--ohne-journal")});
        QCOMPARE(a.rc, 0);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Name;BLZ;Konto;IBAN\r\nAnna;37040044;532013000;DE89370400440532013000\r\n"));
    }

    // Replaces the table name at index 4 with one the database lacks. Even with "weiter", the
    // command fails with exit 2.
    void convertMissingTable() {
        QStringList args = konvertieren(kunden(QStringLiteral("('37040044','1');")));
        args[4] = QStringLiteral("Fehlt");
        args << QStringLiteral("--bei-fehler") << QStringLiteral("weiter");
        QCOMPARE(starten(args).rc, 2);
    }
};

// Provides main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
