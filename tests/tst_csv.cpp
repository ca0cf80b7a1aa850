// A CSV file as the source of a run: read as it is, test mode changes no
// byte, write mode changes only the target cells, and a write that cannot
// finish (full disk, read-only folder, a file changed meanwhile, a cancel)
// leaves the original as it was. Undoing a run gives back the very bytes.
#include "aufzeichnung.h"
#include "conversion/journal.h"
#include "conversion/rueckgaengig.h"
#include "kleinesdateisystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

namespace {

// Header shared by the semicolon rows. The expected rows show a write run filling only the last
// three cells (IBAN, BIC, Bankname) and leaving Name, BLZ and Konto as they were.
const QByteArray Kopf = "Name;BLZ;Konto;IBAN;BIC;Bankname";

// Returns the marker "<fehlt>" when the file cannot be opened. A removed file then never compares
// equal to an expected empty content, such as the empty case in refusedFiles, where an existing
// empty file reads as an empty QByteArray.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Opening with Truncate replaces any earlier content. A failed open or a short write ends the
// whole test process, because every later comparison would otherwise run against the wrong bytes.
void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size())
        qFatal("cannot write %s", qPrintable(pfad));
}

} // namespace

// Every slot works in folders of its own under the one temporary directory m_tmp. The bank
// database m_banken is built once in initTestCase and passed to every run.
class TstCsv : public QObject {
    Q_OBJECT

private:
    // Holds the banks (BLZ, name, BIC) that each conversion looks up. It is closed in
    // cleanupTestCase.
    Programmdatenbank m_banken;
    QTemporaryDir m_tmp;
    // Numbers the folders f1, f2, …, the klein<n> folders and the journal<n>.db files. datei
    // increments it before use, so the journal name made right after a datei call carries the
    // number of that call's folder.
    int m_nr = 0;

    // A fresh folder with Mitglieder.csv holding `inhalt`.
    QString datei(const QByteArray& inhalt, const QString& ordner = QString()) {
        // An explicit folder, as used for the small file system, leaves the counter alone.
        // Otherwise the first call yields "f1", the second "f2".
        const QString o = ordner.isEmpty() ? m_tmp.filePath(QStringLiteral("f%1").arg(++m_nr)) : ordner;
        QDir().mkpath(o);
        // The file name is fixed. The listing check that expects only Mitglieder.csv and the
        // lookup of Mitglieder.konvertiert.csv beside it both depend on it.
        const QString pfad = o + QStringLiteral("/Mitglieder.csv");
        Schreiben(pfad, inhalt);
        return pfad;
    }

