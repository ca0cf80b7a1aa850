// The conversion run and the source listings on real SQLite files.
#include "bankdata/moddatensystem.h"
#include "conversion/konvertierung.h"
#include "conversion/quelle.h"
#include "conversion/zielfelder.h"
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "aufzeichnung.h"
#include "kleinesdateisystem.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <thread>

// Runs KonvertierungAusfuehren end to end against SQLite files that each test builds in one
// temporary directory. The lookups go against a program database of four bank codes, filled once
// in initTestCase. An Aufzeichnung takes the place of the user: it records every message, row,
// mark, error and progress call, and answers questions from its antworten list. A default
// Aufzeichnung makes a test run. Setting test to 0 makes a writing run, and haken unticks single
// targets.
class TstKonvertierung : public QObject {
    Q_OBJECT

private:
    // Opened in initTestCase and closed in cleanupTestCase, so every test between them shares the
    // same four banks. failedStepIsListedAndKeepsOldValues is the only test that passes a
    // never-opened instance instead.
    Programmdatenbank m_banken;
    // Holds every database the tests create, the program database included. A QTemporaryDir
    // removes its directory on destruction by default, so no file outlives the test object.
    QTemporaryDir m_tmp;
    QString m_quelle;
    // Counter shared by kunden and openingErrorsOfFiles. Each call pre-increments it, so no two
    // files in m_tmp get the same name even when both helpers are used.
    int m_nr = 0;

    // Creates the file, runs the whole script on it and closes the connection at once. The
    // conversion run and TabelleAlsText then find the file with none of the test's own connections
    // still open on it.
    void sql(const QString& pfad, const QString& text) {
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(*db, text);
        db->Close();
    }

    // A customer table: bank code, account, and the three targets.
    QString kunden(const QString& zeilen, const QString& schema = QString()) {
        // The pre-increment makes the first file kunden1.db, the next kunden2.db, and so on across
        // all tests.
        const QString pfad = m_tmp.filePath(QStringLiteral("kunden%1.db").arg(++m_nr));
        // The rows text is appended right after the schema, so it must be complete statements
        // ending in ';'. It can also be empty: kunden(QString()) gives an empty default table. A
        // caller can slip extra statements in here too, such as a CREATE VIEW or a second CREATE
        // TABLE.
        sql(pfad, (schema.isEmpty() ? QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, "
                                                     "IBAN TEXT, BIC TEXT, Bankname TEXT);")
                                    : schema) +
                      zeilen);
        return pfad;
    }

