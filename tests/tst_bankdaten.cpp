// Bank data: bank lookup and bank code list import on real program databases.
#include "bankdata/banksuche.h"
#include "bankdata/blzaktualisieren.h"
#include "bankdata/blzliste.h"
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "platform/dao/dao.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/konstanten.h"
#include "platform/settings/einstellungen.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text that stands for a database Null wherever rows are compared as string lists. zeilen()
// produces it for Null values, and zeileEinfuegen() turns it back into a null QVariant. A real
// field holding exactly this text could not be told apart from Null.
const QString Null = QStringLiteral("<Null>");

// Progress sink that records every call instead of showing anything. setBereich keeps the last
// range and counts how often a range was set. setWert appends each value in call order, so tests
// can compare whole sequences or just the last value reported.
class Protokoll : public Fortschritt {
public:
    // Each call overwrites the previous range; only the latest minimum and maximum stay visible to
    // the tests.
    void setBereich(int minimum, int maximum) override {
        this->minimum = minimum;
        this->maximum = maximum;
        ++bereiche;
    }
    // Values are kept in order so a test can check both the full run (2, 3, 4, …) and the last
    // line that was reached before a failure.
    void setWert(int wert) override { werte.append(wert); }
    int minimum = 0, maximum = 0, bereiche = 0;
    QList<int> werte;
};

// A fixed-width record of the Bundesbank file.
QByteArray festerSatz(const QByteArray& blz, char merkmal, const QByteArray& name, const QByteArray& ort,
                      const QByteArray& bic, bool mitIbanRegel = false) {
    // leftJustified with truncate true pads with blanks and cuts anything longer, so every field
    // takes exactly its width. For example, "Köln" in one byte per letter becomes 4 bytes plus 31
    // blanks.
    auto feld = [](const QByteArray& t, int breite) { return t.leftJustified(breite, ' ', true); };
    // Widths add up to 8+1+58+5+35+27+5+11+2+6+1+1+8 = 168 characters. The name fills both the
    // 58-wide and the 27-wide field. Postcode, PAN, check method, record number, change flag,
    // deletion flag and successor code are fixed values, which later tests read back by column.
    QByteArray z = feld(blz, 8) + QByteArray(1, merkmal) + feld(name, 58) + feld("50447", 5) + feld(ort, 35) +
                   feld(name, 27) + feld("24370", 5) + feld(bic, 11) + feld("13", 2) + feld("006143", 6) + "U" +
                   "0" + feld("00000000", 8);
    // Six more characters make the 174-character form. bundesbankFixedWidth expects this text back
    // in column 13, and Null there when the record is only 168 long.
    if (mitIbanRegel)
        z += "000000";
    return z;
}

} // namespace

// Each test gets a new program database: init creates Daten<n>.mdb and opens it into m_banken, and
// cleanup closes it. m_nr is a single counter shared by databases, list files and settings files,
// so no two files of one run share a name.
class TstBankdaten : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_db;
    Programmdatenbank m_banken;
    int m_nr = 0;

    // Writes the bytes unchanged into a new file liste<n>.csv. The QFile closes at the end of the
    // scope, so the content is on disk before the path is handed to the import. If the file cannot
    // be written, the whole test run stops.
    QString datei(const QByteArray& inhalt) {
        const QString pfad = m_tmp.filePath(QStringLiteral("liste%1.csv").arg(++m_nr));
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(inhalt);
        return pfad;
    }

    // Rows of BLZ, each as its column texts ("<Null>" for Null), in insertion order.
    QList<QStringList> zeilen() {
        // Walks a snapshot recordset in the order it yields rows and turns every field into text
        // or the Null marker. Whole tables can then be compared with QCOMPARE as lists of string
        // lists.
        QList<QStringList> alle;
        auto rs = m_banken.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            QStringList z;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                z << (dao::IstNull(v) ? Null : v.toString());
            }
            alle << z;
            rs->MoveNext();
        }
        return alle;
    }

    // Fields are set by position, so werte must follow the table's column order. Callers pass the
    // output of zeile(), which gives every column a value. The Null marker becomes a null
    // QVariant.
    void zeileEinfuegen(const QStringList& werte) {
        auto rs = m_banken.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenDynaset);
        rs->AddNew();
        for (int i = 0; i < werte.size(); ++i)
            rs->SetValue(i, werte[i] == Null ? QVariant() : QVariant(werte[i]));
        rs->Update();
    }

    // A short row in the table's column order, the rest Null.
    static QStringList zeile(const QStringList& anfang) {
        // Appends Null markers until the list is as long as BlzSpalten(); a list that is already
        // long enough is returned unchanged. With three values and 14 columns, 11 Nulls follow.
        QStringList z = anfang;
        while (z.size() < BlzSpalten().size())
            z << Null;
        return z;
    }

    // The directory answers `blz` as the saved query does: name, BIC and failure.
    static void wieDieAbfrage(const Programmdatenbank& db, const Bankverzeichnis& verzeichnis, const QString& blz) {
        // Both sides start from the same placeholder "a" and error number 0. Outputs that one side
        // leaves untouched therefore compare equal, and outputs written before a throw must match
        // too. For error 94, for example, the name is set and the BIC is not, on both sides.
        QString n1 = QStringLiteral("a"), b1 = QStringLiteral("a"), n2 = QStringLiteral("a"), b2 = QStringLiteral("a");
        int f1 = 0, f2 = 0;
        try {
            BankNameBICErmitteln(db, blz, n1, b1);
        } catch (const Fehler& f) {
            f1 = f.Number();
        }
        try {
            verzeichnis.BankNameBICErmitteln(blz, n2, b2);
        } catch (const Fehler& f) {
            f2 = f.Number();
        }
        QCOMPARE(n2, n1);
        QCOMPARE(b2, b1);
        QCOMPARE(f2, f1);
    }