    // Runs one conversion of the file as the customer source "Mitglieder". An empty journal path
    // passes no journal to the run.
    KonvertierungsErgebnis lauf(const QString& pfad, Aufzeichnung& ui, bool schreiben,
                                const QString& journal = QString()) {
        KonvertierungsAuftrag a = KundenAuftrag(pfad, QStringLiteral("Mitglieder"));
        a.journal = journal;
        // schreiben false sets test to 1, the test mode that must change no byte; true sets it to
        // 0 for a write run.
        ui.test = schreiben ? 0 : 1;
        ui.ohneNachfrage = true;
        return KonvertierungAusfuehren(a, m_banken, ui);
    }

private Q_SLOTS:
    // Four banks, each row giving BLZ, name and BIC. The name with "; " needs quoting in a
    // semicolon file. The 12345678 entry is the one whose name the Windows-1252 row cannot hold.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        ProgrammdatenbankMitBanken(
            m_banken, m_tmp.filePath(QStringLiteral("Daten.mdb")),
            {{QStringLiteral("37040044"), QStringLiteral("Commerzbank"), QStringLiteral("COBADEFFXXX")},
             {QStringLiteral("10000000"), QStringLiteral("Bundesbank; Zentrale"), QStringLiteral("MARKDEF1100")},
             {QStringLiteral("38050000"), QStringLiteral("Sparkasse Köln Süd"), QStringLiteral("COLSDE33XXX")},
             {QStringLiteral("12345678"), QStringLiteral("Bank Łódź"), QStringLiteral("TESTPLPWXXX")}});
    }
    // Closes the bank database before the temporary directory is removed with the test object.
    void cleanupTestCase() { m_banken.DatenbankSchliessen(); }

    // Each file is converted in test mode (no byte changes), then in write
    // mode (exactly the expected bytes, the named records), then the write
    // run is undone (the file's first bytes again).
    void testAndWriteKeepEverythingElse_data() {
        // vorher is the file before the runs and nachher the expected bytes after the write run.
        // genannt lists the record numbers expected as keys of marken.
        QTest::addColumn<QByteArray>("vorher");
        QTest::addColumn<QByteArray>("nachher");
        QTest::addColumn<QList<long>>("genannt");
        const QList<long> keine;
        // BLZ 38050000 with account 12345 gives the IBAN DE56 38050000 0000012345, the account
        // left-padded to ten digits after the BLZ. The bank name is written in the file's own
        // single-byte encoding, and CR LF stays.
        QTest::newRow("Windows-1252, semicolon, CR LF, umlauts and euro sign")
            << QByteArray(Kopf + "\r\nM\xfcller \x80;38050000;12345;;;\r\n")
            << QByteArray(Kopf + "\r\nM\xfcller \x80;38050000;12345;DE56380500000000012345;COLSDE33XXX;"
                                 "Sparkasse K\xf6ln S\xfc" "d\r\n")
            << keine;
        // The byte-order mark, the comma separator and the LF endings all stay. Only the three
        // empty target cells are filled, in UTF-8.
        QTest::newRow("UTF-8 with byte-order mark, comma, LF")
            << QByteArray("\xEF\xBB\xBFName,BLZ,Konto,IBAN,BIC,Bankname\nM\xc3\xbcller,38050000,12345,,,\n")
            << QByteArray("\xEF\xBB\xBFName,BLZ,Konto,IBAN,BIC,Bankname\nM\xc3\xbcller,38050000,12345,"
                          "DE56380500000000012345,COLSDE33XXX,Sparkasse K\xc3\xb6ln S\xc3\xbc" "d\n")
            << keine;
        // The last record has no line break, and the expected result has none either. Its three
        // empty trailing cells are filled between the tabs.
        QTest::newRow("UTF-8 without mark, tab, no final line break")
            << QByteArray("Name\tBLZ\tKonto\tIBAN\tBIC\tBankname\nA\t37040044\t532013000\t\t\t")
            << QByteArray("Name\tBLZ\tKonto\tIBAN\tBIC\tBankname\nA\t37040044\t532013000\tDE89370400440532013000\t"
                          "COBADEFFXXX\tCommerzbank")
            << keine;
        // The quoted name keeps its quotes and doubled quotes byte for byte. The quoted old IBAN
        // "alt" is replaced. The quoted line break keeps "Zeilen…umbruch" one record. The written
        // bank name contains the separator, so it comes out quoted.
        QTest::newRow("quoted cells: separator, doubled quotes, line break; a value that needs quotes")
            << QByteArray(Kopf + "\r\n\"Hans \"\"Hansi\"\"; Meier\";37040044;532013000;\"alt\";;\r\n"
                                 "\"Zeilen\r\numbruch\";10000000;1;;;\r\n")
            << QByteArray(Kopf + "\r\n\"Hans \"\"Hansi\"\"; Meier\";37040044;532013000;DE89370400440532013000;"
                                 "COBADEFFXXX;Commerzbank\r\n\"Zeilen\r\numbruch\";10000000;1;DE50100000000000000001;"
                                 "MARKDEF1100;\"Bundesbank; Zentrale\"\r\n")
            << keine;
        // "Kurz" has three cells and gets the three missing ones appended. The empty line stays.
        // "Lang" has seven cells against the header's six and is left untouched and named as
        // record 2. The empty line is therefore not counted, since the first data record is 1, as
        // the next row shows.
        QTest::newRow("short record filled, long record named, empty line kept")
            << QByteArray(Kopf + "\nKurz;37040044;7\n\nLang;37040044;8;;;;zu viel\n")
            << QByteArray(Kopf + "\nKurz;37040044;7;DE73370400440000000007;COBADEFFXXX;Commerzbank\n\n"
                                 "Lang;37040044;8;;;;zu viel\n")
            << QList<long>{2};
        // Record 1 (Müller, BLZ 12345678) stays unchanged and is named, because its bank name
        // cannot be written in the file's encoding. Record B in the same file is still filled.
        QTest::newRow("a bank name Windows-1252 cannot hold: the record is named")
            << QByteArray(Kopf + "\r\nM\xfcller;12345678;1;;;\r\nB;37040044;7;;;\r\n")
            << QByteArray(Kopf + "\r\nM\xfcller;12345678;1;;;\r\nB;37040044;7;DE73370400440000000007;COBADEFFXXX;"
                                 "Commerzbank\r\n")
            << QList<long>{1};
    }
    // Three runs on one file: test mode, then a write run recording into a journal, then undoing
    // that write run from the journal.
    void testAndWriteKeepEverythingElse() {
        QFETCH(QByteArray, vorher);
        QFETCH(QByteArray, nachher);
        QFETCH(QList<long>, genannt);
        // Each data row gets a fresh folder, so the listing check sees only this row's file.
        const QString pfad = datei(vorher);
        Aufzeichnung test;
        const KonvertierungsErgebnis t = lauf(pfad, test, false);
        QCOMPARE(t.art, KonvertierungsErgebnis::Bericht);
        // The test-mode run must leave every byte, including encoding marks and line endings.
        QCOMPARE(Lesen(pfad), vorher);

        // The journal lies in the root of m_tmp, not in the file's folder. That keeps it out of
        // the listing that must show only Mitglieder.csv.
        const QString journal = m_tmp.filePath(QStringLiteral("journal%1.db").arg(m_nr));
        Aufzeichnung schreiben;
        const KonvertierungsErgebnis s = lauf(pfad, schreiben, true, journal);
        QCOMPARE(s.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(Lesen(pfad), nachher);
        QCOMPARE(QList<long>(schreiben.marken.keys()), genannt);
        QCOMPARE(schreiben.fehler.size(), genannt.size()); // one failure, one question a named record
        // Hidden files are listed too, so a leftover temporary or backup file beside the CSV fails
        // the check.
        QCOMPARE(QDir(QFileInfo(pfad).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Mitglieder.csv")}); // no new file left behind

        Journal j(journal);
        Aufzeichnung undo;
        // The journal file is new for this row and holds only this write run. The source is given
        // as the file path, with no further text.
        const RueckgaengigErgebnis r =
            LaufRueckgaengigMachen(j, 0, Quelle{QuellArt::Datei, pfad, QString()}, undo);
        QCOMPARE(r.art, RueckgaengigErgebnis::Fertig);
        // An empty gelassen means no record was left out of the undo.
        QVERIFY(r.gelassen.empty());
        // After the undo the file must hold exactly the bytes it had before any run, not just the
        // same records.
        QCOMPARE(Lesen(pfad), vorher);
    }

    // A file that is no delimited text, or whose header cannot name the
    // fields, is refused with a message that says why.
    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("grund");
        // grund is matched as a substring of the error description, so a message may carry more
        // context around it.
        QTest::newRow("empty header name") << QByteArray("Name;;Konto\nA;1;2\n") << QStringLiteral("In Zeile 1 hat Spalte 2 keinen Namen.");
        QTest::newRow("duplicate header name")
            << QByteArray("Name;BLZ;blz\nA;1;2\n") << QStringLiteral("In Zeile 1 kommt der Spaltenname „blz“ zweimal vor.");
        QTest::newRow("no separator") << QByteArray("Name\nA\n") << QStringLiteral("kein Trennzeichen");
        // The explicit length 15 keeps the NUL byte inside "A\0B" and everything after it. Without
        // it the array would end at the NUL.
        QTest::newRow("binary") << QByteArray("Name;BLZ\nA\0B;1\n", 15) << QStringLiteral("Zeile 2 enthält Binärdaten");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEN\0;\0B\0") << QStringLiteral("UTF-16");
        // An empty QByteArray writes a file of zero bytes, which is then refused as empty.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Die Datei ist leer.");
    }
    void refusedFiles() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, grund);
        const QString pfad = datei(inhalt);
        try {
            // Opening a CSV path through the database engine must throw Fehler. Reaching the next
            // line means the file was accepted.
            dao::DBEngine::OpenDatabase(pfad);
            QFAIL("opened");
        } catch (const Fehler& f) {
            QVERIFY2(f.Description().contains(grund), qPrintable(f.Description()));
        }
        // A refused file is also left byte for byte as it was.
        QCOMPARE(Lesen(pfad), inhalt);
    }

    // Write runs that cannot finish leave the original byte for byte: a
    // full disk, a read-only folder, a cancel, another program changing the
    // file meanwhile (then the result is kept beside it).
    void unfinishedWritesLeaveTheOriginal_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("full disk") << QStringLiteral("voll");
        QTest::newRow("read-only folder") << QStringLiteral("nurlesen");
        QTest::newRow("cancelled") << QStringLiteral("abbruch");
        QTest::newRow("changed by another program") << QStringLiteral("geaendert");
    }
    // 4000 records, all with BLZ 37040044, so each one would be filled. That gives a run long
    // enough to cancel at progress 2000 and to change the file at progress 10 while it runs.
    void unfinishedWritesLeaveTheOriginal() {
        QFETCH(QString, fall);
        QByteArray inhalt = Kopf + "\r\n";
        for (int i = 1; i <= 4000; ++i)
            inhalt += "Mitglied " + QByteArray::number(i) + ";37040044;" + QByteArray::number(i) + ";;;\r\n";
        std::unique_ptr<KleinesDateisystem> platte;
        QString pfad;
        if (fall == QLatin1String("voll") || fall == QLatin1String("nurlesen")) {
            // When the small file system cannot be made, bereit() is false and the test is skipped
            // with its reason instead of failing.
            platte = std::make_unique<KleinesDateisystem>(m_tmp.filePath(QStringLiteral("klein%1").arg(++m_nr)), 512);
            if (!platte->bereit())
                QSKIP(qPrintable(platte->grund()));
            // The source is written into the "daten" folder before the file system is filled or
            // made read-only, so the original is complete on it.
            pfad = datei(inhalt, platte->pfad(QStringLiteral("daten")));
            if (fall == QLatin1String("voll"))
                QVERIFY(platte->fuellen(16 * 1024));
            else
                QVERIFY(::mount("tmpfs", QFile::encodeName(platte->pfad(QString())).constData(), "tmpfs",
                                MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        } else {
            pfad = datei(inhalt);
        }
        // abbruchGewuenscht asks to cancel only in the "abbruch" case, once letzterFortschritt has
        // reached 2000. fortschritt keeps the base behaviour and, in the "geaendert" case at
        // progress 10, appends a record to the source as another program would.
        struct Ui : Aufzeichnung {
            QString fall, pfad;
            bool abbruchGewuenscht() override { return fall == QLatin1String("abbruch") && letzterFortschritt >= 2000; }
            void fortschritt(long n) override {
                Aufzeichnung::fortschritt(n);
                if (n == 10 && fall == QLatin1String("geaendert")) {
                    QFile f(pfad);
                    if (f.open(QIODevice::Append))
                        f.write("Neu;37040044;1;;;\r\n");
                }
            }
        } ui;
        ui.fall = fall;
        ui.pfad = pfad;
        const KonvertierungsErgebnis e = lauf(pfad, ui, true);
        // Remounts writable right after the run. The checks below read and list the folder, and
        // the temporary directory must be removable at the end. The return value is not checked
        // here.
        if (fall == QLatin1String("nurlesen"))
            ::mount("tmpfs", QFile::encodeName(platte->pfad(QString())).constData(), "tmpfs", MS_REMOUNT, nullptr);
        const QByteArray erwartet =
            fall == QLatin1String("geaendert") ? inhalt + "Neu;37040044;1;;;\r\n" : inhalt;
        QCOMPARE(Lesen(pfad), erwartet);
        // Every record visited is named: nothing of them reached the file.
        QCOMPARE(long(ui.marken.size()), e.datensaetze);
        // Guards against the check above passing as 0 equal to 0 when no record was visited.
        QVERIFY(e.datensaetze > 0);
        // The first named record's text is appended because the reason may be reported there
        // rather than among texte().
        const QString berichte = ui.texte().join(QLatin1Char('\n')) + ui.marken.first();
        if (fall == QLatin1String("voll"))
            QVERIFY2(berichte.contains(QStringLiteral("Der Datenträger ist voll.")), qPrintable(berichte));
        if (fall == QLatin1String("nurlesen"))
            QVERIFY2(berichte.contains(QStringLiteral("Keine Berechtigung")), qPrintable(berichte));
        if (fall == QLatin1String("abbruch"))
            QVERIFY2(berichte.contains(QStringLiteral("bleibt unverändert")), qPrintable(berichte));
        if (fall == QLatin1String("geaendert")) {
            // The result that could not replace the changed file is expected beside it as
            // Mitglieder.konvertiert.csv. The report names it with native separators, and it holds
            // the filled last record.
            const QString beiseite = QFileInfo(pfad).absolutePath() + QStringLiteral("/Mitglieder.konvertiert.csv");
            QVERIFY2(berichte.contains(QDir::toNativeSeparators(beiseite)), qPrintable(berichte));
            QVERIFY(Lesen(beiseite).contains("Mitglied 4000;37040044;4000;DE"));
        }
        const QStringList uebrig = QDir(QFileInfo(pfad).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        // No file whose name contains the checked fragment may remain in the folder, hidden files
        // included.
        QVERIFY2(!uebrig.join(QLatin1Char(' ')).contains(QStringLiteral("kontoflux")), qPrintable(uebrig.join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(TstCsv)
#include "tst_csv.moc"
