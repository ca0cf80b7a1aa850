// The data-quality hints of result rows, the CSV export of the result list and
// the hints in a conversion run, on the program database built from the
// Bundesbank's bank code file that ships with ktoblzcheck.
#include "aufzeichnung.h"
#include "csvlesen.h"
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "conversion/ergebnisexport.h"
#include "conversion/hinweise.h"
#include "conversion/konvertierung.h"
#include "platform/dao/dao.h"
#include "platform/dao/sqlite_backend.h"

#include <ktoblzcheck.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

namespace {

// Path of the program database that ships with the application; initTestCase opens it once, and
// most tests check against the bank table inside it.
const QString Gebaut = QStringLiteral(KONTOFLUX_APP_DIR "/DB/Daten.mdb");

// A record of the Bundesbank's extended fixed-width file (with the IBAN rule).
QByteArray erweiterterSatz(const QByteArray& blz, char merkmal, const QByteArray& methode, char loeschung,
                           const QByteArray& nachfolger, const QByteArray& regel) {
    // Pads with spaces on the right to the given width and, because truncate is true, also cuts
    // longer text, so each field has exactly its width: "09" stays two bytes, "Testbank" gets 50
    // spaces to reach 58.
    auto feld = [](const QByteArray& t, int breite) { return t.leftJustified(breite, ' ', true); };
    // Fixed widths 8+1+58+5+35+27+5+11+2+6+1+1+8+6 give a record of 174 bytes before the line end;
    // the parameters fill the code, the mark, the method, the deletion flag, the successor and the
    // rule at their positions, the rest is constant filler.
    return feld(blz, 8) + QByteArray(1, merkmal) + feld("Testbank", 58) + feld("10000", 5) + feld("Teststadt", 35) +
           feld("Testbank", 27) + feld("00000", 5) + feld("TESTDEFFXXX", 11) + feld(methode, 2) + feld("000001", 6) +
           "U" + QByteArray(1, loeschung) + feld(nachfolger, 8) + feld(regel, 6);
}

// Asks ktoblzcheck directly whether it implements a method: any answer for a fixed account other
// than UNKNOWN counts as known, whether the account passes or fails.
bool checkerKennt(const char* methode) {
    AccountNumberCheck pruefer;
    // With a null buffer cerr drops whatever the library writes during the check; rdbuf(alt) below
    // puts the buffer back and also clears the error state the null buffer set, so later output to
    // cerr still appears.
    std::streambuf* alt = std::cerr.rdbuf(nullptr);
    const bool bekannt = pruefer.check("45050001", "0000000000", methode) != AccountNumberCheck::UNKNOWN;
    std::cerr.rdbuf(alt);
    return bekannt;
}

} // namespace

// Each slot builds a HinweisPruefer on a Programmdatenbank and compares the hint bits and the
// joined hint text it returns; other slots cover the conversion run and the CSV file.
class TstHinweise : public QObject {
    Q_OBJECT

private:
    // Holds every file the tests create; the directory and its contents go away with the object.
    QTemporaryDir m_tmp;
    Programmdatenbank m_gebaut; // the program's own bank table
    // Counter that gives each database from kunden() its own file name: kunden1.db, kunden2.db,
    // and so on.
    int m_nr = 0;

    // Creates a customer database whose Kunden table gets only BLZ and Konto from the given SQL
    // VALUES list (which must end with ';'); IBAN, BIC and Bankname stay empty, and the database
    // is closed before its path is returned so a conversion run can open it.
    QString kunden(const QString& werte) {
        const QString pfad = m_tmp.filePath(QStringLiteral("kunden%1.db").arg(++m_nr));
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(
            *db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                "BIC TEXT, Bankname TEXT); INSERT INTO Kunden (BLZ, Konto) VALUES ") +
                     werte);
        db->Close();
        return pfad;
    }