private Q_SLOTS:
    // The fourth bank is given an empty BIC on purpose. nullValuesAsk94 and the "bank without BIC"
    // row rely on a found bank whose BIC is missing. Daten.mdb also serves openingErrorsOfFiles as
    // a file that QuelleOeffnen must refuse.
    void initTestCase() {
        ProgrammdatenbankMitBanken(
            m_banken, m_tmp.filePath(QStringLiteral("Daten.mdb")),
            {{QStringLiteral("37040044"), QStringLiteral("Commerzbank"), QStringLiteral("COBADEFFXXX")},
             {QStringLiteral("10000000"), QStringLiteral("Bundesbank"), QStringLiteral("MARKDEF1100")},
             {QStringLiteral("38050000"), QStringLiteral("Sparkasse Köln Süd"), QStringLiteral("COLSDE33XXX")},
             {QStringLiteral("12345678"), QStringLiteral("Bank ohne BIC"), QString()}});
    }
    // The independent computation agrees with published IBANs.
    void nachgerechnetStimmt() {
        // The account is padded to ten digits, 0532013000, and follows DE, two check digits and
        // the bank code. Later tests compare written IBANs against this helper, so it is checked
        // against a known value first.
        QCOMPARE(IbanNachgerechnet(QStringLiteral("37040044"), QStringLiteral("532013000")),
                 QStringLiteral("DE89370400440532013000"));
    }

    // Runs once after the last test, so m_banken stays open for every test function.
    void cleanupTestCase() { m_banken.DatenbankSchliessen(); }

    // A generated column named as the bank code is read like any field.
    // As a ticked target of a writing run it is refused before the first
    // record, with the field named; a test run or an unticked box is fine.
    void berechneteSpalten() {
        // In this schema BLZ is computed as Land || Teil, so '37' and '040044' give '37040044'.
        // BIC is a stored constant. The insert fills only the plain columns, since SQLite refuses
        // values for generated ones.
        const QString pfad = kunden(
            QStringLiteral("INSERT INTO Kunden (Land, Teil, Konto) VALUES ('37', '040044', '532013000');"),
            QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, Land TEXT, Teil TEXT, "
                           "BLZ TEXT GENERATED ALWAYS AS (Land || Teil) VIRTUAL, Konto TEXT, IBAN TEXT, "
                           "BIC TEXT GENERATED ALWAYS AS ('fest') STORED, Bankname TEXT);"));
        Aufzeichnung lesen;
        // A default Aufzeichnung makes a test run. The generated BLZ is read like a stored one, so
        // the IBAN is built.
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, lesen);
        QCOMPARE(lesen.texte(), QStringList{TestOk});
        QCOMPARE(lesen.spalte(ErgebnisSpalte::IBAN), QStringList{QStringLiteral("DE89370400440532013000")});

        // The recordset and index array are built by hand, as the run would build them, so
        // ZielfelderBeschreibbar can be called alone. The entry for each FeldRolle is the column
        // position of the field named in the order.
        auto db = dao::DBEngine::OpenDatabase(pfad);
        auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenDynaset);
        const KonvertierungsAuftrag a = KundenAuftrag(pfad);
        int index[FeldRollenAnzahl];
        for (int i = 0; i < FeldRollenAnzahl; ++i)
            index[i] = rs->FieldIndex(a.felder[FeldRolle(i)]);
        Aufzeichnung ui;
        ui.test = 0;
        // All boxes are ticked by default and this is a writing run, so the generated BIC target
        // is refused. The generated BLZ is a source, not a target, and is not named in the
        // message.
        QVERIFY(!ZielfelderBeschreibbar(*rs, index, MitKaesten(a, ui), ui));
        QCOMPARE(ui.texte(), QStringList{QStringLiteral(
                                 "Das Feld 'BIC' wird von der Datenbank berechnet und kann nicht beschrieben werden.\r\n"
                                 "Bitte wählen Sie ein anderes Zielfeld oder nehmen Sie den Haken heraus. Es wurde kein "
                                 "Datensatz verarbeitet.")});
        // The style is an OK box with an exclamation icon, not a question. The run cannot go on
        // past this check.
        QCOMPARE(ui.meldungen[0].style, vb::OKOnly + vb::Exclamation);
        Aufzeichnung ohneHaken;
        ohneHaken.test = 0;
        ohneHaken.haken[int(FeldRolle::BIC)] = 0;
        // Without the BIC tick the same columns pass, so only ticked targets are checked.
        QVERIFY(ZielfelderBeschreibbar(*rs, index, MitKaesten(a, ohneHaken), ohneHaken));
        Aufzeichnung testlauf;
        // A test run writes nothing, so a generated target is no obstacle.
        QVERIFY(ZielfelderBeschreibbar(*rs, index, MitKaesten(a, testlauf), testlauf));
        QVERIFY(ohneHaken.meldungen.isEmpty() && testlauf.meldungen.isEmpty());
        // The recordset is released before its connection is closed, so no statement of it is
        // still open when Close runs.
        rs.reset();
        db->Close();

        // The run itself stops before the first record.
        Aufzeichnung schreiben;
        schreiben.test = 0;
        // The real run must end with the same text as the direct check, show no row, and leave the
        // file untouched.
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, schreiben);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        QCOMPARE(schreiben.zeilen.size(), 0);
        QCOMPARE(schreiben.texte(), ui.texte());
        // The cell at index 5 still shows the test's Null marker, so the refused run wrote
        // nothing.
        QCOMPARE(TabelleAlsText(pfad)[0][5], QStringLiteral("<Null>"));
    }

    // A file deleted while a writing run works on it: the run's question
    // carries what happened (the file is gone), not the read-only message.
    void dateiWaehrendDesLaufsGeloescht() {
        // Twenty records share one bank code, so every record passes the lookups and only the
        // deleted file can disturb the run.
        QStringList werte;
        for (int i = 1; i <= 20; ++i)
            werte << QStringLiteral("('37040044','%1')").arg(i);
        const QString pfad =
            kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES %1;").arg(werte.join(QLatin1Char(','))));
        // Progress reports drive the deletion. The file is removed right after record 5 has been
        // reported, in the middle of the writing run.
        struct Loescher : Aufzeichnung {
            QString pfad;
            void fortschritt(long n) override {
                Aufzeichnung::fortschritt(n);
                if (n == 5)
                    QFile::remove(pfad);
            }
        } ui;
        ui.pfad = pfad;
        ui.test = 0;
        // Yes to the first question ends the run, so the test stops at the first failure that
        // comes from the deletion.
        ui.antworten = {true};
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // A batch of one commits after each record, so the deletion meets a write almost at once
        // instead of a large open batch.
        a.stapelGroesse = 1;
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        // KeinKey is the message a source without a key gets (see tableWithoutKeyStopsWriting). A
        // vanished file must not be reported that way.
        QVERIFY(!ui.texte().contains(KeinKey));
        QVERIFY(!ui.fehler.isEmpty());
        QCOMPARE(ui.fehler.first().Number(), dao::nr::DateiNichtGefunden);
        QCOMPARE(ui.fehler.first().Description(),
                 QStringLiteral("Die Datenbankdatei wurde während des Laufs gelöscht oder verschoben."));
        // The first message is the run's question, asked with the engine's error behind it, not a
        // closing report.
        QCOMPARE(ui.texte().first(), Unbekannt);
    }

    // A writing run on a disk that fills up part way, answered "go on" at
    // every question, leaves no rollback journal behind once it has ended:
    // every statement and the connection are closed.
    void vollePlatteKeinJournal() {
        // A small file system under m_tmp. Where it cannot be set up on this machine the test is
        // skipped with the helper's own reason.
        KleinesDateisystem platte(m_tmp.filePath(QStringLiteral("klein")), 1024);
        if (!platte.bereit())
            QSKIP(qPrintable(platte.grund()));
        const QString pfad = platte.pfad(QStringLiteral("kunden.db"));
        {
            // The 4000 records are written before the space is taken up, so creating the table
            // cannot itself run out of room.
            QStringList werte;
            for (int i = 1; i <= 4000; ++i)
                werte << QStringLiteral("('37040044','%1')").arg(i);
            sql(pfad, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                     "BIC TEXT, Bankname TEXT); INSERT INTO Kunden (BLZ, Konto) VALUES %1;")
                          .arg(werte.join(QLatin1Char(','))));
        }
        QVERIFY(platte.fuellen(48 * 1024));
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // Batches of 500 spread the work over several commits. Some commits can succeed before
        // space runs out, and later ones fail.
        a.stapelGroesse = 500;
        KonvertierungAusfuehren(a, m_banken, ui);
        // Without a disk-full error the journal check below would prove nothing, so the test first
        // requires one.
        bool voll = false;
        for (const Fehler& f : std::as_const(ui.fehler))
            voll = voll || f.Description() == QStringLiteral("Der Datenträger ist voll.");
        QVERIFY2(voll, "the disk never filled up");
        // SQLite keeps its rollback journal next to the database as path + "-journal". If it
        // remains, some statement or the connection was left open.
        QVERIFY(!QFile::exists(pfad + QStringLiteral("-journal")));
        // Space is freed first so the file can be reopened and SQLite's integrity check run on
        // what the failed run left.
        platte.leeren();
        auto db = dao::sqlite::oeffnen(pfad, true);
        dao::sqlite::schemaAusfuehren(*db, QStringLiteral("PRAGMA integrity_check"));
    }

    void testModeWritesNothing() {
        // Three records cover three of the four banks, each with a different account length.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','532013000'),"
                                                   "('10000000','1'),('38050000','12345');"));
        const auto vorher = TabelleAlsText(pfad);
        Aufzeichnung ui;
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        // datensaetze counts records read. In a test run every one of them yields a row.
        QCOMPARE(e.datensaetze, 3L);
        QCOMPARE(ui.zeilen.size(), 3);
        // The second value worked through: account 1 padded to 0000000001 after bank code 10000000
        // and check digits 50 gives DE50100000000000000001.
        QCOMPARE(ui.spalte(ErgebnisSpalte::IBAN), (QStringList{QStringLiteral("DE89370400440532013000"),
                                                     QStringLiteral("DE50100000000000000001"),
                                                     QStringLiteral("DE56380500000000012345")}));
        QCOMPARE(ui.spalte(ErgebnisSpalte::Bankname), (QStringList{QStringLiteral("Commerzbank"), QStringLiteral("Bundesbank"),
                                                         QStringLiteral("Sparkasse Köln Süd")}));
        QCOMPARE(ui.texte(), QStringList{TestOk});
        // A test run ends with an information box, unlike the exclamation box of a report with
        // failures.
        QCOMPARE(ui.meldungen[0].style, vb::OKOnly + vb::Information);
        // Comparing the whole table text before and after proves that a test run writes nothing at
        // all.
        QCOMPARE(TabelleAlsText(pfad), vorher);
        // The last progress call carries the record count, so progress is reported up to and
        // including the final record.
        QCOMPARE(ui.letzterFortschritt, 3L);
    }

    // A test-mode run takes no write lock: another program writes the file
    // while the run is in the middle of its records.
    void testModeLeavesTheFileWritable() {
        // 1200 records make the run last long enough for a write at record 600 to land while it is
        // still reading.
        QStringList werte;
        for (int i = 1; i <= 1200; ++i)
            werte << QStringLiteral("('37040044','%1')").arg(i);
        const QString pfad =
            kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES %1;").arg(werte.join(QLatin1Char(','))));
        struct Schreiber : Aufzeichnung {
            QString pfad;
            QStringList fehler;
            void fortschritt(long n) override {
                Aufzeichnung::fortschritt(n);
                // Writes happen only at progress 1 and 600, once near the start and once in the
                // middle of the run.
                if (n != 1 && n != 600)
                    return;
                try {
                    // A second connection, separate from the run's, stands for another program.
                    auto anderes = dao::sqlite::oeffnen(pfad, false);
                    dao::sqlite::schemaAusfuehren(
                        *anderes, QStringLiteral("BEGIN IMMEDIATE; UPDATE Kunden SET Bankname = 'fremd' WHERE Nr = %1; "
                                                 "COMMIT;")
                                      .arg(n + 1));
                    anderes->Close();
                } catch (const Fehler& f) {
                    fehler << f.Description();
                }
            }
        } ui;
        ui.pfad = pfad;
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // Empty means both writes from the other connection succeeded while the run was open.
        QCOMPARE(ui.fehler, QStringList());
        QCOMPARE(ui.texte(), QStringList{TestOk});
        QCOMPARE(ui.zeilen.size(), 1200);
        const auto zeilen = TabelleAlsText(pfad);
        // Index 5 is Bankname in the default table. The foreign value survives because a test run
        // writes nothing back.
        QCOMPARE(zeilen[1][5], QStringLiteral("fremd"));
        QCOMPARE(zeilen[600][5], QStringLiteral("fremd"));
    }

    void writeModeFillsTickedTargets() {
        // Old values in every target show which ones the run overwrote and which it kept.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto, IBAN, BIC, Bankname) VALUES "
                                                   "('37040044','532013000','alt','alt','alt'),"
                                                   "('38050000','12345','alt','alt','alt');"));
        Aufzeichnung ui;
        ui.test = 0;
        ui.haken[int(FeldRolle::BIC)] = 0; // BIC not ticked
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // The report counts both records as written, even though BIC was left out of the writing.
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(2)});
        const auto z = TabelleAlsText(pfad);
        // Nr, BLZ, Konto, IBAN, BIC, Bankname: IBAN and bank name are written, while the unticked
        // BIC keeps "alt".
        QCOMPARE(z[0], (QStringList{QStringLiteral("1"), QStringLiteral("37040044"), QStringLiteral("532013000"),
                                    QStringLiteral("DE89370400440532013000"), QStringLiteral("alt"),
                                    QStringLiteral("Commerzbank")}));
        QCOMPARE(z[1][5], QStringLiteral("Sparkasse Köln Süd"));
        QCOMPARE(z[1][3], QStringLiteral("DE56380500000000012345"));
    }

    void emptyAccountInRecordTwo_data() {
        // Each case runs once as a test run (1) and once as a writing run (0). The file is built
        // anew for each.
        QTest::addColumn<int>("test");
        QTest::newRow("test mode") << 1;
        QTest::newRow("write mode") << 0;
    }
    void emptyAccountInRecordTwo() {
        QFETCH(int, test);
        // Record 2 has an empty account but a bank code that exists.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','532013000'),"
                                                   "('37040044',''),('10000000','1');"));
        Aufzeichnung ui;
        ui.test = test;
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // Record 2 still gets a row. Its IBAN and bank name cells stay empty, so no lookup result
        // is shown for it.
        QCOMPARE(ui.zeilen.size(), 3);
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::IBAN], QString());
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::Bankname], QString());
        // No question is asked for the empty account. The only message is the closing list naming
        // record 2.
        QCOMPARE(ui.texte(),
                 QStringList{QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 2\r\n")});
        QCOMPARE(ui.meldungen[0].style, vb::OKOnly + vb::Exclamation);
        QCOMPARE(e.nichtVerarbeitet, 1L);
        const auto z = TabelleAlsText(pfad);
        // Index 3 is IBAN. In a writing run records 1 and 3 get theirs, while record 2 stays Null
        // in both modes.
        QCOMPARE(z[0][3], test ? QStringLiteral("<Null>") : QStringLiteral("DE89370400440532013000"));
        QCOMPARE(z[1][3], QStringLiteral("<Null>"));
        QCOMPARE(z[2][3], test ? QStringLiteral("<Null>") : QStringLiteral("DE50100000000000000001"));
    }

    void unknownBankCodeWritesPlaceholder() {
        // 99999999 is absent from the program database.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('99999999','1');"));
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // The unknown bank yields NE for name and BIC, both in the row and in the table.
        QCOMPARE(ui.zeilen[0][ErgebnisSpalte::Bankname], NE);
        QCOMPARE(ui.zeilen[0][ErgebnisSpalte::BIC], NE);
        // The IBAN is built from bank code and account alone, so it is still formed for an unknown
        // bank.
        QCOMPARE(ui.zeilen[0][ErgebnisSpalte::IBAN], QStringLiteral("DE93999999990000000001"));
        const auto z = TabelleAlsText(pfad);
        // Index 4 is BIC and index 5 is Bankname. The placeholder is written to the table, not
        // just shown.
        QCOMPARE(z[0][4], NE);
        QCOMPARE(z[0][5], NE);
    }

    void nineCharacterBankCode_data() {
        // true answers Yes to the question, which ends the run. false answers No, and the run goes
        // on.
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("No goes on") << false;
        QTest::newRow("Yes ends the run") << true;
    }
    void nineCharacterBankCode() {
        QFETCH(bool, abbrechen);
        // Record 2 has a nine-character bank code, which matches no bank and cannot form an IBAN.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','532013000'),"
                                                   "('370400440','1'),('10000000','1');"));
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {abbrechen};
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // The failure is asked as a Yes/No question with an exclamation icon.
        QCOMPARE(ui.meldungen[0].text, Unbekannt);
        QCOMPARE(ui.meldungen[0].style, vb::YesNo + vb::Exclamation);
        // Bank name and BIC come before the IBAN and are shown all the same.
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::Bankname], NE);
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::IBAN], QString());
        const auto z = TabelleAlsText(pfad);
        QCOMPARE(z[0][3], QStringLiteral("DE89370400440532013000")); // saved before the failure
        // Yes stops at record 2. Its row is marked red and there is no closing report. Records 2
        // and 3 keep Null, while record 1 was already committed.
        if (abbrechen) {
            QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
            QCOMPARE(ui.zeilen.size(), 2);
            QVERIFY(ui.zeilen[1].rot);
            QCOMPARE(ui.meldungen.size(), 1); // no report
            QCOMPARE(z[1][3], QStringLiteral("<Null>"));
            QCOMPARE(z[2][3], QStringLiteral("<Null>"));
        } else {
            QCOMPARE(ui.zeilen.size(), 3);
            QVERIFY(!ui.zeilen[1].rot);
            QCOMPARE(ui.meldungen.size(), 2);
            // The record whose IBAN failed is not processed: listed, and its IBAN field keeps its value.
            QCOMPARE(ui.meldungen[1].text,
                     QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 2\r\n"));
            QCOMPARE(e.nichtVerarbeitet, 1L);
            QCOMPARE(z[1][3], QStringLiteral("<Null>"));
            // NE from the lookup is written to record 2's BIC although its IBAN failed. A failed
            // step keeps only its own target.
            QCOMPARE(z[1][4], NE);
            QVERIFY(z[2][3].startsWith(QStringLiteral("DE")));
        }
    }

    void nullValuesAsk94() {
        // A Null account, and a found bank without BIC.
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044',NULL),"
                                                   "('12345678','1'),('10000000','1');"));
        Aufzeichnung ui;
        // No answers are set, so both questions are answered "go on".
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // Both records failed a step: both are listed.
        QCOMPARE(ui.texte(), (QStringList{NullFrage, NullFrage,
                                          QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                         "Datensatz 1\r\nDatensatz 2\r\n")}));
        // Unlike the other questions, the Null question carries an information icon.
        QCOMPARE(ui.meldungen[0].style, vb::YesNo + vb::Information);
        // The bank without BIC: its name was read and is shown, the BIC cell stays empty.
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::Bankname], QStringLiteral("Bank ohne BIC"));
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::BIC], QString());
        // Record 2's IBAN is still built from code and account, and only the BIC step failed.
        QCOMPARE(ui.zeilen[1][ErgebnisSpalte::IBAN], QStringLiteral("DE17123456780000000001"));
        QCOMPARE(ui.zeilen.size(), 3);

        Aufzeichnung ende;
        // Yes to the first Null question ends the run at record 1.
        ende.antworten = {true};
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ende);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        QCOMPARE(ende.texte(), QStringList{NullFrage});
        QCOMPARE(ende.zeilen.size(), 1);
        // Unlike the nine-character case, a run ended at the Null question does not mark its row
        // red.
        QVERIFY(!ende.zeilen[0].rot);
    }

    // A record of which any step failed is listed in the report, also when the
    // user goes on; a target whose value its failed step could not determine
    // keeps its old value, the others are written.
    void failedStepIsListedAndKeepsOldValues_data() {
        // Each row fixes the IBAN column's type and name, record 2's data and the lookup source.
        // It then states which records are listed and what record 2's three targets hold
        // afterwards.
        QTest::addColumn<QString>("ibanTyp");    // declared type of the IBAN column
        QTest::addColumn<QString>("ibanFeld");   // the IBAN target as named in the run
        QTest::addColumn<QString>("zweiter");    // bank code and account of record 2
        QTest::addColumn<bool>("ohneProgrammdatenbank");
        QTest::addColumn<QString>("liste");      // the records listed
        QTest::addColumn<QStringList>("danach"); // IBAN, BIC and bank name of record 2 afterwards
        // The IBAN of account 1 at bank code 37040044, written even when the lookups fail.
        const QString iban2 = QStringLiteral("DE41370400440000000001");
        // IBAN stays 7 (the value inserted), while the lookup results are written in full.
        const QStringList ibanBleibt{QStringLiteral("7"), QStringLiteral("COBADEFFXXX"), QStringLiteral("Commerzbank")};
        // Blanks in record 2's account stop only its IBAN step. Record 1 is not listed.
        QTest::newRow("account with blanks") << QStringLiteral("TEXT") << QStringLiteral("IBAN")
                                             << QStringLiteral("'37040044','532 013 000'") << false
                                             << QStringLiteral("Datensatz 2\r\n") << ibanBleibt;
        // SQLite does not enforce VARCHAR lengths, so the run itself refuses the 22-character IBAN
        // for both records against the declared size.
        QTest::newRow("IBAN field too short") << QStringLiteral("VARCHAR(10)") << QStringLiteral("IBAN")
                                              << QStringLiteral("'37040044','1'") << false
                                              << QStringLiteral("Datensatz 1\r\nDatensatz 2\r\n") << ibanBleibt;
        // An IBAN cannot go into a column declared INTEGER, so both records keep their old IBAN.
        QTest::newRow("IBAN field of a number type") << QStringLiteral("INTEGER") << QStringLiteral("IBAN")
                                                     << QStringLiteral("'37040044','1'") << false
                                                     << QStringLiteral("Datensatz 1\r\nDatensatz 2\r\n") << ibanBleibt;
        // IBANX names no column. Both records are listed, while BIC and bank name are still
        // written.
        QTest::newRow("IBAN field missing") << QStringLiteral("TEXT") << QStringLiteral("IBANX")
                                            << QStringLiteral("'37040044','1'") << false
                                            << QStringLiteral("Datensatz 1\r\nDatensatz 2\r\n") << ibanBleibt;
        // The bank's name was read before its Null BIC failed: the name is written, the old BIC kept.
        QTest::newRow("bank without BIC") << QStringLiteral("TEXT") << QStringLiteral("IBAN")
                                          << QStringLiteral("'12345678','1'") << false << QStringLiteral("Datensatz 2\r\n")
                                          << QStringList{QStringLiteral("DE17123456780000000001"), QStringLiteral("alt-bic"),
                                                         QStringLiteral("Bank ohne BIC")};
        // Without an open program database the lookups fail for both records. Both keep their old
        // BIC and bank name, but record 2's IBAN is written.
        QTest::newRow("program database missing")
            << QStringLiteral("TEXT") << QStringLiteral("IBAN") << QStringLiteral("'37040044','1'") << true
            << QStringLiteral("Datensatz 1\r\nDatensatz 2\r\n")
            << QStringList{iban2, QStringLiteral("alt-bic"), QStringLiteral("alt-bank")};
    }
    void failedStepIsListedAndKeepsOldValues() {
        QFETCH(QString, ibanTyp);
        QFETCH(QString, ibanFeld);
        QFETCH(QString, zweiter);
        QFETCH(bool, ohneProgrammdatenbank);
        QFETCH(QString, liste);
        QFETCH(QStringList, danach);
        // Record 1 always has a valid bank and account. It is listed only where the failure
        // concerns the IBAN column or the lookups as a whole.
        const QString pfad = kunden(
            QStringLiteral("INSERT INTO Kunden (BLZ, Konto, IBAN, BIC, Bankname) VALUES "
                           "('10000000','1',7,'alt-bic','alt-bank'),(%1,7,'alt-bic','alt-bank');")
                .arg(zweiter),
            QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN %1, BIC TEXT, "
                           "Bankname TEXT);")
                .arg(ibanTyp));
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // Only the IBAN target can be renamed here, which is how the "IBAN field missing" row
        // points at a column that does not exist.
        a.felder[FeldRolle::IBAN] = ibanFeld;
        Aufzeichnung ui;
        ui.test = 0;
        // Without its program database every bank lookup of the run fails.
        const Programmdatenbank geschlossen;
        const auto e = KonvertierungAusfuehren(a, ohneProgrammdatenbank ? geschlossen : m_banken, ui);
        // Every question is answered "go on", so all rows end in a report, not an abort.
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(ui.zeilen.size(), 2);
        QVERIFY(!ui.fehler.isEmpty());
        // Every message but the last must be one of the two questions. The last one is the list.
        for (const QString& t : ui.texte().mid(0, ui.texte().size() - 1))
            QVERIFY2(t == Unbekannt || t == NullFrage, qPrintable(t));
        QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n") + liste);
        // Each listed record adds one "Datensatz" to the text. Two listed records, for example,
        // give nichtVerarbeitet 2.
        QCOMPARE(e.nichtVerarbeitet, long(liste.count(QStringLiteral("Datensatz"))));
        // mid(3) skips Nr, BLZ and Konto, which leaves IBAN, BIC and Bankname of record 2.
        QCOMPARE(TabelleAlsText(pfad)[1].mid(3), danach);
    }

    void tableWithoutKeyStopsWriting() {
        // The view exposes every target but has no key through which a record could be written
        // back.
        const QString pfad = kunden(QStringLiteral("CREATE VIEW Sicht AS SELECT BLZ, Konto, IBAN, BIC, Bankname FROM Kunden;"
                                                   "INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','532013000'),"
                                                   "('10000000','1');"));
        Aufzeichnung ui;
        ui.test = 0;
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad, QStringLiteral("Sicht")), m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{KeinKey});
        QCOMPARE(ui.meldungen[0].style, vb::OKOnly + vb::Exclamation);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        // The first record is read and shown before writing is refused.
        QCOMPARE(ui.zeilen.size(), 1);
        // Testing a view works.
        Aufzeichnung test;
        // A test run writes nothing back, so the missing key does not matter and both records are
        // shown.
        KonvertierungAusfuehren(KundenAuftrag(pfad, QStringLiteral("Sicht")), m_banken, test);
        QCOMPARE(test.texte(), QStringList{TestOk});
        QCOMPARE(test.zeilen.size(), 2);
    }

    void emptyTableReports_data() {
        // An empty table still gets the normal closing message: TestOk in a test run, and the
        // written count of 0 in a writing run.
        QTest::addColumn<int>("test");
        QTest::addColumn<QString>("bericht");
        QTest::newRow("test mode") << 1 << TestOk;
        QTest::newRow("write mode") << 0 << Geschrieben.arg(0);
    }
    void emptyTableReports() {
        QFETCH(int, test);
        QFETCH(QString, bericht);
        Aufzeichnung ui;
        ui.test = test;
        // kunden(QString()) creates the default table with no rows.
        KonvertierungAusfuehren(KundenAuftrag(kunden(QString())), m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{bericht});
        QVERIFY(ui.zeilen.isEmpty());
    }

    void noTargetTickedSavesUnchanged() {
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto, IBAN) VALUES ('37040044','1','x'),"
                                                   "('10000000','2','y');"));
        const auto vorher = TabelleAlsText(pfad);
        Aufzeichnung ui;
        ui.test = 0;
        // All three targets are unticked. Only BLZ and Konto remain as sources.
        ui.haken[int(FeldRolle::IBAN)] = ui.haken[int(FeldRolle::BIC)] = ui.haken[int(FeldRolle::Bankname)] = 0;
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // The report counts both records as written although no field was changed.
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(2)});
        QCOMPARE(TabelleAlsText(pfad), vorher);
    }

    void oddNamesAndNumbers() {
        // Names with blanks, quotes and semicolons; numbers in number columns.
        const QString pfad = kunden(
            QStringLiteral("INSERT INTO \"Kun\"\"den; x\" VALUES (37040044, 532013000.0, NULL, NULL, NULL);"),
            QStringLiteral("CREATE TABLE \"Kun\"\"den; x\" (\"Bank leitzahl\" INTEGER, \"Kon\"\"to\" REAL, "
                           "\"IBAN;DROP TABLE x\" VARCHAR(22), \"BIC'\" TEXT, \"Bank name\" TEXT);"));
        // The order names the table with a dbo. prefix. No table carries that prefix, so it is
        // removed (see tableNamedWithDboPrefix).
        KonvertierungsAuftrag a = KundenAuftrag(pfad, QStringLiteral("dbo.Kun\"den; x"));
        a.felder[FeldRolle::BLZ] = QStringLiteral("Bank leitzahl");
        a.felder[FeldRolle::Konto] = QStringLiteral("Kon\"to");
        a.felder[FeldRolle::IBAN] = QStringLiteral("IBAN;DROP TABLE x");
        a.felder[FeldRolle::BIC] = QStringLiteral("BIC'");
        a.felder[FeldRolle::Bankname] = QStringLiteral("Bank name");
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(1)});
        QCOMPARE(ui.zeilen[0][ErgebnisSpalte::BLZ], QStringLiteral("37040044"));
        // The REAL 532013000.0 is shown as the account digits without a decimal part, so the IBAN
        // is built from 532013000.
        QCOMPARE(ui.zeilen[0][ErgebnisSpalte::Konto], QStringLiteral("532013000"));
        const auto z = TabelleAlsText(pfad, QStringLiteral("Kun\"den; x"));
        // This table has no Nr column, so mid(2) starts at the IBAN. VARCHAR(22) holds the 22
        // characters exactly.
        QCOMPARE(z[0].mid(2), (QStringList{QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                                           QStringLiteral("Commerzbank")}));
    }

    void missingFieldOrTableAsks() {
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),('10000000','2');"));
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // Kontonummer names no column of the table.
        a.felder[FeldRolle::Konto] = QStringLiteral("Kontonummer");
        Aufzeichnung ui;
        KonvertierungAusfuehren(a, m_banken, ui);
        // Asked for every record; going on leaves the account empty.
        QCOMPARE(ui.texte(), (QStringList{Unbekannt, Unbekannt,
                                          QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                         "Datensatz 1\r\nDatensatz 2\r\n")}));

        Aufzeichnung keine;
        // GibtEsNicht names no table. There is a single question, the source counts as not opened,
        // and no rows are produced.
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad, QStringLiteral("GibtEsNicht")), m_banken, keine);
        QCOMPARE(keine.texte(), QStringList{Unbekannt});
        QVERIFY(e.quelleNichtGeoeffnet);
        QVERIFY(keine.zeilen.isEmpty());
    }

    void targetTooSmallAsks() {
        // This table has no Nr column, so index 2 is IBAN. VARCHAR(20) is two characters short of
        // a German IBAN.
        const QString pfad = kunden(
            QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','532013000');"),
            QStringLiteral("CREATE TABLE Kunden (BLZ TEXT, Konto TEXT, IBAN VARCHAR(20), BIC TEXT, Bankname TEXT);"));
        Aufzeichnung ui;
        ui.test = 0;
        // Yes to the question ends the run at the record that did not fit.
        ui.antworten = {true};
        KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Unbekannt});
        // The record that did not fit is marked red and its IBAN stays Null.
        QVERIFY(ui.zeilen[0].rot);
        QCOMPARE(TabelleAlsText(pfad)[0][2], QStringLiteral("<Null>"));
    }

    void savedRecordsAreCommittedOnAbort() {
        QString werte;
        for (int i = 0; i < 7; ++i)
            werte += QStringLiteral("%1('37040044','%2')").arg(i ? QStringLiteral(",") : QString()).arg(i + 1);
        // Record 8 has a nine-character bank code, which raises the question. Record 9 is never
        // reached.
        werte += QStringLiteral(",('999999999','1'),('37040044','9');");
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ") + werte);
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        a.stapelGroesse = 3; // commits after records 3 and 6; record 7 sits in the open batch
        Aufzeichnung ui;
        ui.test = 0;
        // Yes at record 8 ends the run, with record 7 still in the open batch.
        ui.antworten = {true};
        KonvertierungAusfuehren(a, m_banken, ui);
        const auto z = TabelleAlsText(pfad);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(z[i][3], IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i + 1)));
        // Neither record 8 nor record 9 is written.
        QCOMPARE(z[7][3], QStringLiteral("<Null>"));
        QCOMPARE(z[8][3], QStringLiteral("<Null>"));
    }

    // A record that fails is marked in its row, with the reason, whether its
    // IBAN could not be built, its bank code or account is missing, or the
    // table refused its save; every record named in the report is marked,
    // and no other.
    void failedRecordsAreMarked_data() {
        QTest::addColumn<int>("test");
        // In a writing run the CHECK refuses record 2's save. In a test run nothing is saved, so
        // record 2 passes.
        QTest::newRow("write mode") << 0;
        QTest::newRow("test mode") << 1;
    }
    void failedRecordsAreMarked() {
        QFETCH(int, test);
        // Record 2's account '2' triggers the CHECK, records 3 and 4 have accounts that cannot
        // form an IBAN, record 5 has none, and records 1 and 6 are sound.
        const QString pfad = kunden(
            QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),('37040044','2'),"
                           "('37040044','1;2'),('37040044','\"3'),('37040044',''),('37040044','6');"),
            QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT "
                           "CHECK (Konto <> '2' OR IBAN IS NULL), BIC TEXT, Bankname TEXT);"));
        Aufzeichnung ui;
        ui.test = test;
        const auto e = KonvertierungAusfuehren(KundenAuftrag(pfad), m_banken, ui);
        // markenOhneZeile counts marks for records that have no row. It must stay zero.
        QCOMPARE(ui.markenOhneZeile, 0);
        QCOMPARE(ui.zeilen.size(), 6);
        // Keyed by record number with the start of the expected reason. QMap keeps the keys in
        // ascending order, as the report lists them.
        QMap<long, QString> erwartet{{3, QStringLiteral("IBAN nicht gebildet: ")},
                                     {4, QStringLiteral("IBAN nicht gebildet: ")},
                                     {5, QStringLiteral("Nicht verarbeitet: Kontonummer fehlt")}};
        if (test == 0)
            erwartet.insert(2, QStringLiteral("Nicht gespeichert: "));
        // The key lists must match exactly, so no extra record is marked and none is missing.
        QCOMPARE(ui.marken.keys(), erwartet.keys());
        for (auto it = erwartet.cbegin(); it != erwartet.cend(); ++it)
            QVERIFY2(ui.marken.value(it.key()).startsWith(it.value()), qPrintable(ui.marken.value(it.key())));
        QCOMPARE(e.nichtVerarbeitet, long(erwartet.size()));
        QString liste;
        // Rebuilds the report list from the same keys. For a writing run that is records 2, 3, 4
        // and 5.
        for (long n : erwartet.keys())
            liste += QStringLiteral("Datensatz %1\r\n").arg(n);
        QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n") + liste);
        if (test == 0) {
            // The refused record keeps its old value: nothing shown as saved is missing.
            const auto z = TabelleAlsText(pfad);
            // Record 2's refused save leaves IBAN Null, while record 6 after it is written.
            QCOMPARE(z[1][3], QStringLiteral("<Null>"));
            QCOMPARE(z[5][3], IbanNachgerechnet(QStringLiteral("37040044"), QStringLiteral("6")));
        }
    }

    // A damaged page ends the run where the table can no longer be read: it
    // is not taken for the end of the table. The run ends as aborted, says
    // from which record on nothing was processed, and what it did before
    // stays saved.
    void damagedPageEndsTheRunAsAborted() {
        // Written straight into m_tmp, not through kunden, because the file is damaged by hand
        // afterwards.
        const QString pfad = m_tmp.filePath(QStringLiteral("beschaedigt.db"));
        {
            QString werte;
            for (int i = 1; i <= 20000; ++i)
                werte += QStringLiteral("%1('37040044','%2')").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
            sql(pfad, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                     "BIC TEXT, Bankname TEXT); INSERT INTO Kunden (BLZ, Konto) VALUES ") +
                          werte + QLatin1Char(';'));
        }
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        // 4096 bytes is SQLite's default page size. More than 30 pages ensures the damaged page
        // lies well inside the table.
        const qint64 seiten = datei.size() / 4096;
        QVERIFY(seiten > 30);
        // A page two thirds into the file: its header no longer names a page type.
        QVERIFY(datei.seek((seiten * 2 / 3) * 4096));
        QVERIFY(datei.write(QByteArray(16, char(0xFF))) == 16);
        datei.close();

        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // Batches of 1000 let several commits happen before the damaged page is reached.
        a.stapelGroesse = 1000;
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        // The run got past its first batch but did not reach the last record, so it stopped in the
        // middle.
        QVERIFY(e.datensaetze > 1000 && e.datensaetze < 20000);
        // A row is produced for each record read up to the stop.
        QCOMPARE(long(ui.zeilen.size()), e.datensaetze);
        QVERIFY(!ui.fehler.isEmpty());
        // The last error is the damaged-database number. Earlier errors are possible but not
        // checked.
        QCOMPARE(ui.fehler.last().Number(), dao::nr::DatenbankBeschaedigt);
        const QString bericht = ui.texte().last();
        QVERIFY2(bericht.startsWith(QStringLiteral("Die Konvertierung wurde abgebrochen:\r\n")), qPrintable(bericht));
        const QLocale de(QLocale::German, QLocale::Germany);
        // The German locale groups digits with a dot. If datensaetze is 12345, the report says "Ab
        // Datensatz 12.346 ".
        QVERIFY2(bericht.contains(QStringLiteral("Ab Datensatz %1 ").arg(de.toString(qlonglong(e.datensaetze + 1)))),
                 qPrintable(bericht));
        // Every record before it was saved.
        sqlite3* db = nullptr;
        // Opened read-only through the plain SQLite API, independent of the code under test.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(pfad).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Counts records up to the stop whose IBAN has the right layout. The check digits are
        // taken from the stored value, so only the rest is compared: an account of 7 must appear
        // as 0000000007.
        QCOMPARE(sqlite3_prepare_v2(db,
                                    "SELECT count(*) FROM Kunden WHERE Nr <= ? AND IBAN = 'DE' || substr(IBAN, 3, 2) "
                                    "|| '37040044' || substr('0000000000' || Konto, -10)",
                                    -1, &st, nullptr),
                 SQLITE_OK);
        sqlite3_bind_int64(st, 1, e.datensaetze);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const long gespeichert = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        // The batches before the damaged page are in the table; the open one,
        // which the engine gave up with the failure, is named record by record.
        QVERIFY(gespeichert >= e.datensaetze - 1000);
        // Each record up to the stop is either saved or counted as not processed. None vanishes.
        QCOMPARE(gespeichert + e.nichtVerarbeitet, e.datensaetze);
    }

    // Every record is visited once in write mode, whatever key the table has:
    // a saved record must not come round again (a WITHOUT ROWID table did).
    void recordsVisitedOnce_data() {
        QTest::addColumn<QString>("schema");
        // Each row is one key layout. The last one orders its key by Konto descending under
        // NOCASE, which differs from the order of insertion.
        QTest::newRow("rowid") << QStringLiteral("CREATE TABLE Kunden (BLZ TEXT, Konto TEXT, IBAN TEXT, BIC TEXT, "
                                                 "Bankname TEXT);");
        QTest::newRow("WITHOUT ROWID, key of bank code and account")
            << QStringLiteral("CREATE TABLE Kunden (BLZ TEXT, Konto TEXT, IBAN TEXT, BIC TEXT, Bankname TEXT, "
                              "PRIMARY KEY (BLZ, Konto)) WITHOUT ROWID;");
        QTest::newRow("WITHOUT ROWID, key in another letter case order")
            << QStringLiteral("CREATE TABLE Kunden (BLZ TEXT, Konto TEXT COLLATE NOCASE, IBAN TEXT, BIC TEXT, "
                              "Bankname TEXT, PRIMARY KEY (Konto DESC, BLZ)) WITHOUT ROWID;");
    }
    void recordsVisitedOnce() {
        QFETCH(QString, schema);
        const int anzahl = 2000;
        QString werte = QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ");
        // Odd numbers get bank code 37040044 and even numbers 10000000. Each account is distinct,
        // and the last entry ends with ';'.
        for (int i = 1; i <= anzahl; ++i)
            werte += QStringLiteral("('%1','%2')%3")
                         .arg(i % 2 ? QStringLiteral("37040044") : QStringLiteral("10000000"))
                         .arg(i)
                         .arg(i < anzahl ? QLatin1Char(',') : QLatin1Char(';'));
        const QString pfad = kunden(werte, schema);
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // 300 per batch gives six full batches and a last one of 200.
        a.stapelGroesse = 300;
        Aufzeichnung ui;
        ui.test = 0;
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(anzahl)});
        QCOMPARE(e.datensaetze, long(anzahl));
        // All 2000 accounts differ, so removing duplicates leaving 2000 means no record was shown
        // twice.
        QStringList konten = ui.spalte(ErgebnisSpalte::Konto);
        konten.removeDuplicates();
        QCOMPARE(konten.size(), anzahl);
        int geschrieben = 0;
        for (const QStringList& z : TabelleAlsText(pfad))
            geschrieben += z[2].startsWith(QStringLiteral("DE")) ? 1 : 0;
        QCOMPARE(geschrieben, anzahl);
    }

    // Another program's lock on the file: the run waits a few seconds for it,
    // then every record it could not save is listed, with the engine's German
    // description; a commit that fails loses its batch, and that batch is named.
    void lockedFile_data() {
        QTest::addColumn<QString>("sperre");       // SQL of the other program's connection
        QTest::addColumn<bool>("freigeben");       // the other program ends after a second
        QTest::addColumn<bool>("abbrechen");       // Yes to the first question
        QTest::addColumn<QStringList>("meldung");  // the closing message
        QTest::addColumn<int>("nummer");           // the first failure
        const QString alle = QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                            "Datensatz 1\r\nDatensatz 2\r\nDatensatz 3\r\n");
        // Another connection holding BEGIN IMMEDIATE keeps the write lock for the whole run.
        QTest::newRow("write lock held") << QStringLiteral("BEGIN IMMEDIATE") << false << false << QStringList{alle}
                                         << dao::nr::DatensatzGesperrt;
        // The other connection closes after a second, within the run's wait. Everything is written
        // and no error is recorded.
        QTest::newRow("write lock released while waiting")
            << QStringLiteral("BEGIN IMMEDIATE") << true << false << QStringList{Geschrieben.arg(3)} << 0;
        // A reader in an open transaction lets writes be prepared, but SQLite cannot commit while
        // that read lock is held, so each batch is lost at commit.
        QTest::newRow("read lock held, every commit fails")
            << QStringLiteral("BEGIN; SELECT count(*) FROM Kunden;") << false << false << QStringList{alle}
            << dao::nr::DatensatzGesperrt;
        // Yes at the first failed commit ends the run. Only the first batch of records 1 and 2 is
        // listed.
        QTest::newRow("read lock held, Yes at the failed commit")
            << QStringLiteral("BEGIN; SELECT count(*) FROM Kunden;") << false << true
            << QStringList{QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                          "Datensatz 1\r\nDatensatz 2\r\n")}
            << dao::nr::DatensatzGesperrt;
    }
    void lockedFile() {
        QFETCH(QString, sperre);
        QFETCH(bool, freigeben);
        QFETCH(bool, abbrechen);
        QFETCH(QStringList, meldung);
        QFETCH(int, nummer);
        const QString pfad = kunden(QStringLiteral("INSERT INTO Kunden (BLZ, Konto) VALUES ('37040044','1'),"
                                                   "('37040044','2'),('10000000','3');"));
        // A second connection on the file stands for the other program.
        auto anderes = dao::sqlite::oeffnen(pfad, false);
        dao::sqlite::schemaAusfuehren(*anderes, sperre);
        std::thread ende;
        // The thread captures anderes by reference and is joined before the test function returns.
        if (freigeben)
            ende = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                anderes->Close();
            });
        KonvertierungsAuftrag a = KundenAuftrag(pfad);
        // Two per batch: records 1 and 2 form the first commit, and record 3 the second.
        a.stapelGroesse = 2;
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {abbrechen};
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        if (ende.joinable())
            ende.join();
        anderes->Close();
        // The run's questions are filtered out, leaving only the closing messages to compare.
        QStringList meldungen;
        for (const auto& m : ui.meldungen)
            if (m.text != Unbekannt)
                meldungen << m.text;
        QCOMPARE(meldungen, meldung);
        QCOMPARE(e.art, abbrechen ? KonvertierungsErgebnis::Abgebrochen : KonvertierungsErgebnis::Bericht);
        // nummer 0 marks the released-lock case, which has no failure to inspect.
        if (nummer == 0) {
            QVERIFY(ui.fehler.isEmpty());
            return;
        }
        QVERIFY(!ui.fehler.isEmpty());
        QCOMPARE(ui.fehler[0].Number(), nummer);
        // The engine's German description of the lock must reach the recorded error.
        QVERIFY2(ui.fehler[0].Description().contains(QStringLiteral("von einem anderen Programm verwendet")),
                 qPrintable(ui.fehler[0].Description()));
        // Nothing reached the file.
        for (const QStringList& z : TabelleAlsText(pfad))
            QCOMPARE(z[3], QStringLiteral("<Null>"));
    }

    void listings() {
        // Passed as the rows text, this creates a second table, "dbo.Alt", next to the default
        // Kunden table.
        const QString pfad = kunden(QStringLiteral("CREATE TABLE \"dbo.Alt\" (x TEXT);"));
        auto db = QuelleOeffnen(Quelle{QuellArt::Datei, pfad, QString()}, OeffnenZweck::Tabellen);
        // File listings show table names as stored.
        const QStringList datei = TabellenNamen(*db, QuellArt::Datei);
        QVERIFY(datei.contains(QStringLiteral("Kunden")));
        QVERIFY(datei.contains(QStringLiteral("dbo.Alt")));
        // ODBC listings prefix names with dbo., but "dbo.Alt" already carries it and is not
        // prefixed again.
        const QStringList odbc = TabellenNamen(*db, QuellArt::Odbc);
        QVERIFY(odbc.contains(QStringLiteral("dbo.Kunden")));
        QVERIFY(odbc.contains(QStringLiteral("dbo.Alt"))); // not doubled
        // "dbo.Kunden" reaches Kunden, since no table of that exact name exists.
        QCOMPARE(FeldNamen(*db, QStringLiteral("dbo.Kunden")),
                 (QStringList{QStringLiteral("Nr"), QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("IBAN"),
                              QStringLiteral("BIC"), QStringLiteral("Bankname")}));
        QCOMPARE(FeldNamen(*db, QStringLiteral("dbo.dbo.Alt")), QStringList{QStringLiteral("x")});
        // Only a lower-case "dbo." is removed. "DBO." is kept.
        QCOMPARE(DboEntfernen(QStringLiteral("DBO.Kunden")), QStringLiteral("DBO.Kunden"));
        QCOMPARE(VerbindungstextFuerDsn(QStringLiteral("Buchhaltung")), QStringLiteral("ODBC;DSN=Buchhaltung"));
    }

    // A file's table named "dbo.Kunden" is that table, not "Kunden"; a "dbo."
    // that names no table of its own is the listing's prefix and is removed.
    void tableNamedWithDboPrefix() {
        // Two tables: the one named "dbo.Kunden" has an extra column Eigen, and Kunden has the
        // default layout. Each gets one record.
        const QString pfad = kunden(
            QStringLiteral("CREATE TABLE \"dbo.Kunden\" (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                           "BIC TEXT, Bankname TEXT, Eigen TEXT);"
                           "INSERT INTO \"dbo.Kunden\" (BLZ, Konto) VALUES ('37040044','532013000');"
                           "INSERT INTO Kunden (BLZ, Konto) VALUES ('10000000','1');"));
        {
            auto db = QuelleOeffnen(Quelle{QuellArt::Datei, pfad, QString()}, OeffnenZweck::Felder);
            // Both spellings reach the table whose last column is Eigen: its own name, and its
            // name behind the listing's prefix.
            QCOMPARE(FeldNamen(*db, QStringLiteral("dbo.Kunden")).last(), QStringLiteral("Eigen"));
            QCOMPARE(FeldNamen(*db, QStringLiteral("dbo.dbo.Kunden")).last(), QStringLiteral("Eigen"));
        }
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(KundenAuftrag(pfad, QStringLiteral("dbo.Kunden")), m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(1)});
        QCOMPARE(TabelleAlsText(pfad, QStringLiteral("dbo.Kunden"))[0][3], QStringLiteral("DE89370400440532013000"));
        // The run wrote into "dbo.Kunden" and left Kunden unchanged.
        QCOMPARE(TabelleAlsText(pfad)[0][3], QStringLiteral("<Null>"));
    }

    void listingErrors_data() {
        // An empty text means TabellenFehlerMeldung returns no message for that number. Style and
        // title are then not checked.
        QTest::addColumn<int>("nummer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("titel");
        QTest::newRow("91 passed over") << 91 << QString() << 0 << QString();
        QTest::newRow("3173 passed over") << 3173 << QString() << 0 << QString();
        QTest::newRow("3031 password") << 3031
                                       << QStringLiteral("Die Datenbank ist Passwortgeschützt.\r\nBitte entfernen Sie das "
                                                         "Passwort und versuchen Sie es erneut!")
                                       << vb::Information << konst::MeldungsTitel;
        QTest::newRow("3059 cancelled") << 3059
                                        << QStringLiteral("Die Datenbank: ODBC;DSN=X ist vorhanden oder auf ihr kann nicht "
                                                          "zugegriffen werden.\r\nÜberprüfen Sie die Verbindung und "
                                                          "Berechtigungen.")
                                        << vb::Critical << QStringLiteral("Verbindungsfehler");
        QTest::newRow("3146 ODBC") << 3146 << QStringLiteral("Verbindung über diesen Connectionstring nicht möglich!")
                                   << vb::Exclamation << konst::MeldungsTitel;
        QTest::newRow("3343 format") << 3343 << QStringLiteral("Nicht erkennbares Datenbankformat!") << vb::Exclamation
                                     << konst::MeldungsTitel;
        // For other numbers the text is the number, a line break and the engine's description.
        QTest::newRow("other") << 3024 << QStringLiteral("3024\r\nDatei fehlt") << vb::Critical << konst::MeldungsTitel;
    }
    void listingErrors() {
        QFETCH(int, nummer);
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(QString, titel);
        // Every case passes the same description and connection text. Only the number varies.
        const auto m = TabellenFehlerMeldung(Fehler(nummer, QStringLiteral("Datei fehlt")), QStringLiteral("ODBC;DSN=X"));
        // A message is expected exactly where the row gives a text.
        QCOMPARE(m.has_value(), !text.isEmpty());
        if (m) {
            QCOMPARE(m->text, text);
            QCOMPARE(m->style, style);
            QCOMPARE(m->titel, titel);
        }
    }

    void passwordNeverShown() {
        // The connection text carries a password that the 3059 message would otherwise show.
        const auto m = TabellenFehlerMeldung(Fehler(3059, QString()),
                                             QStringLiteral("ODBC;DRIVER={X};UID=anna;PWD=geheim;SERVER=s"));
        QVERIFY(m.has_value());
        QVERIFY(!m->text.contains(QStringLiteral("geheim")));
        // Only the value after PWD= is replaced by ***. The parts before and after it stay.
        QVERIFY(m->text.contains(QStringLiteral("UID=anna;PWD=***;SERVER=s")));
        // The key is matched without regard to case, and a braced value is masked whole, the ';'
        // inside it included.
        QCOMPARE(dao::PasswortVerbergen(QStringLiteral("DSN=x;pwd={a;b}")), QStringLiteral("DSN=x;pwd=***"));
    }

    void openingErrorsOfFiles_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<int>("nummer");
        // 4096 bytes of 'x' fill a file that is not a database. The empty array stands for a file
        // that is never created.
        QTest::newRow("not a database") << QByteArray(4096, 'x') << 3343;
        QTest::newRow("missing file") << QByteArray() << 3024;
    }
    void openingErrorsOfFiles() {
        QFETCH(QByteArray, inhalt);
        QFETCH(int, nummer);
        // Shares m_nr with kunden, so a foreign file never takes the name of another file.
        const QString pfad = m_tmp.filePath(QStringLiteral("fremd%1.db").arg(++m_nr));
        if (!inhalt.isEmpty()) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(inhalt);
        }
        try {
            // The open must throw a Fehler. QFAIL is reached only if it did not.
            QuelleOeffnen(Quelle{QuellArt::Datei, pfad, QString()}, OeffnenZweck::Tabellen);
            QFAIL("opened");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), nummer);
        }
        // A password-protected file (the program's own database) is refused as such.
        try {
            QuelleOeffnen(Quelle{QuellArt::Datei, m_tmp.filePath(QStringLiteral("Daten.mdb")), QString()},
                          OeffnenZweck::Tabellen);
            QFAIL("opened");
        } catch (const Fehler& f) {
            // The refusal carries the same number as a file that is no database at all.
            QCOMPARE(f.Number(), 3343);
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstKonvertierung)
#include "tst_konvertierung.moc"