private Q_SLOTS:
    // The counter gives each test a database file of its own, created with the standard password.
    // If opening it fails, the test fails before any fixture row is inserted.
    void init() {
        m_db = m_tmp.filePath(QStringLiteral("Daten%1.mdb").arg(++m_nr));
        ProgrammDatenbankAnlegen(m_db, StandardDatenbankPasswort());
        QVERIFY(m_banken.DatenbankOeffnen(m_db, StandardDatenbankPasswort()));
    }
    void cleanup() { m_banken.DatenbankSchliessen(); }

    // The rows are inserted by lookup() itself. "Nicht ermittelbar" is the answer for any code
    // with no match. Blanks around a code are not trimmed, so " 37040044" finds nothing. A main
    // record (feature 1) wins over a branch row inserted before it. Of two main records, the first
    // in file order wins.
    void lookup_data() {
        QTest::addColumn<QString>("blz");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bic");
        QTest::newRow("main record preferred over earlier branch")
            << QStringLiteral("37040044") << QStringLiteral("Commerzbank") << QStringLiteral("COBADEFFXXX");
        QTest::newRow("unknown bank code") << QStringLiteral("99999999") << QStringLiteral("Nicht ermittelbar")
                                           << QStringLiteral("Nicht ermittelbar");
        QTest::newRow("blank before the code is kept") << QStringLiteral(" 37040044")
                                                       << QStringLiteral("Nicht ermittelbar")
                                                       << QStringLiteral("Nicht ermittelbar");
        QTest::newRow("blank after the code is kept") << QStringLiteral("37040044 ")
                                                      << QStringLiteral("Nicht ermittelbar")
                                                      << QStringLiteral("Nicht ermittelbar");
        QTest::newRow("several rows, first in file order wins")
            << QStringLiteral("10010010") << QStringLiteral("Postbank Berlin") << QStringLiteral("PBNKDEFFXXX");
        QTest::newRow("umlauts") << QStringLiteral("38050000") << QStringLiteral("Sparkasse Köln/Bonn Süd")
                                 << QStringLiteral("COLSDE33XXX");
        QTest::newRow("empty code") << QString() << QStringLiteral("Nicht ermittelbar")
                                    << QStringLiteral("Nicht ermittelbar");
    }
    void lookup() {
        QFETCH(QString, blz);
        QFETCH(QString, name);
        QFETCH(QString, bic);
        // Insertion order is the point of this fixture. The branch row of 37040044 comes before
        // its main record, and 10010010 has two main records with different names and BICs.
        zeileEinfuegen(zeile({QStringLiteral("37040044"), QStringLiteral("2"), QStringLiteral("Commerzbank Filiale")}));
        zeileEinfuegen(zeile({QStringLiteral("37040044"), QStringLiteral("1"), QStringLiteral("Commerzbank"), Null, Null,
                              Null, Null, QStringLiteral("COBADEFFXXX")}));
        zeileEinfuegen(zeile({QStringLiteral("10010010"), QStringLiteral("1"), QStringLiteral("Postbank Berlin"), Null,
                              Null, Null, Null, QStringLiteral("PBNKDEFFXXX")}));
        zeileEinfuegen(zeile({QStringLiteral("10010010"), QStringLiteral("1"), QStringLiteral("Postbank Zweit"), Null,
                              Null, Null, Null, QStringLiteral("PBNKDEFFZZZ")}));
        zeileEinfuegen(zeile({QStringLiteral("38050000"), QStringLiteral("1"), QStringLiteral("Sparkasse Köln/Bonn Süd"),
                              Null, Null, Null, Null, QStringLiteral("COLSDE33XXX")}));
        // Both outputs start as "vorher", so each row also proves that the lookup overwrites them,
        // even for codes that are not found.
        QString n = QStringLiteral("vorher"), b = QStringLiteral("vorher");
        BankNameBICErmitteln(m_banken, blz, n, b);
        QCOMPARE(n, name);
        QCOMPARE(b, bic);
    }

    // A name-only bank raises 94 after the name is handed out, while the BIC keeps its old value.
    // A row with a Null name raises 94 with neither output written. Together these pin down the
    // order: name first, then BIC, stopping at the first Null.
    void lookupNullBicRaises94AfterName() {
        zeileEinfuegen(zeile({QStringLiteral("12345678"), QStringLiteral("1"), QStringLiteral("Bank ohne BIC")}));
        zeileEinfuegen(zeile({QStringLiteral("87654321"), QStringLiteral("1"), Null, Null, Null, Null, Null,
                              QStringLiteral("NONAMEXXXXX")}));
        QString n = QStringLiteral("alt"), b = QStringLiteral("alt");
        try {
            BankNameBICErmitteln(m_banken, QStringLiteral("12345678"), n, b);
            QFAIL("no error raised");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), 94);
        }
        QCOMPARE(n, QStringLiteral("Bank ohne BIC"));
        QCOMPARE(b, QStringLiteral("alt"));
        // Both outputs are reset so the second case cannot pass on values left over from the
        // first.
        n = b = QStringLiteral("alt");
        try {
            BankNameBICErmitteln(m_banken, QStringLiteral("87654321"), n, b);
            QFAIL("no error raised");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), 94);
        }
        QCOMPARE(n, QStringLiteral("alt"));
        QCOMPARE(b, QStringLiteral("alt"));
    }

    // Bankverzeichnis is built once from the table. It must treat codes as text: "0123" and "123"
    // stay distinct, " 123" with a blank finds nothing, and a bank without a BIC still fails with
    // 94. A second round checks that repeated lookups through the directory answer the same as the
    // first.
    void runCacheAnswersLikeTheQuery() {
        zeileEinfuegen(zeile({QStringLiteral("0123"), QStringLiteral("1"), QStringLiteral("Null-Bank"), Null, Null, Null,
                              Null, QStringLiteral("NULLDEFFXXX")}));
        zeileEinfuegen(zeile({QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("Kurz-Bank"), Null, Null, Null,
                              Null, QStringLiteral("KURZDEFFXXX")}));
        zeileEinfuegen(zeile({QStringLiteral("12345678"), QStringLiteral("1"), QStringLiteral("Bank ohne BIC")}));
        // The directory is built only after all fixture rows are inserted, so its snapshot
        // contains them.
        const Bankverzeichnis puffer(m_banken);
        for (int runde = 0; runde < 2; ++runde) {
            for (const QString& blz : {QStringLiteral("0123"), QStringLiteral("123"), QStringLiteral(" 123"),
                                       QStringLiteral("99999999"), QStringLiteral("12345678")})
                wieDieAbfrage(m_banken, puffer, blz);
        }
        QString n, b;
        puffer.BankNameBICErmitteln(QStringLiteral("0123"), n, b);
        QCOMPARE(n, QStringLiteral("Null-Bank"));
        puffer.BankNameBICErmitteln(QStringLiteral("123"), n, b);
        QCOMPARE(n, QStringLiteral("Kurz-Bank"));
    }

    // With the database closed, the lookup must raise error 91 rather than return "Nicht
    // ermittelbar".
    void lookupWithoutDatabaseRaises() {
        m_banken.DatenbankSchliessen();
        QString n, b;
        try {
            BankNameBICErmitteln(m_banken, QStringLiteral("37040044"), n, b);
            QFAIL("no error raised");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), 91);
        }
    }

    // erwartet holds only the leading columns; import() pads them with Null through zeile(). The
    // first line of each file is always skipped as a header. Fields are split on ';' with no quote
    // handling. An empty field becomes Null.
    void import_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<QStringList>>("erwartet"); // only the first columns that matter; the rest must be Null
        // The header names do not matter to BLZImportieren; only the fact that this first line is
        // skipped does.
        const QByteArray kopf = "BLZ;Merkmal;Name;PLZ;Ort\r\n";
        QTest::newRow("header only empties the table") << kopf << true << QList<QStringList>{};
        QTest::newRow("null middle field")
            << kopf + "10000000;;Bundesbank\r\n" << true
            << QList<QStringList>{{QStringLiteral("10000000"), Null, QStringLiteral("Bundesbank")}};
        QTest::newRow("trailing separator gives a Null next column")
            << kopf + "10000000;1;\r\n" << true << QList<QStringList>{{QStringLiteral("10000000"), QStringLiteral("1"), Null}};
        // Fourteen values plus a trailing ';' give a fifteenth, empty field. That is one more than
        // the table's columns, so the whole import fails.
        QTest::newRow("trailing separator past the last column fails")
            << kopf + "1;2;3;4;5;6;7;8;9;10;11;12;13;14;\r\n" << false << QList<QStringList>{};
        QTest::newRow("every column filled")
            << kopf + "1;2;3;4;5;6;7;8;9;10;11;12;13;14\r\n" << true
            << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                   QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                                   QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")}};
        QTest::newRow("too many fields fails") << kopf + "1;2\r\n1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\r\n" << false
                                               << QList<QStringList>{};
        // The empty line gives an empty field list, and zeile() pads it to a row that is Null in
        // every column.
        QTest::newRow("empty line adds an empty row")
            << kopf + "1;x\r\n\r\n2;y\r\n" << true
            << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("x")}, {}, {QStringLiteral("2"), QStringLiteral("y")}};
        // Quotes are not processed: they stay in the text. The ';' inside the quotes still splits,
        // so "\"Bank; \"" becomes "\"Bank" and " \"".
        QTest::newRow("quotes and blanks kept")
            << kopf + " 10000000 ;\"1\";\"Bank; \"\r\n" << true
            << QList<QStringList>{{QStringLiteral(" 10000000 "), QStringLiteral("\"1\""), QStringLiteral("\"Bank"),
                                   QStringLiteral(" \"")}};
        // The first line is dropped even though it is no real header, for every kind of line end.
        QTest::newRow("CR-only line ends") << QByteArray("Kopf\r1;a\r2;b") << true
                                           << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("a")},
                                                                 {QStringLiteral("2"), QStringLiteral("b")}};
        QTest::newRow("CRLF, last line without end") << QByteArray("Kopf\r\n1;a\r\n2;b") << true
                                                     << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("a")},
                                                                           {QStringLiteral("2"), QStringLiteral("b")}};
        QTest::newRow("LF-only line ends") << QByteArray("Kopf\n1;a\n2;b\n") << true
                                           << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("a")},
                                                                 {QStringLiteral("2"), QStringLiteral("b")}};
        // The bytes are Windows-1252: \xf6, \x80 and \xdf must arrive as ö, € and ß.
        QTest::newRow("Windows-1252 umlauts and euro sign")
            << kopf + "1;1;K\xf6lner Bank \x80 \xdf\r\n" << true
            << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Kölner Bank € ß")}};
    }
    void import() {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, ok);
        QFETCH(QList<QStringList>, erwartet);
        // This row is present before every import. After a success it must be gone, because the
        // row counts must match exactly. After a failure it must be the only row left.
        const QStringList alt = zeile({QStringLiteral("alt"), QStringLiteral("1"), QStringLiteral("Alte Bank")});
        zeileEinfuegen(alt);
        QCOMPARE(BLZImportieren(m_banken, datei(inhalt), nullptr), ok);
        const QList<QStringList> ist = zeilen();
        if (!ok) {
            // A failed import leaves the table exactly as it was.
            QCOMPARE(ist, QList<QStringList>{alt});
            return;
        }
        QCOMPARE(ist.size(), erwartet.size());
        for (int i = 0; i < erwartet.size(); ++i)
            QCOMPARE(ist[i], zeile(erwartet[i]));
    }

    // The header starts like a Bundesbank CSV, but the record is unquoted, so the file is read as
    // a maker's list. The quotes stay in the name, and the trailing empty line becomes a row of
    // its own.
    void makersListWithBundesbankNamesStaysRaw() {
        QVERIFY(BLZImportieren(m_banken, datei("Bankleitzahl;Merkmal;Name\r\n37040044;1;\"Commerzbank\"\r\n\r\n"), nullptr));
        const QList<QStringList> ist = zeilen();
        QCOMPARE(ist.size(), 2); // the empty line is a row of its own, as in any maker's list
        QCOMPARE(ist[0][2], QStringLiteral("\"Commerzbank\""));
    }

    // Both an empty file and a missing one fail before any progress value is reported, and the
    // single old row survives.
    void emptyOrMissingFileLeavesTableUntouched() {
        zeileEinfuegen(zeile({QStringLiteral("alt")}));
        Protokoll p;
        QVERIFY(!BLZImportieren(m_banken, datei(QByteArray()), &p));
        QVERIFY(!BLZImportieren(m_banken, m_tmp.filePath(QStringLiteral("gibt-es-nicht.csv")), &p));
        QCOMPARE(zeilen().size(), 1);
        QVERIFY(p.werte.isEmpty());
    }

    void failureAtLateLineKeepsOldTable() {
        for (int i = 0; i < 3; ++i)
            zeileEinfuegen(zeile({QStringLiteral("alt%1").arg(i)}));
        const QList<QStringList> vorher = zeilen();
        QByteArray inhalt = "Kopf\r\n";
        for (int i = 2; i <= 600; ++i)
            inhalt += i == 500 ? QByteArray("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\r\n")
                               : QByteArray::number(10000000 + i) + ";1;Bank " + QByteArray::number(i) + "\r\n";
        Protokoll p;
        QVERIFY(!BLZImportieren(m_banken, datei(inhalt), &p));
        QCOMPARE(zeilen(), vorher);
        QCOMPARE(p.werte.last(), 499);
    }

    void progressCountsLines() {
        QByteArray inhalt = "Kopf\r\n";
        for (int i = 0; i < 5; ++i)
            inhalt += "1000000" + QByteArray::number(i) + ";1\r\n";
        Protokoll p;
        QVERIFY(BLZImportieren(m_banken, datei(inhalt), &p));
        QCOMPARE(p.minimum, 1);
        QCOMPARE(p.maximum, 19350);
        QCOMPARE(p.werte, (QList<int>{2, 3, 4, 5, 6}));
    }

    void progressBeyondItsRange() {
        QByteArray inhalt = "Kopf\r\n";
        for (int i = 0; i < 20000; ++i)
            inhalt += QByteArray::number(10000000 + i) + ";1\r\n";
        Protokoll p;
        QVERIFY(BLZImportieren(m_banken, datei(inhalt), &p));
        QCOMPARE(p.werte.last(), 20001);
        QVERIFY(p.maximum >= 20001);
        QCOMPARE(zeilen().size(), 20000);
    }

    // Both lengths of the Bundesbank fixed-width record must be recognised and imported.
    void bundesbankFixedWidth_data() {
        QTest::addColumn<bool>("mitIbanRegel");
        QTest::newRow("168 characters") << false;
        QTest::newRow("174 characters with IBAN rule") << true;
    }
    void bundesbankFixedWidth() {
        QFETCH(bool, mitIbanRegel);
        // The first record is a main record with a BIC; the second is a branch of the same code
        // with an empty BIC and a different town.
        const QByteArray inhalt = festerSatz("37040044", '1', "Commerzbank", "K\xf6ln", "COBADEFFXXX", mitIbanRegel) +
                                  "\r\n" + festerSatz("37040044", '2', "Commerzbank", "Bergisch Gladbach", "", mitIbanRegel) +
                                  "\r\n";
        // The first record alone, exactly 168 or 174 bytes long, is enough to recognise the
        // format.
        QCOMPARE(ListenFormatErkennen(inhalt.left(mitIbanRegel ? 174 : 168)), ListenFormat::BundesbankFest);
        QVERIFY(BLZImportieren(m_banken, datei(inhalt), nullptr));
        const QList<QStringList> ist = zeilen();
        // Two lines give two rows: unlike the semicolon lists, nothing is skipped as a header.
        QCOMPARE(ist.size(), 2); // no header line: the first line is a record
        // The padding is trimmed from every field, and the town byte \xf6 arrives as ö. Column 12
        // is the successor code. Column 13 holds the IBAN rule, or Null in the short form. The
        // branch's blank BIC is stored as Null.
        QCOMPARE(ist[0].mid(0, 8), (QStringList{QStringLiteral("37040044"), QStringLiteral("1"),
                                                QStringLiteral("Commerzbank"), QStringLiteral("50447"),
                                                QStringLiteral("Köln"), QStringLiteral("Commerzbank"),
                                                QStringLiteral("24370"), QStringLiteral("COBADEFFXXX")}));
        QCOMPARE(ist[0][12], QStringLiteral("00000000"));
        QCOMPARE(ist[0][13], mitIbanRegel ? QStringLiteral("000000") : Null);
        QCOMPARE(ist[1][7], Null);
        QString n, b;
        // The lookup must find the main record's BIC even though a branch row with a Null BIC has
        // the same code.
        BankNameBICErmitteln(m_banken, QStringLiteral("37040044"), n, b);
        QCOMPARE(b, QStringLiteral("COBADEFFXXX"));
    }

    // The file's first record is a branch record (feature 2): the file is
    // still told by its fixed width, the first line is a record, not a header.
    void bundesbankFixedWidthStartingWithBranch() {
        // The file starts with a branch record with a blank BIC. Detection still goes by width,
        // and all three records become rows.
        const QByteArray inhalt = festerSatz("37040044", '2', "Commerzbank", "Bergisch Gladbach", "") + "\r\n" +
                                  festerSatz("37040044", '1', "Commerzbank", "K\xf6ln", "COBADEFFXXX") + "\r\n" +
                                  festerSatz("10000000", '1', "BBk Berlin", "Berlin", "MARKDEF1100") + "\r\n";
        QVERIFY(BLZImportieren(m_banken, datei(inhalt), nullptr));
        const QList<QStringList> ist = zeilen();
        QCOMPARE(ist.size(), 3);
        QCOMPARE(ist[0].mid(0, 5), (QStringList{QStringLiteral("37040044"), QStringLiteral("2"),
                                                QStringLiteral("Commerzbank"), QStringLiteral("50447"),
                                                QStringLiteral("Bergisch Gladbach")}));
        QCOMPARE(ist[0][7], Null);
        QCOMPARE(ist[1][4], QStringLiteral("Köln"));
        QString n, b;
        BankNameBICErmitteln(m_banken, QStringLiteral("37040044"), n, b);
        QCOMPARE(b, QStringLiteral("COBADEFFXXX"));
        BankNameBICErmitteln(m_banken, QStringLiteral("10000000"), n, b);
        QCOMPARE(n, QStringLiteral("BBk Berlin"));
    }

    // A failed import says why: the line and what was wrong; a good one leaves no reason.
    void importReportsReason_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<int>("zeile");
        QTest::addColumn<QString>("text");
        const QByteArray fest = festerSatz("37040044", '1', "Commerzbank", "K\xf6ln", "COBADEFFXXX");
        QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("Die Datei ist leer.");
        QTest::newRow("too many fields")
            << QByteArray("Kopf\r\n1;2\r\n1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\r\n3;4\r\n") << 3
            << QStringLiteral("Die Zeile hat 15 Felder, die Tabelle BLZ nur 14 Spalten.");
        QTest::newRow("short fixed-width line") << fest + "\r\n" + fest + "\r\n" + fest.left(100) + "\r\n" << 3
                                                << QStringLiteral("Die Zeile hat nicht das feste Format der "
                                                                  "Bankleitzahlendatei (168 oder 174 Zeichen), "
                                                                  "sondern 100 Zeichen.");
        QTest::newRow("line numbers count empty lines of a fixed-width file")
            << fest + "\r\n\r\n\r\nkurz\r\n" << 4
            << QStringLiteral("Die Zeile hat nicht das feste Format der Bankleitzahlendatei (168 oder 174 Zeichen), "
                              "sondern 4 Zeichen.");
        QTest::newRow("good list") << QByteArray("Kopf\r\n1;2\r\n") << 0 << QString();
    }
    void importReportsReason() {
        QFETCH(QByteArray, inhalt);
        QFETCH(int, zeile);
        QFETCH(QString, text);
        // The preset 99 and "vorher" show that both fields are overwritten, reset to 0 and empty
        // on success.
        BLZImportFehler fehler{99, QStringLiteral("vorher")};
        QCOMPARE(BLZImportieren(m_banken, datei(inhalt), nullptr, &fehler), text.isEmpty());
        QCOMPARE(fehler.zeile, zeile);
        QCOMPARE(fehler.text, text);
        // meldung() adds "Zeile n: " only when a line is known; otherwise it is the bare text.
        QCOMPARE(fehler.meldung(), zeile ? QStringLiteral("Zeile %1: %2").arg(zeile).arg(text) : text);
    }

    // A missing file reports no line and names the path. A closed database gives its own message
    // without a line prefix.
    void importReportsMissingFileAndDatabase() {
        BLZImportFehler fehler;
        const QString fehlt = m_tmp.filePath(QStringLiteral("gibt-es-nicht.csv"));
        QVERIFY(!BLZImportieren(m_banken, fehlt, nullptr, &fehler));
        QCOMPARE(fehler.zeile, 0);
        QVERIFY2(fehler.text.startsWith(QStringLiteral("Die Datei %1 kann nicht geöffnet werden").arg(fehlt)),
                 qPrintable(fehler.text));
        m_banken.DatenbankSchliessen();
        QVERIFY(!BLZImportieren(m_banken, datei("Kopf\r\n1;2\r\n"), nullptr, &fehler));
        QCOMPARE(fehler.meldung(), QStringLiteral("Die Programmdatenbank ist nicht geöffnet."));
    }

    // A row the table refuses fails at its line, with the engine's number and text.
    void importReportsStoreFailure() {
        dao::sqlcipher::schemaAusfuehren(m_banken.db(), QStringLiteral("CREATE TRIGGER BLZ_pruefen BEFORE INSERT ON BLZ "
                                                                  "WHEN NEW.BLZ = '10000002' "
                                                                  "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        zeileEinfuegen(zeile({QStringLiteral("alt")}));
        QByteArray inhalt = "Kopf\r\n";
        for (int i = 0; i < 5; ++i)
            inhalt += "1000000" + QByteArray::number(i) + ";1\r\n";
        BLZImportFehler fehler;
        QVERIFY(!BLZImportieren(m_banken, datei(inhalt), nullptr, &fehler));
        QCOMPARE(fehler.zeile, 4);
        QVERIFY2(fehler.text.startsWith(QStringLiteral("Der Datensatz konnte nicht gespeichert werden (Fehler ")),
                 qPrintable(fehler.text));
        QCOMPARE(zeilen().size(), 1);
    }

    // What is looked at before a list may replace the table: the whole file,
    // to its last line and byte. A refused list names the first line that is no bank record.
    void listCheck_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("grund"); // empty: accepted
        QTest::addColumn<int>("banken");
        const QByteArray kopf = "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n";
        const QByteArray bank1 = "10000000;1;Bundesbank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n";
        const QByteArray bank2 = "37040044;1;Commerzbank;50447;K\xf6ln;Commerzbank K\xf6ln;24370;COBADEFFXXX\r\n";
        const QByteArray filiale = "37040044;2;Commerzbank;51432;Bergisch Gladbach;Commerzbank;24370;\r\n";
        const QByteArray csvKopf = "\"Bankleitzahl\";\"Merkmal\";\"Bezeichnung\";\"PLZ\";\"Ort\";\"BIC\"\r\n";
        const QByteArray csv1 = "\"10000000\";\"1\";\"Bundesbank\";\"10591\";\"Berlin\";\"MARKDEF1100\"\r\n";
        const QByteArray fest = festerSatz("37040044", '1', "Commerzbank", "K\xf6ln", "COBADEFFXXX") + "\r\n";
        QTest::newRow("maker's list") << kopf + bank1 + bank2 + filiale << QString() << 2;
        QTest::newRow("three fields") << QByteArray("BLZ;Merkmal;Name\r\n37040044;1;Commerzbank\r\n") << QString() << 1;
        QTest::newRow("line ends CR only") << QByteArray("BLZ;Merkmal;Name\r37040044;1;Commerzbank\r") << QString() << 1;
        QTest::newRow("quoted Bundesbank CSV") << csvKopf + csv1 << QString() << 1;
        QTest::newRow("Bundesbank fixed-width, one record") << fest << QString() << 1;
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Die Datei ist leer.") << 0;
        // A web page is recognised even after a UTF-8 byte order mark and leading blanks.
        QTest::newRow("HTML error page") << QByteArray("<!DOCTYPE html>\r\n<html><body>404</body></html>")
                                         << QStringLiteral("sondern eine Webseite") << 0;
        QTest::newRow("HTML after byte order mark and blanks") << QByteArray("\xEF\xBB\xBF  <html>\n</html>")
                                                               << QStringLiteral("sondern eine Webseite") << 0;
        QTest::newRow("header only") << kopf << QStringLiteral("keine einzige Bankleitzahl") << 0;
        // Cut off in the middle of a line: the last line has no line break, whether it is short of fields or not.
        QTest::newRow("maker's list cut mid-line") << kopf + bank1 + bank2 + "60060000;1;D"
                                                   << QStringLiteral("Die Liste endet mitten in Zeile 4") << 0;
        QTest::newRow("Bundesbank CSV cut mid-line") << csvKopf + csv1 + "\"60060000\";\"1\";\"D"
                                                     << QStringLiteral("Die Liste endet mitten in Zeile 3") << 0;
        QTest::newRow("fixed-width cut mid-line") << fest + fest.left(120)
                                                  << QStringLiteral("Die Liste endet mitten in Zeile 2") << 0;
        // A complete record that lacks only its final CRLF still counts as cut off.
        QTest::newRow("last line whole but without line break") << kopf + bank1 + bank2.chopped(2)
                                                                 << QStringLiteral("Die Liste endet mitten in Zeile 3") << 0;
        // Field counts are compared with the header's 8 fields, not with the table's columns.
        QTest::newRow("record short of fields")
            << kopf + bank1 + "37040044;1;Commerzbank\r\n" + bank2
            << QStringLiteral("Zeile 3: Die Zeile hat 3 Felder, die Kopfzeile 8") << 0;
        QTest::newRow("one bank, then 5000 sentences")
            << kopf + bank1 + QByteArray("Dies ist ein Satz ohne Trennzeichen.\r\n").repeated(5000)
            << QStringLiteral("Zeile 3: Die Zeile hat 1 Felder, die Kopfzeile 8") << 0;
        QTest::newRow("one bank, then other semicolon text")
            << kopf + bank1 + QByteArray("Hinweis;Text;a;b;c;d;e;f\r\n").repeated(5000)
            << QStringLiteral("Zeile 3: Die Zeile beginnt nicht mit einer Bankleitzahl aus acht Ziffern.") << 0;
        // 73 is odd, so (i*73+11) % 256 runs through all 256 byte values in every 256 steps. The
        // 4096 bytes hold each value 16 times, including NUL, CR and LF. Because the line breaks
        // can fall anywhere, only the "Zeile 3: " prefix is checked.
        QByteArray binaer(4096, '\0');
        for (int i = 0; i < binaer.size(); ++i)
            binaer[i] = char((i * 73 + 11) % 256);
        QTest::newRow("one bank, then binary data") << kopf + bank1 + binaer + "\r\n" << QStringLiteral("Zeile 3: ") << 0;
        // 1 << 20 is 1048576 letters in the name field, far above the 58 that the fixed-width name
        // field also allows.
        QTest::newRow("one long line after a bank code")
            << kopf + "10000000;1;" + QByteArray(1 << 20, 'x') + ";10591;Berlin;BBk;20100;MARKDEF1100\r\n"
            << QStringLiteral("Zeile 2: Das Feld „Bezeichnung“ ist 1048576 Zeichen lang; erlaubt sind höchstens 58.") << 0;
        // 50 << 20 bytes on one line must be refused by the 4 MB line limit, not by a field check.
        QTest::newRow("a line of 50 MB") << kopf + "10000000;1;" + QByteArray(50 << 20, 'x') + "\r\n"
                                         << QStringLiteral("Zeile 2: Die Zeile ist länger als 4 MB") << 0;
        // The literal is split after \x01 so the following 'b', a hex digit, is not taken into the
        // escape.
        QTest::newRow("control characters in a name")
            << kopf + "10000000;1;Bundes\x01" "bank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
            << QStringLiteral("Zeile 2: Das Feld „Bezeichnung“ enthält Steuerzeichen") << 0;
        // A seven-digit code must fail the eight-digit rule for the first field.
        QTest::newRow("bank code of seven digits") << kopf + bank1 + "3704004;1;A;50447;K;A;24370;\r\n"
                                                   << QStringLiteral("Zeile 3: Die Zeile beginnt nicht mit einer Bankleitzahl") << 0;
        QTest::newRow("feature 3") << kopf + "10000000;3;Bundesbank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
                                   << QStringLiteral("Zeile 2: Das Merkmal ist „3“, nicht 1 oder 2.") << 0;
        QTest::newRow("no name") << kopf + "10000000;1;;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
                                 << QStringLiteral("Zeile 2: Die Bezeichnung der Bank fehlt.") << 0;
        QTest::newRow("BIC of the wrong form") << kopf + "10000000;1;Bundesbank;10591;Berlin;BBk;20100;MARK1100\r\n"
                                               << QStringLiteral("Zeile 2: „MARK1100“ ist kein BIC.") << 0;
        // The check refuses an empty line inside a maker's list, although BLZImportieren stores
        // such a line as an empty row.
        QTest::newRow("empty line in the maker's list") << kopf + bank1 + "\r\n" + bank2
                                                        << QStringLiteral("Zeile 3: Die Zeile ist leer.") << 0;
        // A fixed-width record whose feature is neither 1 nor 2 is refused at its own line.
        QTest::newRow("fixed-width record with a bad feature")
            << fest + festerSatz("37040044", '7', "Commerzbank", "K\xf6ln", "") + "\r\n"
            << QStringLiteral("Zeile 2: Das Merkmal ist „7“") << 0;
    }
    // Every row also checks that a missing file is reported as unreadable rather than empty.
    void listCheck() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, grund);
        QFETCH(int, banken);
        const ListenBefund befund = BLZListePruefen(datei(inhalt));
        if (grund.isEmpty()) {
            QCOMPARE(befund.grund, QString());
            QCOMPARE(befund.banken, banken);
        } else {
            QVERIFY2(befund.grund.contains(grund), qPrintable(befund.grund));
        }
        QVERIFY(BLZListePruefen(m_tmp.filePath(QStringLiteral("fehlt.csv"))).grund.contains(QStringLiteral("kann nicht gelesen werden")));
    }

    // The Bundesbank's own file passes the check whole, with all its banks.
    void realBundesbankFilePasses() {
        // The bank code file the build used must pass whole. Branch records make the record count
        // larger than the bank count.
        const ListenBefund befund = BLZListePruefen(QStringLiteral(KONTOFLUX_BLZ_DATEI));
        QCOMPARE(befund.grund, QString());
        QVERIFY(befund.banken > 3000);
        QVERIFY(befund.saetze > befund.banken);
    }

    // A list is read by what it is: a byte order mark, else valid UTF-8, else
    // the format's 8-bit set; the names arrive with their umlauts in every
    // format, and the old table is replaced whole.
    void listEncodings_data() {
        // \xfc is ü in the 8-bit sets; fromLatin1 followed by toUtf8 gives the same name in its
        // two-byte UTF-8 form.
        QTest::addColumn<QByteArray>("inhalt");
        const QByteArray name = "Landesbank Hessen-Th\xfcringen";
        const QByteArray utf8 = QString::fromLatin1(name).toUtf8();
        const auto hersteller = [](const QByteArray& n) {
            return "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n50050000;1;" + n +
                   ";60311;Frankfurt am Main;Helaba;50050;HELADEFFXXX\r\n";
        };
        const auto csv = [](const QByteArray& n) {
            return "\"Bankleitzahl\";\"Merkmal\";\"Bezeichnung\";\"PLZ\";\"Ort\";\"Kurzbezeichnung\";\"PAN\";\"BIC\"\r\n"
                   "\"50050000\";\"1\";\"" + n + "\";\"60311\";\"Frankfurt am Main\";\"Helaba\";\"50050\";\"HELADEFFXXX\"\r\n";
        };
        // Rebuilds the record with n in the name field. left(9) keeps code and feature, and
        // mid(67) is everything after the 58-wide name. Padding counts characters, so the
        // 27-character name gets 31 blanks in both encodings, which makes 59 bytes in UTF-8.
        const auto fest = [](const QByteArray& n, bool inUtf8) {
            // The width counts characters: in UTF-8 the umlaut takes two bytes of the line.
            const QByteArray z = festerSatz("50050000", '1', "Helaba", "Frankfurt am Main", "HELADEFFXXX");
            const qsizetype zeichen = inUtf8 ? QString::fromUtf8(n).size() : n.size();
            return z.left(9) + n + QByteArray(58 - zeichen, ' ') + z.mid(67) + "\r\n";
        };
        QTest::newRow("maker's list, Windows-1252") << hersteller(name);
        QTest::newRow("maker's list, UTF-8") << hersteller(utf8);
        QTest::newRow("maker's list, UTF-8 with byte order mark") << "\xEF\xBB\xBF" + hersteller(utf8);
        QTest::newRow("Bundesbank CSV, Windows-1252") << csv(name);
        QTest::newRow("Bundesbank CSV, UTF-8") << csv(utf8);
        QTest::newRow("Bundesbank CSV, UTF-8 with byte order mark") << "\xEF\xBB\xBF" + csv(utf8);
        QTest::newRow("fixed-width, ISO-8859-15") << fest(name, false);
        QTest::newRow("fixed-width, UTF-8") << fest(utf8, true);
        QTest::newRow("fixed-width, UTF-8 with byte order mark") << "\xEF\xBB\xBF" + fest(utf8, true);
    }
    void listEncodings() {
        QFETCH(QByteArray, inhalt);
        // The old row 11111111 must be gone afterwards, which shows that the table was replaced
        // and not merged.
        zeileEinfuegen(zeile({QStringLiteral("11111111"), QStringLiteral("1"), QStringLiteral("Alte Bank")}));
        // Installing checks the list first; on refusal e.grund holds the reason, which the failure
        // message prints.
        const InstallErgebnis e = BLZListeInstallieren(m_banken, datei(inhalt), nullptr);
        QVERIFY2(e.ok, qPrintable(e.grund));
        const QList<QStringList> ist = zeilen();
        QCOMPARE(ist.size(), 1);
        QCOMPARE(ist[0][0], QStringLiteral("50050000"));
        QCOMPARE(ist[0][2], QStringLiteral("Landesbank Hessen-Thüringen"));
        QCOMPARE(ist[0][7], QStringLiteral("HELADEFFXXX"));
        QString n, b;
        BankNameBICErmitteln(m_banken, QStringLiteral("50050000"), n, b);
        QCOMPARE(n, QStringLiteral("Landesbank Hessen-Thüringen"));
    }

    // A Bundesbank CSV with quoted fields: a doubled quote inside a field becomes one quote, and
    // the header has 13 columns. The split literal after \xfc keeps the following 'f', a hex
    // digit, out of the escape.
    void bundesbankCsv() {
        const QByteArray inhalt =
            "\"Bankleitzahl\";\"Merkmal\";\"Bezeichnung\";\"PLZ\";\"Ort\";\"Kurzbezeichnung\";\"PAN\";\"BIC\";"
            "\"Pr\xfc" "fzifferberechnungsmethode\";\"Datensatznummer\";\"\xc4nderungskennzeichen\";"
            "\"Bankleitzahll\xf6schung\";\"Nachfolgebankleitzahl\"\r\n"
            "\"37040044\";\"1\";\"Commerzbank \"\"K\xf6ln\"\"\";\"50447\";\"K\xf6ln\";\"Commerzbank K\xf6ln\";\"24370\";"
            "\"COBADEFFXXX\";\"13\";\"006143\";\"U\";\"0\";\"00000000\"\r\n"
            "\"37040044\";\"2\";\"Commerzbank\";\"51432\";\"Bergisch Gladbach\";\"Commerzbank\";\"24370\";\"\";\"13\";"
            "\"005044\";\"U\";\"0\";\"00000000\"\r\n";
        // The header line alone, cut at the first CR, is enough to recognise a Bundesbank CSV.
        QCOMPARE(ListenFormatErkennen(inhalt.left(inhalt.indexOf('\r'))), ListenFormat::BundesbankCsv);
        // The same names unquoted: a Bundesbank CSV only when its records are quoted.
        QCOMPARE(ListenFormatErkennen("Bankleitzahl;Merkmal;Bezeichnung", "\"37040044\";\"1\""),
                 ListenFormat::BundesbankCsv);
        QCOMPARE(ListenFormatErkennen("Bankleitzahl;Merkmal;Bezeichnung", "37040044;1;\"Bank\""),
                 ListenFormat::Hersteller);
        // A header that starts with "BLZ" means a maker's list even when the first record is
        // quoted.
        QCOMPARE(ListenFormatErkennen("BLZ;Merkmal;Name", "\"37040044\";1"), ListenFormat::Hersteller);
        QVERIFY(BLZImportieren(m_banken, datei(inhalt), nullptr));
        const QList<QStringList> ist = zeilen();
        QCOMPARE(ist.size(), 2);
        QCOMPARE(ist[0][2], QStringLiteral("Commerzbank \"Köln\""));
        QCOMPARE(ist[0][7], QStringLiteral("COBADEFFXXX"));
        // The branch's empty quoted BIC is stored as Null, and the record number keeps its leading
        // zeros as text.
        QCOMPARE(ist[1][7], Null);
        QCOMPARE(ist[1][9], QStringLiteral("005044"));
    }

    // An update records itself only when its list went in: a downloaded list
    // is removed and the date noted; a file the user picked stays; a refused
    // list or a declined shorter one leaves table, file and settings alone.
    void updateRecordsOnlyAnInstalledList_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("heruntergeladen");
        QTest::addColumn<int>("antwort"); // to the question before a shorter list: -1 none expected, 0 No, 1 Yes
        QTest::addColumn<bool>("installiert");
        const QByteArray kopf = "BLZ;Merkmal;Bezeichnung\r\n";
        const QByteArray drei = kopf + "10000000;1;Bundesbank\r\n37040044;1;Commerzbank\r\n50050000;1;Helaba\r\n";
        const QByteArray eine = kopf + "10000000;1;Bundesbank\r\n";
        QTest::newRow("downloaded list") << drei << true << -1 << true;
        QTest::newRow("user's file") << drei << false << -1 << true;
        QTest::newRow("downloaded list cut off mid-line") << drei + "60060000;1;D" << true << -1 << false;
        QTest::newRow("user's file that is no list") << QByteArray("<html></html>\r\n") << false << -1 << false;
        QTest::newRow("shorter list declined") << eine << true << 0 << false;
        QTest::newRow("shorter list accepted") << eine << true << 1 << true;
    }
    // Two old rows are present. The callback receives the new and the old bank counts, 1 and 2 for
    // the shorter list, and agrees only when those match and antwort is 1. The three-bank list is
    // not shorter, so no question is asked.
    void updateRecordsOnlyAnInstalledList() {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, heruntergeladen);
        QFETCH(int, antwort);
        QFETCH(bool, installiert);
        for (const char* blz : {"11111111", "22222222"})
            zeileEinfuegen(zeile({QString::fromLatin1(blz), QStringLiteral("1"), QStringLiteral("Alte Bank")}));
        const QList<QStringList> vorher = zeilen();
        // A fresh settings file per row, with LastUpdate set to a fixed earlier value so the test
        // can see whether it changed.
        EinstellungsSpeicher einstellungen(m_tmp.filePath(QStringLiteral("einstellungen%1.ini").arg(++m_nr)));
        einstellungen.schreiben(einstellung::LastUpdate, QStringLiteral("01.02.2003"));
        const QString pfad = datei(inhalt);
        int fragen = 0;
        const InstallErgebnis e =
            BLZListeAktualisieren(m_banken, einstellungen, pfad, heruntergeladen, nullptr, [&](int neu, int alt) {
                ++fragen;
                return neu == 1 && alt == 2 && antwort == 1;
            });
        QCOMPARE(fragen, antwort < 0 ? 0 : 1);
        QCOMPARE(e.ok, installiert);
        QCOMPARE(e.verzichtet, antwort == 0);
        // The list file is removed only when it was both downloaded and installed; a file the user
        // picked always stays.
        QCOMPARE(QFile::exists(pfad), !(installiert && heruntergeladen));
        // An installed list records today's date in dd.MM.yyyy form; any other outcome keeps the
        // earlier value.
        QCOMPARE(einstellungen.lesen(einstellung::LastUpdate),
                 installiert ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("01.02.2003"));
        if (installiert)
            QCOMPARE(zeilen().size(), antwort == 1 ? 1 : 3);
        else
            QCOMPARE(zeilen(), vorher);
    }

    // With the database closed, the import must fail and not throw.
    void importWithoutDatabaseFails() {
        m_banken.DatenbankSchliessen();
        QVERIFY(!BLZImportieren(m_banken, datei("Kopf\r\n1;2\r\n"), nullptr));
    }

    // m_banken is closed first, and the database the build produced is opened with the standard
    // password. Column 4 is the town: one "Köln" shows that umlauts survived the build. The row
    // count must equal the source file's non-blank lines, so every such line of that file is one
    // record and none is a header.
    void builtProgramDatabaseAnswers() {
        m_banken.DatenbankSchliessen();
        const Programmdatenbank gebaut(dao::DBEngine::OpenDatabase(
            QStringLiteral(KONTOFLUX_APP_DIR "/DB/Daten.mdb"), 0, true, QStringLiteral(";pwd=") + StandardDatenbankPasswort()));
        QString n, b;
        BankNameBICErmitteln(gebaut, QStringLiteral("37040044"), n, b);
        QCOMPARE(n, QStringLiteral("Commerzbank"));
        QCOMPARE(b, QStringLiteral("COBADEFFXXX"));
        BankNameBICErmitteln(gebaut, QStringLiteral("10000000"), n, b);
        QCOMPARE(b, QStringLiteral("MARKDEF1100"));
        long anzahl = 0;
        bool umlaut = false;
        auto rs = gebaut.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            ++anzahl;
            umlaut = umlaut || rs->Value(4).toString() == QStringLiteral("Köln");
            rs->MoveNext();
        }
        // As many rows as the bank code file the build took has records.
        QFile quelle(QStringLiteral(KONTOFLUX_BLZ_DATEI));
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        long saetze = 0;
        while (!quelle.atEnd())
            saetze += quelle.readLine().trimmed().isEmpty() ? 0 : 1;
        QVERIFY(saetze > 1000);
        QCOMPARE(anzahl, saetze);
        QVERIFY(umlaut);
    }

    // The directory a run reads once answers every bank code of the shipped
    // table exactly as the saved query does: name, BIC and failure (a branch-only
    // code without BIC fails with 94 after handing out its name).
    void directoryAnswersEveryBankLikeTheQuery() {
        // Collects every distinct code of the shipped table and then adds three malformed or
        // unusual codes. The directory must hold one entry per distinct code, hence the minus 3.
        m_banken.DatenbankSchliessen();
        const Programmdatenbank gebaut(dao::DBEngine::OpenDatabase(
            QStringLiteral(KONTOFLUX_APP_DIR "/DB/Daten.mdb"), 0, true, QStringLiteral(";pwd=") + StandardDatenbankPasswort()));
        QStringList codes;
        {
            auto rs = gebaut.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                codes << dao::AlsText(rs->Value(QStringLiteral("BLZ")));
        }
        codes.removeDuplicates();
        QVERIFY(codes.size() > 3000);
        codes << QStringLiteral("00000000") << QStringLiteral("3704004") << QStringLiteral("370400440");
        const Bankverzeichnis verzeichnis(gebaut);
        QCOMPARE(qsizetype(verzeichnis.anzahl()), codes.size() - 3);
        for (const QString& blz : std::as_const(codes)) {
            wieDieAbfrage(gebaut, verzeichnis, blz);
            // QCOMPARE inside wieDieAbfrage returns only from the helper, so this check is what
            // stops the loop at the first mismatch among thousands of codes.
            if (QTest::currentTestFailed())
                return;
            // The bytes the run writes are the same texts.
            if (const Bankverzeichnis::Bank* bank = verzeichnis.finden(blz.toUtf8().toStdString())) {
                QCOMPARE(QString::fromUtf8(bank->nameUtf8), bank->name);
                QCOMPARE(QString::fromUtf8(bank->bicUtf8), bank->bic);
            }
        }
        QCOMPARE(verzeichnis.finden(std::string_view("37040044"))->bic, QStringLiteral("COBADEFFXXX"));
    }

    // With no database, the directory reads nothing (gelesen is false), and every lookup, the
    // repeated one included, raises 91.
    void directoryWithoutDatabaseFailsEveryLookup() {
        m_banken.DatenbankSchliessen();
        const Bankverzeichnis verzeichnis(m_banken);
        QVERIFY(!verzeichnis.gelesen());
        for (int i = 0; i < 2; ++i) {
            QString n, b;
            try {
                verzeichnis.BankNameBICErmitteln(QStringLiteral("37040044"), n, b);
                QFAIL("no error raised");
            } catch (const Fehler& f) {
                QCOMPARE(f.Number(), 91);
            }
        }
    }
};

// A test main with no GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TstBankdaten)
#include "tst_bankdaten.moc"