private Q_SLOTS:
    void initTestCase() {
        // Every test that relies on the shipped table needs this to succeed; the failure message
        // names the path.
        QVERIFY2(m_gebaut.DatenbankOeffnen(Gebaut, StandardDatenbankPasswort()), qPrintable(Gebaut));
    }
    void cleanupTestCase() { m_gebaut.DatenbankSchliessen(); }

    // Real banks of the shipped table with their own check-digit method.
    // Accounts that pass are the Bundesbank's published test numbers of the
    // method or known real accounts; each pass and fail agrees with
    // ktoblzcheck's own answer for that method.
    void hinweiseAusDerBanktabelle_data() {
        // Columns: bank code, account, the expected bitmask of hint kinds (0 for none) and the
        // expected text.
        QTest::addColumn<QString>("blz");
        QTest::addColumn<QString>("konto");
        QTest::addColumn<quint32>("arten");
        QTest::addColumn<QString>("text");
        using namespace hinweis;
        // Reused because several hints are joined with "; " in a fixed order, as in the row of a
        // deleted bank whose account also fails.
        const QString pf = QStringLiteral("Prüfziffer der Kontonummer falsch");
        QTest::newRow("Commerzbank, Methode 13, Konto besteht")
            << QStringLiteral("37040044") << QStringLiteral("532013000") << 0u << QString();
        QTest::newRow("Commerzbank, Methode 13, Konto fällt durch")
            << QStringLiteral("37040044") << QStringLiteral("1234567890") << quint32(PruefzifferFalsch) << pf;
        QTest::newRow("DKB, Methode 00, Testnummer 9290701")
            << QStringLiteral("12030000") << QStringLiteral("9290701") << 0u << QString();
        QTest::newRow("DKB, Methode 00, Testnummer 539290858")
            << QStringLiteral("12030000") << QStringLiteral("539290858") << 0u << QString();
        QTest::newRow("DKB, Methode 00, letzte Ziffer geändert")
            << QStringLiteral("12030000") << QStringLiteral("9290702") << quint32(PruefzifferFalsch) << pf;
        QTest::newRow("Sparda-Bank BW, Methode 87, Testnummer 51768")
            << QStringLiteral("60090800") << QStringLiteral("51768") << 0u << QString();
        QTest::newRow("Sparda-Bank BW, Methode 87, Testnummer 10701590")
            << QStringLiteral("60090800") << QStringLiteral("10701590") << 0u << QString();
        QTest::newRow("Sparda-Bank BW, Methode 87, Konto fällt durch")
            << QStringLiteral("60090800") << QStringLiteral("1234567890") << quint32(PruefzifferFalsch) << pf;
        // ktoblzcheck 1.53 crashes on these in method 87: they are not checked.
        QTest::newRow("Methode 87, sieben Nullen am Ende: nicht geprüft")
            << QStringLiteral("60090800") << QStringLiteral("1000000000") << 0u << QString();
        // Like the row above, expected to give no hint at all: neither a failed check digit nor
        // any other kind.
        QTest::newRow("Methode 87, nur Nullen: nicht geprüft")
            << QStringLiteral("60090800") << QStringLiteral("0") << 0u << QString();
        // Account "1" gives no hint at this code, so a method that does not check yields no
        // PruefzifferFalsch.
        QTest::newRow("Bundesbank, Methode 09 prüft nicht")
            << QStringLiteral("10000000") << QStringLiteral("1") << 0u << QString();
        QTest::newRow("gelöscht mit Nachfolger, Konto besteht")
            << QStringLiteral("38050000") << QStringLiteral("9290701") << quint32(BlzGeloescht)
            << QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: 37050198");
        // Both bits set; the check-digit text comes before the deletion text.
        QTest::newRow("gelöscht mit Nachfolger, Konto fällt durch")
            << QStringLiteral("38050000") << QStringLiteral("1234567") << quint32(PruefzifferFalsch | BlzGeloescht)
            << pf + QStringLiteral("; Bankleitzahl wird gelöscht, Nachfolger: 37050198");
        // Without a successor the deletion text ends after "gelöscht", with no ", Nachfolger:"
        // part.
        QTest::newRow("gelöscht ohne Nachfolger")
            << QStringLiteral("10090300") << QStringLiteral("12345") << quint32(BlzGeloescht)
            << QStringLiteral("Bankleitzahl wird gelöscht");
        QTest::newRow("Bankleitzahl unbekannt")
            << QStringLiteral("99999999") << QStringLiteral("1") << quint32(BlzUnbekannt)
            << QStringLiteral("Bankleitzahl unbekannt");
        // A nine-digit code is not shortened to eight digits to find a bank: it is unknown, and
        // not reported as too short.
        QTest::newRow("neun Stellen: unbekannt")
            << QStringLiteral("370400440") << QStringLiteral("1") << quint32(BlzUnbekannt)
            << QStringLiteral("Bankleitzahl unbekannt");
        // Letters give KontoBuchstaben alone; no check-digit verdict is added.
        QTest::newRow("Buchstaben im Konto, nicht geprüft")
            << QStringLiteral("37040044") << QStringLiteral("53201300A") << quint32(KontoBuchstaben)
            << QStringLiteral("Kontonummer enthält Buchstaben");
        QTest::newRow("Umlaut im Konto")
            << QStringLiteral("37040044") << QStringLiteral("5320Ä") << quint32(KontoBuchstaben)
            << QStringLiteral("Kontonummer enthält Buchstaben");
        QTest::newRow("Bankleitzahl zu kurz")
            << QStringLiteral("3704004") << QStringLiteral("532013000") << quint32(BlzKurz)
            << QStringLiteral("Bankleitzahl kürzer als 8 Stellen");
        // Both kinds in one row; the letters text comes before the too-short text.
        QTest::newRow("Buchstaben und zu kurz")
            << QStringLiteral("3704") << QStringLiteral("ABC") << quint32(KontoBuchstaben | BlzKurz)
            << QStringLiteral("Kontonummer enthält Buchstaben; Bankleitzahl kürzer als 8 Stellen");
        // Eleven digits and embedded spaces both end with no hint at all, neither a failed check
        // digit nor letters.
        QTest::newRow("elf Stellen: keine IBAN, nicht geprüft")
            << QStringLiteral("37040044") << QStringLiteral("12345678901") << 0u << QString();
        QTest::newRow("Leerzeichen im Konto: nicht geprüft")
            << QStringLiteral("37040044") << QStringLiteral("532 013 000") << 0u << QString();
    }
    // The same pruefer is asked twice; the first result is compared fully before the second call.
    void hinweiseAusDerBanktabelle() {
        QFETCH(QString, blz);
        QFETCH(QString, konto);
        QFETCH(quint32, arten);
        QFETCH(QString, text);
        HinweisPruefer pruefer(m_gebaut);
        // h is held as a reference to what pruefen returns, so it is compared before pruefen is
        // called again.
        const Hinweise& h = pruefer.pruefen(blz, konto);
        QCOMPARE(h.arten, arten);
        QCOMPARE(h.text, text);
        // The same answer for the same bank again (from the bank's own texts).
        const Hinweise& wieder = pruefer.pruefen(blz, konto);
        QCOMPARE(wieder.text, text);
    }

    // The Sparkasse HagenHerdecke uses method E4, which Debian's ktoblzcheck
    // does not implement: said as a hint, the account is not judged.
    void methodeDemPrueferUnbekannt() {
        // Only when the installed library rejects E4 as unknown can the MethodeUnbekannt hint be
        // expected, so with a library that knows it the test is skipped.
        if (checkerKennt("E4"))
            QSKIP("Diese ktoblzcheck-Version kennt die Methode E4.");
        HinweisPruefer pruefer(m_gebaut);
        // A one-digit and a ten-digit account get the same hint and no check-digit verdict,
        // because the method is not run at all.
        for (const char* konto : {"1", "1234567890"}) {
            const Hinweise& h = pruefer.pruefen(QStringLiteral("45050001"), QString::fromLatin1(konto));
            QCOMPARE(h.arten, quint32(hinweis::MethodeUnbekannt));
            QCOMPARE(h.text, QStringLiteral("Prüfziffermethode E4 ist der Prüfung unbekannt, Kontonummer nicht geprüft"));
        }
        // A known method right after it is checked as usual.
        QCOMPARE(pruefer.pruefen(QStringLiteral("12030000"), QStringLiteral("9290702")).arten,
                 quint32(hinweis::PruefzifferFalsch));
    }

    // The extended Bundesbank file carries the IBAN rule; the standard rule
    // (0000, any version) gives no hint. A bank's main record decides, also
    // when a branch record comes first in the file.
    void ibanRegelUndHauptsatz() {
        // Six records in the extended format, written below with CRLF line ends.
        const QString liste = m_tmp.filePath(QStringLiteral("erweitert.txt"));
        {
            QFile f(liste);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 11110000 and 11110001 carry rules 000000 and 000001 and give no hint; 22220000
            // carries 004200; for 33330000 a branch record (mark 2, not deleted) precedes the main
            // record (mark 1, deleted, successor 11110000); 44440000 is deleted with successor
            // 00000000 and carries rule 001000.
            f.write(erweiterterSatz("11110000", '1', "09", '0', "00000000", "000000") + "\r\n" +
                    erweiterterSatz("11110001", '1', "09", '0', "00000000", "000001") + "\r\n" +
                    erweiterterSatz("22220000", '1', "09", '0', "00000000", "004200") + "\r\n" +
                    erweiterterSatz("33330000", '2', "09", '0', "00000000", "000000") + "\r\n" +
                    erweiterterSatz("33330000", '1', "09", '1', "11110000", "000000") + "\r\n" +
                    erweiterterSatz("44440000", '1', "09", '1', "00000000", "001000") + "\r\n");
        }
        Programmdatenbank db;
        const QString pfad = m_tmp.filePath(QStringLiteral("erweitert.mdb"));
        // Creates an empty program database at the path so the import has a target; it is then
        // opened with the same password.
        ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
        QVERIFY(db.DatenbankOeffnen(pfad, StandardDatenbankPasswort()));
        BLZImportFehler fehler;
        // On failure the import fills fehler, whose message is shown.
        QVERIFY2(BLZImportieren(db, liste, nullptr, &fehler), qPrintable(fehler.meldung()));
        HinweisPruefer pruefer(db);
        QCOMPARE(pruefer.pruefen(QStringLiteral("11110000"), QStringLiteral("1")).text, QString());
        QCOMPARE(pruefer.pruefen(QStringLiteral("11110001"), QStringLiteral("1")).text, QString());
        const Hinweise& regel = pruefer.pruefen(QStringLiteral("22220000"), QStringLiteral("1"));
        QCOMPARE(regel.arten, quint32(hinweis::IbanRegel));
        QCOMPARE(regel.text, QStringLiteral("IBAN-Regel 004200: IBAN bei der Bank bestätigen lassen"));
        // The deleted main record wins over the earlier branch record, and its successor appears
        // in the text.
        QCOMPARE(pruefer.pruefen(QStringLiteral("33330000"), QStringLiteral("1")).text,
                 QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: 11110000"));
        // Successor 00000000 gives no successor part; the three texts follow the order deletion,
        // letters, IBAN rule.
        QCOMPARE(pruefer.pruefen(QStringLiteral("44440000"), QStringLiteral("ABC")).text,
                 QStringLiteral("Bankleitzahl wird gelöscht; Kontonummer enthält Buchstaben; "
                                "IBAN-Regel 001000: IBAN bei der Bank bestätigen lassen"));
        db.DatenbankSchliessen();
    }

    // Every bank code of the shipped table is found again, with the deletion
    // mark of its main record (the table the checker builds grows several
    // times while it reads this list).
    void jedeBankDerTabelle() {
        // Expected deletion mark per code, read from the same table the checker uses.
        QHash<QString, bool> geloescht; // by code: the main record's deletion mark
        {
            // Snapshot of the whole BLZ table, walked from first to last record.
            auto rs = m_gebaut.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext()) {
                const QString blz = dao::AlsText(rs->Value(QStringLiteral("BLZ")));
                const bool haupt = dao::AlsText(rs->Value(QStringLiteral("Merkmal"))) == QLatin1String("1");
                // The first record of a code sets its mark, and a main record (Merkmal 1)
                // overwrites it: a branch seen before the main record does not decide, and a
                // branch after it cannot change the main record's mark.
                if (haupt || !geloescht.contains(blz))
                    geloescht[blz] = dao::AlsText(rs->Value(QStringLiteral("Loeschung"))) == QLatin1String("1");
            }
        }
        // More than 3000 distinct codes shows the real table was read and not an empty one.
        QVERIFY(geloescht.size() > 3000);
        HinweisPruefer pruefer(m_gebaut);
        for (auto it = geloescht.cbegin(); it != geloescht.cend(); ++it) {
            // Letters: the account is not handed to the checker.
            const quint32 arten = pruefer.pruefen(it.key(), QStringLiteral("X")).arten;
            QVERIFY2(!(arten & hinweis::BlzUnbekannt), qPrintable(it.key()));
            QCOMPARE(bool(arten & hinweis::BlzGeloescht), it.value());
        }
        // A code not in the table gives the unknown bit together with the letters bit.
        QCOMPARE(pruefer.pruefen(QStringLiteral("00000000"), QStringLiteral("X")).arten,
                 quint32(hinweis::BlzUnbekannt | hinweis::KontoBuchstaben));
    }

    // Without a bank table the record's own hints remain; no row is called unknown.
    void ohneProgrammdatenbank() {
        // Default-constructed and never opened, so there is no bank table to look codes up in.
        const Programmdatenbank geschlossen;
        HinweisPruefer pruefer(geschlossen);
        // An unknown code gives no bits here, since nothing can be looked up; the letters and
        // too-short hints below come from the record alone.
        QCOMPARE(pruefer.pruefen(QStringLiteral("99999999"), QStringLiteral("1")).arten, 0u);
        QCOMPARE(pruefer.pruefen(QStringLiteral("37040044"), QStringLiteral("12A")).arten,
                 quint32(hinweis::KontoBuchstaben));
        QCOMPARE(pruefer.pruefen(QStringLiteral("3704"), QStringLiteral("1")).arten, quint32(hinweis::BlzKurz));
    }

    // A row counted with 0 does not raise the row total: three calls, one with 0, give 2 rows,
    // with per-kind counts 2 and 1; an untouched counter gives "Keine Hinweise".
    void zusammenfassung() {
        hinweis::Zaehler z;
        QCOMPARE(hinweis::Zusammenfassung(z), QStringLiteral("Keine Hinweise"));
        z.zaehlen(0);
        z.zaehlen(hinweis::PruefzifferFalsch | hinweis::BlzGeloescht);
        z.zaehlen(hinweis::PruefzifferFalsch);
        QCOMPARE(hinweis::Zusammenfassung(z),
                 QStringLiteral("Zeilen mit Hinweis: 2 (Prüfziffer falsch: 2, BLZ wird gelöscht: 1)"));
    }

    // A run gives every record with bank code and account its hints; what it
    // writes is the same with hints as without.
    void laufMitHinweisenSchreibtDasselbe() {
        // Seven records, expected in order as: passes, check digit fails, deleted with successor,
        // unknown code, empty account, too-short code, letters in account.
        const QString werte = QStringLiteral("('37040044','532013000'),('12030000','9290702'),('38050000','9290701'),"
                                             "('99999999','1'),('37040044',''),('3704004','1'),('37040044','12A');");
        // Two identical databases, one for the run with hints and one without.
        const QString mit = kunden(werte), ohne = kunden(werte);
        Aufzeichnung a, b;
        // Set alike on both records, so the two runs differ only in the hints switch.
        a.test = b.test = 0;
        KonvertierungsAuftrag am = KundenAuftrag(mit), ao = KundenAuftrag(ohne);
        ao.hinweise = false;
        KonvertierungAusfuehren(am, m_gebaut, a);
        KonvertierungAusfuehren(ao, m_gebaut, b);
        // The written tables must match, so the hints change nothing in the data.
        QCOMPARE(TabelleAlsText(mit), TabelleAlsText(ohne));
        QCOMPARE(a.spalte(ErgebnisSpalte::Hinweis),
                 (QStringList{QString(), QStringLiteral("Prüfziffer der Kontonummer falsch"),
                              QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: 37050198"),
                              QStringLiteral("Bankleitzahl unbekannt"), QString(),
                              QStringLiteral("Bankleitzahl kürzer als 8 Stellen"),
                              QStringLiteral("Kontonummer enthält Buchstaben")}));
        QCOMPARE(a.hinweisAufrufe, 6); // not for the record without account
        // With hints switched off the checker is never called.
        QCOMPARE(b.hinweisAufrufe, 0);
        // The report keeps its own texts.
        QCOMPARE(a.texte(), b.texte());
    }

    // The CSV file: BOM, header, ';', quoting of what needs it, record order.
    void csvZurueckgelesen() {
        const QString pfad = m_tmp.filePath(QStringLiteral("ergebnis.csv"));
        ErgebnisCsv csv;
        QVERIFY(csv.oeffnen(pfad));
        // The second row holds ';' and double quotes, the third a CRLF inside a cell: all three
        // need quoting to read back unchanged.
        const QList<QStringList> zeilen = {
            {QStringLiteral("37040044"), QStringLiteral("532013000"), QStringLiteral("Commerzbank"),
             QStringLiteral("COBADEFFXXX"), QStringLiteral("DE89370400440532013000"), QString()},
            {QStringLiteral("38050000"), QStringLiteral("1234567"), QStringLiteral("Sparkasse Köln; \"Süd\""),
             QStringLiteral("COLSDE33BON"), QStringLiteral("DE44380500000001234567"),
             QStringLiteral("Prüfziffer der Kontonummer falsch; Bankleitzahl wird gelöscht, Nachfolger: 37050198")},
            {QStringLiteral("99999999"), QStringLiteral("zwei\r\nZeilen"), QStringLiteral("Nicht ermittelbar"),
             QStringLiteral("Nicht ermittelbar"), QString(), QStringLiteral("Bankleitzahl unbekannt")},
        };
        for (const QStringList& z : zeilen) {
            // One cell per result column; z must have at least ErgebnisSpaltenAnzahl entries, here
            // six as in the header.
            QString zellen[ErgebnisSpaltenAnzahl];
            for (int i = 0; i < ErgebnisSpaltenAnzahl; ++i)
                zellen[i] = z[i];
            csv.zeile(zellen);
        }
        QVERIFY(!QFile::exists(pfad)); // appears only complete
        QVERIFY(csv.abschliessen());
        bool bom = false;
        // csvLesen reports through bom whether the file starts with a byte order mark.
        const QList<QStringList> gelesen = csvLesen(pfad, &bom);
        QVERIFY(bom);
        // Four rows: the header plus three records, so the CRLF inside the quoted cell did not
        // split a record.
        QCOMPARE(gelesen.size(), 4);
        QCOMPARE(gelesen[0], (QStringList{QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("Bankname"),
                                          QStringLiteral("BIC"), QStringLiteral("IBAN"), QStringLiteral("Hinweis")}));
        QCOMPARE(gelesen.mid(1), zeilen);
    }

    // The parent directories do not exist, so opening must fail and leave an error message for the
    // caller.
    void csvNichtAnlegbar() {
        ErgebnisCsv csv;
        QVERIFY(!csv.oeffnen(m_tmp.filePath(QStringLiteral("fehlt/ordner/ergebnis.csv"))));
        QVERIFY(!csv.fehler().isEmpty());
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TstHinweise)
#include "tst_hinweise.moc"
