// The conversion run and the source listings against PostgreSQL through the
// real unixODBC driver manager and psqlODBC (the test service of
// scripts/testdienste.sh). Results are checked over a second, plain ODBC connection.
#include "aufzeichnung.h"
#include "bankdata/moddatensystem.h"
#include "conversion/konvertierung.h"
#include "conversion/quelle.h"
#include "pgdirekt.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/odbcquellen.h"
#include "platform/konstanten.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace pgtest;

class TstKonvertierungOdbc : public QObject {
    Q_OBJECT

private:
    Programmdatenbank m_banken;
    QTemporaryDir m_tmp;
    std::unique_ptr<PgDirekt> m_pg;

    Quelle dsn() const {
        return Quelle{QuellArt::Odbc, umgebung("KONTOFLUX_PG_DSN"),
                      VerbindungstextFuerDsn(umgebung("KONTOFLUX_PG_DSN"))};
    }
    Quelle connect() const {
        // Typed as a user would, without the leading "ODBC;".
        return Quelle{QuellArt::Connect, umgebung("KONTOFLUX_PG_CONNECT"), umgebung("KONTOFLUX_PG_CONNECT")};
    }

    void pg(const QString& sql) { QVERIFY2(m_pg->ausfuehren(sql), qPrintable(m_pg->fehler)); }

    // A fresh table kunden with key, the three targets and the given rows.
    void kunden(const QString& werte, const QString& tabelle = QStringLiteral("kunden")) {
        pg(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(pgQ(tabelle)));
        pg(QStringLiteral("CREATE TABLE %1 (nr serial PRIMARY KEY, blz varchar(12), konto varchar(14), "
                          "iban varchar(34), bic varchar(20), bankname varchar(60))")
               .arg(pgQ(tabelle)));
        if (!werte.isEmpty())
            pg(QStringLiteral("INSERT INTO %1 (blz, konto) VALUES %2").arg(pgQ(tabelle), werte));
    }

    KonvertierungsAuftrag auftrag(const Quelle& q, const QString& tabelle = QStringLiteral("dbo.kunden")) {
        KonvertierungsAuftrag a;
        a.quelle = q;
        a.tabelle = tabelle;
        a.felder[FeldRolle::BLZ] = QStringLiteral("blz");
        a.felder[FeldRolle::Konto] = QStringLiteral("konto");
        a.felder[FeldRolle::IBAN] = QStringLiteral("iban");
        a.felder[FeldRolle::BIC] = QStringLiteral("bic");
        a.felder[FeldRolle::Bankname] = QStringLiteral("bankname");
        return a;
    }

    QStringList spalte(const QString& feld, const QString& tabelle = QStringLiteral("kunden")) {
        return m_pg->spalte(QStringLiteral("SELECT %1 FROM %2 ORDER BY nr").arg(pgQ(feld), pgQ(tabelle)));
    }

    // Table kunden_stapel: `anzahl` records numbered from 1 (key of type
    // `schluesselTyp`), bank code 37040044, the number as account (Null for
    // record `nullBei`); the server refuses an IBAN for record `fehlerBei`.
    static bool stapelTabelle(PgDirekt& server, const QString& schluesselTyp, int anzahl, int fehlerBei,
                              int nullBei = 0) {
        QStringList werte;
        for (int i = 1; i <= anzahl; ++i)
            werte << (i == nullBei ? QStringLiteral("(%1,'37040044',NULL)") : QStringLiteral("(%1,'37040044','%1')"))
                         .arg(i);
        return server.ausfuehren(QStringLiteral("DROP TABLE IF EXISTS kunden_stapel")) &&
               server.ausfuehren(QStringLiteral("CREATE TABLE kunden_stapel (nr %1 PRIMARY KEY, blz varchar(12), "
                                                "konto varchar(14), iban varchar(34), bic varchar(20), "
                                                "bankname varchar(60), CONSTRAINT kein_fehler "
                                                "CHECK (konto <> '%2' OR iban IS NULL))")
                                     .arg(schluesselTyp)
                                     .arg(fehlerBei)) &&
               server.ausfuehren(QStringLiteral("INSERT INTO kunden_stapel (nr, blz, konto) VALUES %1")
                                     .arg(werte.join(QLatin1Char(','))));
    }

    // The two servers as rows of a data function.
    static void beideServer() {
        QTest::addColumn<bool>("maria");
        QTest::newRow("PostgreSQL") << false;
        QTest::newRow("MariaDB") << true;
    }

    // A write run over kunden_stapel through a connection string.
    KonvertierungsErgebnis stapelLauf(const QString& connect, const QString& tabelle, Aufzeichnung& ui) {
        return KonvertierungAusfuehren(auftrag(Quelle{QuellArt::Connect, connect, connect}, tabelle), m_banken, ui);
    }

private Q_SLOTS:
    void initTestCase() {
        if (umgebung("KONTOFLUX_PG_DSN").isEmpty())
            QSKIP("KONTOFLUX_PG_DSN ist nicht gesetzt: PostgreSQL-Testdienst läuft nicht (scripts/testdienste.sh)");
        m_pg = std::make_unique<PgDirekt>();
        QVERIFY2(m_pg->ok(), qPrintable(m_pg->fehler));
        ProgrammdatenbankMitBanken(
            m_banken, m_tmp.filePath(QStringLiteral("Daten.mdb")),
            {{QStringLiteral("37040044"), QStringLiteral("Commerzbank"), QStringLiteral("COBADEFFXXX")},
             {QStringLiteral("38050000"), QStringLiteral("Sparkasse Köln/Bonn Süd"), QStringLiteral("COLSDE33XXX")},
             {QStringLiteral("12345678"), QStringLiteral("Bank ohne BIC"), QString()}});
    }
    void cleanupTestCase() { m_banken.DatenbankSchliessen(); }

    void testAndWriteMode_data() {
        QTest::addColumn<bool>("perConnect");
        QTest::addColumn<int>("test");
        QTest::newRow("DSN, test mode") << false << 1;
        QTest::newRow("DSN, write mode") << false << 0;
        QTest::newRow("connection string, write mode") << true << 0;
    }
    void testAndWriteMode() {
        QFETCH(bool, perConnect);
        QFETCH(int, test);
        kunden(QStringLiteral("('37040044','532013000'),('37040044',''),('38050000','12345'),('99999999','1')"));
        Aufzeichnung ui;
        ui.test = test;
        const auto e = KonvertierungAusfuehren(auftrag(perConnect ? connect() : dsn()), m_banken, ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(ui.zeilen.size(), 4);
        QCOMPARE(ui.texte(), QStringList{QStringLiteral(
                                 "Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 2\r\n")});
        const QString iban3 = QStringLiteral("DE56380500000000012345");
        const QString iban4 = QStringLiteral("DE93999999990000000001");
        QCOMPARE(ui.spalte(ErgebnisSpalte::IBAN),
                 (QStringList{QStringLiteral("DE89370400440532013000"), QString(), iban3, iban4}));
        QCOMPARE(ui.spalte(ErgebnisSpalte::Bankname), (QStringList{QStringLiteral("Commerzbank"), QString(),
                                                                   QStringLiteral("Sparkasse Köln/Bonn Süd"), NE}));
        // The hints reach their rows also where the rows are held back while saves are sent.
        QCOMPARE(ui.spalte(ErgebnisSpalte::Hinweis),
                 (QStringList{QString(), QString(), QString(), QStringLiteral("Bankleitzahl unbekannt")}));
        if (test) {
            QCOMPARE(spalte(QStringLiteral("iban")), QStringList(4, QStringLiteral("<NULL>")));
        } else {
            QCOMPARE(spalte(QStringLiteral("iban")),
                     (QStringList{QStringLiteral("DE89370400440532013000"), QStringLiteral("<NULL>"), iban3, iban4}));
            // Umlauts survive the round trip through the driver.
            QCOMPARE(spalte(QStringLiteral("bankname")),
                     (QStringList{QStringLiteral("Commerzbank"), QStringLiteral("<NULL>"),
                                  QStringLiteral("Sparkasse Köln/Bonn Süd"), NE}));
            QCOMPARE(spalte(QStringLiteral("bic"))[3], NE);
        }
    }

    void reportsWithoutFailures_data() {
        QTest::addColumn<int>("test");
        QTest::addColumn<QString>("bericht");
        QTest::newRow("test mode") << 1 << TestOk;
        QTest::newRow("write mode") << 0 << Geschrieben.arg(2);
    }
    void reportsWithoutFailures() {
        QFETCH(int, test);
        QFETCH(QString, bericht);
        kunden(QStringLiteral("('37040044','1'),('38050000','2')"));
        Aufzeichnung ui;
        ui.test = test;
        KonvertierungAusfuehren(auftrag(dsn()), m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{bericht});
        QCOMPARE(ui.meldungen[0].style, vb::OKOnly + vb::Information);
    }

    void nineCharacterBankCode_data() {
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("No goes on") << false;
        QTest::newRow("Yes ends the run") << true;
    }
    void nineCharacterBankCode() {
        QFETCH(bool, abbrechen);
        kunden(QStringLiteral("('37040044','532013000'),('370400440','1'),('38050000','2')"));
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {abbrechen};
        const auto e = KonvertierungAusfuehren(auftrag(dsn()), m_banken, ui);
        QCOMPARE(ui.meldungen[0].text, Unbekannt);
        const QStringList iban = spalte(QStringLiteral("iban"));
        QCOMPARE(iban[0], QStringLiteral("DE89370400440532013000")); // saved before the question, and committed
        if (abbrechen) {
            QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
            QVERIFY(ui.zeilen.last().rot);
            QCOMPARE(iban[1], QStringLiteral("<NULL>"));
            QCOMPARE(iban[2], QStringLiteral("<NULL>"));
        } else {
            // Listed, and the IBAN that could not be built leaves the field as it was.
            QCOMPARE(ui.meldungen.last().text,
                     QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 2\r\n"));
            QCOMPARE(iban[1], QStringLiteral("<NULL>"));
            QCOMPARE(spalte(QStringLiteral("bic"))[1], NE);
            QCOMPARE(iban[2], QStringLiteral("DE25380500000000000002"));
        }
    }

    void nullAccountAsks94() {
        kunden(QStringLiteral("('37040044',NULL),('12345678','1')"));
        pg(QStringLiteral("UPDATE kunden SET bic = 'alt-bic', bankname = 'alt-bank'"));
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(auftrag(dsn()), m_banken, ui);
        QCOMPARE(ui.texte(), (QStringList{NullFrage, NullFrage,
                                          QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                         "Datensatz 1\r\nDatensatz 2\r\n")}));
        QCOMPARE(ui.meldungen[0].style, vb::YesNo + vb::Information);
        // The bank without BIC: IBAN and bank name are written, the BIC keeps its value.
        QCOMPARE(spalte(QStringLiteral("iban"))[1], QStringLiteral("DE17123456780000000001"));
        QCOMPARE(spalte(QStringLiteral("bic"))[1], QStringLiteral("alt-bic"));
        QCOMPARE(spalte(QStringLiteral("bankname"))[1], QStringLiteral("Bank ohne BIC"));
    }

    void tableWithoutKeyAndView() {
        pg(QStringLiteral("DROP TABLE IF EXISTS ohneschluessel CASCADE"));
        pg(QStringLiteral("CREATE TABLE ohneschluessel (blz text, konto text, iban text, bic text, bankname text)"));
        pg(QStringLiteral("INSERT INTO ohneschluessel (blz, konto) VALUES ('37040044','1'),('38050000','2')"));
        kunden(QStringLiteral("('37040044','1')"));
        pg(QStringLiteral("CREATE OR REPLACE VIEW kundensicht AS SELECT blz, konto, iban, bic, bankname FROM kunden"));
        for (const QString& tabelle : {QStringLiteral("dbo.ohneschluessel"), QStringLiteral("dbo.kundensicht")}) {
            Aufzeichnung schreiben;
            schreiben.test = 0;
            const auto e = KonvertierungAusfuehren(auftrag(dsn(), tabelle), m_banken, schreiben);
            QCOMPARE(schreiben.texte(), QStringList{KeinKey});
            QCOMPARE(schreiben.meldungen[0].style, vb::OKOnly + vb::Exclamation);
            QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
            Aufzeichnung test;
            KonvertierungAusfuehren(auftrag(dsn(), tabelle), m_banken, test);
            QCOMPARE(test.texte(), QStringList{TestOk});
        }
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM ohneschluessel WHERE iban IS NOT NULL")),
                 QStringLiteral("0"));
    }

    void oddNames() {
        const QString tabelle = QStringLiteral("Kun\"den; x");
        pg(QStringLiteral("DROP TABLE IF EXISTS %1").arg(pgQ(tabelle)));
        pg(QStringLiteral("CREATE TABLE %1 (\"Schlüssel\" int PRIMARY KEY, \"Bank leitzahl\" text, \"Kon\"\"to\" text, "
                          "\"IBAN;DROP TABLE kunden\" text, \"BIC'\" text, \"Bank name\" text)")
               .arg(pgQ(tabelle)));
        pg(QStringLiteral("INSERT INTO %1 VALUES (1, '37040044', '532013000', NULL, NULL, NULL)").arg(pgQ(tabelle)));
        kunden(QStringLiteral("('37040044','1')"));
        KonvertierungsAuftrag a = auftrag(dsn(), QStringLiteral("dbo.") + tabelle);
        a.felder[FeldRolle::BLZ] = QStringLiteral("Bank leitzahl");
        a.felder[FeldRolle::Konto] = QStringLiteral("Kon\"to");
        a.felder[FeldRolle::IBAN] = QStringLiteral("IBAN;DROP TABLE kunden");
        a.felder[FeldRolle::BIC] = QStringLiteral("BIC'");
        a.felder[FeldRolle::Bankname] = QStringLiteral("Bank name");
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(1)});
        QCOMPARE(
            m_pg->wert(QStringLiteral("SELECT \"IBAN;DROP TABLE kunden\" || '|' || \"BIC'\" || '|' || \"Bank name\" "
                                      "FROM %1")
                           .arg(pgQ(tabelle))),
            QStringLiteral("DE89370400440532013000|COBADEFFXXX|Commerzbank"));
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM kunden")), QStringLiteral("1"));
    }

    void listingsOfTheSource() {
        kunden(QString());
        pg(QStringLiteral("CREATE SCHEMA IF NOT EXISTS buchhaltung"));
        pg(QStringLiteral("DROP TABLE IF EXISTS buchhaltung.konten"));
        pg(QStringLiteral("CREATE TABLE buchhaltung.konten (id int PRIMARY KEY, blz text)"));
        auto db = QuelleOeffnen(dsn(), OeffnenZweck::Tabellen);
        const QStringList tabellen = TabellenNamen(*db, QuellArt::Odbc);
        db->Close();
        QVERIFY2(tabellen.contains(QStringLiteral("dbo.kunden")), qPrintable(tabellen.join(QLatin1Char(','))));
        QVERIFY2(tabellen.contains(QStringLiteral("dbo.buchhaltung.konten")),
                 qPrintable(tabellen.join(QLatin1Char(','))));
        for (const QString& t : tabellen)
            QVERIFY(t.startsWith(QStringLiteral("dbo.")));
        // The field listing adds empty UID and PWD; the DSN's stored login still applies.
        auto felder = QuelleOeffnen(dsn(), OeffnenZweck::Felder);
        QCOMPARE(FeldNamen(*felder, QStringLiteral("dbo.kunden")),
                 (QStringList{QStringLiteral("nr"), QStringLiteral("blz"), QStringLiteral("konto"),
                              QStringLiteral("iban"), QStringLiteral("bic"), QStringLiteral("bankname")}));
        QCOMPARE(FeldNamen(*felder, QStringLiteral("dbo.buchhaltung.konten")),
                 (QStringList{QStringLiteral("id"), QStringLiteral("blz")}));
        QVERIFY(dao::OdbcDatenquellen().contains(umgebung("KONTOFLUX_PG_DSN")));
    }

    void listingErrors_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("nummer");
        QString falsch = umgebung("KONTOFLUX_PG_CONNECT");
        falsch.replace(QStringLiteral("PWD=") + umgebung("KONTOFLUX_PG_PASSWORD"), QStringLiteral("PWD=falsch"));
        QTest::newRow("wrong password") << 2 << falsch << 3146;
        QTest::newRow("unknown DSN") << 1 << QStringLiteral("GibtEsNicht") << 3146;
        QTest::newRow("file that is no database") << 0 << m_tmp.filePath(QStringLiteral("Daten.mdb")) << 3343;
        QTest::newRow("missing file") << 0 << m_tmp.filePath(QStringLiteral("fehlt.db")) << 3024;
    }
    void listingErrors() {
        QFETCH(int, art);
        QFETCH(QString, text);
        QFETCH(int, nummer);
        Quelle q{QuellArt(art), text, art == 1 ? VerbindungstextFuerDsn(text) : text};
        try {
            auto db = QuelleOeffnen(q, OeffnenZweck::Tabellen);
            TabellenNamen(*db, q.art);
            QFAIL("no error");
        } catch (const Fehler& f) {
            QCOMPARE(f.Number(), nummer);
            QVERIFY(!f.Description().contains(umgebung("KONTOFLUX_PG_PASSWORD")));
            const auto m = TabellenFehlerMeldung(f, q.verbindungstext);
            QVERIFY(m.has_value());
            if (nummer == 3146)
                QCOMPARE(m->text, QStringLiteral("Verbindung über diesen Connectionstring nicht möglich!"));
            if (nummer == 3343)
                QCOMPARE(m->text, QStringLiteral("Nicht erkennbares Datenbankformat!"));
        }
    }

    // A key of bank code and account: every record once, in write mode too.
    void recordsVisitedOnce() {
        pg(QStringLiteral("DROP TABLE IF EXISTS zweischluessel"));
        pg(QStringLiteral("CREATE TABLE zweischluessel (blz varchar(12), konto varchar(14), iban varchar(34), "
                          "bic varchar(20), bankname varchar(60), PRIMARY KEY (blz, konto))"));
        pg(QStringLiteral("INSERT INTO zweischluessel (blz, konto) SELECT CASE WHEN i % 2 = 0 THEN '37040044' "
                          "ELSE '38050000' END, i::text FROM generate_series(1, 1500) AS i"));
        KonvertierungsAuftrag a = auftrag(dsn(), QStringLiteral("dbo.zweischluessel"));
        a.stapelGroesse = 200;
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(1500)});
        QCOMPARE(ui.zeilen.size(), 1500);
        QCOMPARE(m_pg->wert(QStringLiteral("SELECT count(*) FROM zweischluessel WHERE iban LIKE 'DE%'")),
                 QStringLiteral("1500"));
    }

    // A commit the server refuses (a deferred unique key) loses its batch:
    // the run says so and names the batch's records, going on or not.
    void failedCommitNamesItsBatch_data() {
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("No goes on") << false;
        QTest::newRow("Yes ends the run") << true;
    }
    void failedCommitNamesItsBatch() {
        QFETCH(bool, abbrechen);
        kunden(QStringLiteral("('37040044','1'),('38050000','2'),('37040044','3'),('99999999','4'),('38050000','5')"));
        pg(QStringLiteral("ALTER TABLE kunden ADD CONSTRAINT bic_einmal UNIQUE (bic) DEFERRABLE INITIALLY DEFERRED"));
        KonvertierungsAuftrag a = auftrag(dsn());
        a.stapelGroesse = 2; // records 1+2 fit, 3 repeats the BIC of 1, 5 that of 2
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {abbrechen};
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        QVERIFY(!ui.fehler.isEmpty());
        QCOMPARE(ui.fehler[0].Number(), dao::nr::DoppelterSchluessel);
        QCOMPARE(ui.meldungen[0].text, Unbekannt);
        const QStringList iban = spalte(QStringLiteral("iban"));
        QCOMPARE(iban[0], QStringLiteral("DE41370400440000000001"));
        QCOMPARE(iban[2], QStringLiteral("<NULL>"));
        QCOMPARE(iban[3], QStringLiteral("<NULL>"));
        if (abbrechen) {
            QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
            QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                       "Datensatz 3\r\nDatensatz 4\r\n"));
        } else {
            QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                       "Datensatz 3\r\nDatensatz 4\r\nDatensatz 5\r\n"));
            QCOMPARE(e.nichtVerarbeitet, 3L);
            QCOMPARE(iban[4], QStringLiteral("<NULL>"));
        }
    }

    // Saves go to the server in sends of many records. A send that meets a
    // failing record (here a check the server makes) is undone and saved
    // record by record: the user is asked about exactly that record, with
    // its row the last one shown, and every other record is written; Yes
    // ends the run at that record, as it always did. On both servers, with
    // the failing record in a short send and deep inside a long one (on
    // PostgreSQL a send of 250 goes as several statements).
    void failingRecordInASend_data() {
        QTest::addColumn<bool>("maria");
        QTest::addColumn<bool>("abbrechen");
        QTest::addColumn<int>("anzahl");
        QTest::addColumn<int>("fehlerBei");
        QTest::addColumn<QString>("schluessel");
        for (const bool maria : {false, true})
            for (const bool abbrechen : {false, true})
                // 2500 records: the failure is in the first of several sends.
                for (const auto& [anzahl, fehlerBei] : {std::pair{8, 4}, std::pair{250, 150}, std::pair{2500, 50}})
                    // Whole-number and text keys go in multi-row statements on
                    // PostgreSQL, a fixed-width key in a parameter array. (MariaDB
                    // keeps a table in the order of its key: a text key would
                    // reorder the records.)
                    for (const char* schluessel : {"int", "varchar(10)", "char(6)"})
                        if (!maria || qstrcmp(schluessel, "int") == 0)
                            QTest::newRow(qPrintable(
                                QStringLiteral("%1, %2, %3 of %4, key %5")
                                    .arg(maria ? QStringLiteral("MariaDB") : QStringLiteral("PostgreSQL"),
                                         abbrechen ? QStringLiteral("Yes ends the run") : QStringLiteral("No goes on"))
                                    .arg(fehlerBei)
                                    .arg(anzahl)
                                    .arg(QLatin1String(schluessel))))
                                << maria << abbrechen << anzahl << fehlerBei << QString::fromLatin1(schluessel);
    }
    void failingRecordInASend() {
        QFETCH(bool, maria);
        QFETCH(bool, abbrechen);
        QFETCH(int, anzahl);
        QFETCH(int, fehlerBei);
        QFETCH(QString, schluessel);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY2(stapelTabelle(server, schluessel, anzahl, fehlerBei), qPrintable(server.fehler));

        struct Zaehler : Aufzeichnung {
            QList<int> zeilenBeiFrage;
            bool frage(const QString& text, int style) override {
                zeilenBeiFrage << int(zeilen.size());
                return Aufzeichnung::frage(text, style);
            }
        } ui;
        ui.test = 0;
        ui.antworten = {abbrechen};
        const auto e = stapelLauf(connect, QStringLiteral("dbo.kunden_stapel"), ui);

        QCOMPARE(ui.fehler.size(), 1);
        QCOMPARE(ui.zeilenBeiFrage, QList<int>{fehlerBei});
        QCOMPARE(ui.zeilen[fehlerBei - 1][ErgebnisSpalte::Konto], QString::number(fehlerBei));
        QCOMPARE(ui.meldungen[0].text, Unbekannt);
        // In the records' order also where the key is a text.
        const QStringList iban =
            server.spalte(schluessel == QLatin1String("int")
                              ? QStringLiteral("SELECT iban FROM kunden_stapel ORDER BY nr")
                              : QStringLiteral("SELECT iban FROM kunden_stapel ORDER BY LENGTH(TRIM(nr)), TRIM(nr)"));
        QCOMPARE(iban.size(), anzahl);
        QCOMPARE(iban[fehlerBei - 1], QStringLiteral("<NULL>"));
        for (int i = 0; i < fehlerBei - 1; ++i)
            QCOMPARE(iban[i], IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i + 1)));
        if (abbrechen) {
            QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
            QCOMPARE(e.datensaetze, long(fehlerBei - 1));
            QCOMPARE(ui.zeilen.size(), fehlerBei);
            QVERIFY(ui.zeilen.last().rot);
            QCOMPARE(ui.texte(), QStringList{Unbekannt});
            for (int i = fehlerBei; i < anzahl; ++i)
                QCOMPARE(iban[i], QStringLiteral("<NULL>"));
        } else {
            QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
            QCOMPARE(ui.zeilen.size(), anzahl);
            QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                       "Datensatz %1\r\n")
                                            .arg(fehlerBei));
            for (int i = fehlerBei; i < anzahl; ++i)
                QCOMPARE(iban[i], IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i + 1)));
            QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM kunden_stapel WHERE bic = 'COBADEFFXXX'")),
                     QString::number(anzahl - 1));
        }
    }

    // A question flushes the saves queued before it; a statement that
    // fails in a later send of the same transaction undoes only itself, not
    // the sends before it.
    // Questions that no one sees (--bei-fehler weiter) wait for no send: the
    // failing records are named all the same, the others saved.
    void earlierSendsSurviveAFailingSend_data() {
        QTest::addColumn<bool>("maria");
        QTest::addColumn<bool>("ohneNachfrage");
        QTest::newRow("PostgreSQL") << false << false;
        QTest::newRow("MariaDB") << true << false;
        QTest::newRow("PostgreSQL, ohne Nachfrage") << false << true;
        QTest::newRow("MariaDB, ohne Nachfrage") << true << true;
    }
    void earlierSendsSurviveAFailingSend() {
        QFETCH(bool, maria);
        QFETCH(bool, ohneNachfrage);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY2(stapelTabelle(server, QStringLiteral("bigint"), 250, 150, 50), qPrintable(server.fehler));

        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {false, false};
        ui.ohneNachfrage = ohneNachfrage;
        const auto e = stapelLauf(connect, QStringLiteral("kunden_stapel"), ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(ui.fehler.size(), 2);
        QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                   "Datensatz 50\r\nDatensatz 150\r\n"));
        const QStringList iban = server.spalte(QStringLiteral("SELECT iban FROM kunden_stapel ORDER BY nr"));
        QCOMPARE(iban.size(), 250);
        for (int i = 1; i <= 250; ++i)
            QCOMPARE(iban[i - 1], i == 50 || i == 150
                                      ? QStringLiteral("<NULL>")
                                      : IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i)));
    }

    // A send that fails part way is not saved twice: a trigger counting the
    // saves of each row sees every written record once.
    void everyRecordSavedOnce_data() { beideServer(); }
    void everyRecordSavedOnce() {
        QFETCH(bool, maria);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), 300, 250), qPrintable(server.fehler));
        const auto sql = [&](const QString& text) { QVERIFY2(server.ausfuehren(text), qPrintable(server.fehler)); };
        sql(QStringLiteral("ALTER TABLE kunden_stapel ADD COLUMN saves int NOT NULL DEFAULT 0"));
        if (maria) {
            sql(QStringLiteral("CREATE TRIGGER zaehlen BEFORE UPDATE ON kunden_stapel FOR EACH ROW "
                               "SET NEW.saves = OLD.saves + 1"));
        } else {
            sql(QStringLiteral("CREATE OR REPLACE FUNCTION saves_zaehlen() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN NEW.saves := OLD.saves + 1; RETURN NEW; END $$"));
            sql(QStringLiteral("CREATE TRIGGER zaehlen BEFORE UPDATE ON kunden_stapel FOR EACH ROW "
                               "EXECUTE FUNCTION saves_zaehlen()"));
        }
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {false};
        stapelLauf(connect, QStringLiteral("kunden_stapel"), ui);
        QCOMPARE(ui.fehler.size(), 1);
        QCOMPARE(ui.texte().last(),
                 QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 250\r\n"));
        const QStringList saves = server.spalte(QStringLiteral("SELECT saves FROM kunden_stapel ORDER BY nr"));
        QCOMPARE(saves.size(), 300);
        for (int i = 1; i <= 300; ++i)
            QCOMPARE(saves[i - 1], i == 250 ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // MariaDB takes a send as UPDATE statements of many records each, not
    // record by record: the server's own counters show which statements ran.
    // When the server refuses a record inside one of them, the statement is
    // undone whole, the statements before it stay saved, and its records
    // and the rest of the send are saved one by one, so the refused record
    // is named and every other one is written.
    void mariaDbSavesManyRecordsPerStatement_data() {
        QTest::addColumn<int>("anzahl");
        QTest::addColumn<int>("fehlerBei");
        QTest::addColumn<int>("mehrzeilig"); // multi-row UPDATE statements the server runs
        QTest::addColumn<int>("einzeln");    // single-row UPDATE statements
        QTest::newRow("1000 records, none refused") << 1000 << 0 << 10 << 0;
        QTest::newRow("250 records, record 150 refused in the second statement") << 250 << 150 << 2 << 150;
        QTest::newRow("130 records, record 1 refused in the first statement") << 130 << 1 << 1 << 130;
    }
    void mariaDbSavesManyRecordsPerStatement() {
        QFETCH(int, anzahl);
        QFETCH(int, fehlerBei);
        QFETCH(int, mehrzeilig);
        QFETCH(int, einzeln);
        const QString connect = umgebung("KONTOFLUX_MARIA_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), anzahl, fehlerBei), qPrintable(server.fehler));
        const auto zaehler = [&](const char* name) {
            return server
                .wert(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                     "WHERE VARIABLE_NAME = '%1'")
                          .arg(QLatin1String(name)))
                .toLongLong();
        };
        const qlonglong mehrzeiligVorher = zaehler("COM_UPDATE_MULTI");
        const qlonglong einzelnVorher = zaehler("COM_UPDATE");

        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {false};
        const auto e = stapelLauf(connect, QStringLiteral("kunden_stapel"), ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(zaehler("COM_UPDATE_MULTI") - mehrzeiligVorher, qlonglong(mehrzeilig));
        QCOMPARE(zaehler("COM_UPDATE") - einzelnVorher, qlonglong(einzeln));
        QCOMPARE(ui.zeilen.size(), anzahl);
        if (fehlerBei)
            QCOMPARE(ui.texte().last(), QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                       "Datensatz %1\r\n")
                                            .arg(fehlerBei));
        else
            QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(anzahl)});
        const QStringList iban = server.spalte(QStringLiteral("SELECT iban FROM kunden_stapel ORDER BY nr"));
        QCOMPARE(iban.size(), anzahl);
        for (int i = 1; i <= anzahl; ++i)
            QCOMPARE(iban[i - 1], i == fehlerBei ? QStringLiteral("<NULL>")
                                                 : IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i)));
    }

    // A second write run over a converted table saves every record with the
    // values it already holds: each save still finds its row (MariaDB's
    // driver counts only the rows an UPDATE changed unless asked for those it
    // found), also where the connection string sets driver options itself.
    void writingTheSameValuesAgain_data() {
        QTest::addColumn<bool>("maria");
        QTest::addColumn<QString>("zusatz");
        QTest::newRow("PostgreSQL") << false << QString();
        QTest::newRow("MariaDB") << true << QString();
        QTest::newRow("MariaDB, OPTION=0 in the connection string") << true << QStringLiteral(";OPTION=0");
        QTest::newRow("PostgreSQL, OPTION=0 in the connection string") << false << QStringLiteral(";OPTION=0");
    }
    void writingTheSameValuesAgain() {
        QFETCH(bool, maria);
        QFETCH(QString, zusatz);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        // 250 records: one send, in several multi-row statements.
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), 250, 0), qPrintable(server.fehler));
        for (int lauf = 1; lauf <= 2; ++lauf) {
            Aufzeichnung ui;
            ui.test = 0;
            const auto e = stapelLauf(connect + zusatz, QStringLiteral("kunden_stapel"), ui);
            QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
            QVERIFY2(ui.fehler.isEmpty(), qPrintable(QStringLiteral("Lauf %1: %2").arg(lauf).arg(ui.texte().last())));
            QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(250)});
        }
        QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM kunden_stapel WHERE bic = 'COBADEFFXXX'")),
                 QStringLiteral("250"));
    }

    // A data source may ask psqlODBC to roll back the whole transaction when
    // a statement fails. The run then commits each record on its own: the
    // failing record loses nothing of the records before it.
    void wholeTransactionRolledBackOnErrors() {
        PgDirekt server(umgebung("KONTOFLUX_PG_CONNECT"));
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), 2500, 1500), qPrintable(server.fehler));
        const QString connect = umgebung("KONTOFLUX_PG_CONNECT") + QStringLiteral(";Protocol=7.4-1");
        Aufzeichnung ui;
        ui.test = 0;
        ui.antworten = {false};
        stapelLauf(connect, QStringLiteral("kunden_stapel"), ui);
        QCOMPARE(ui.fehler.size(), 1);
        QCOMPARE(ui.zeilen.size(), 2500);
        QCOMPARE(ui.texte().last(),
                 QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\nDatensatz 1500\r\n"));
        QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM kunden_stapel WHERE iban IS NOT NULL")),
                 QStringLiteral("2499"));
    }

    // Checks the rule every run keeps against the table kunden_stapel of
    // `anzahl` records: each record holds its IBAN, or its row is marked as
    // not processed (and it is named), or it lies past the records the run
    // processed. A row shown without a mark is in the table.
    void jederDatensatzVerbucht(PgDirekt& server, const Aufzeichnung& ui, const KonvertierungsErgebnis& e,
                                int anzahl) {
        QCOMPARE(ui.markenOhneZeile, 0);
        const QStringList iban = server.spalte(QStringLiteral("SELECT iban FROM kunden_stapel ORDER BY nr"));
        QCOMPARE(iban.size(), anzahl);
        long benannt = 0;
        for (int i = 1; i <= anzahl; ++i) {
            const bool geschrieben = iban[i - 1] == IbanNachgerechnet(QStringLiteral("37040044"), QString::number(i));
            const bool markiert = ui.marken.contains(i);
            if (markiert && i <= e.datensaetze)
                ++benannt;
            if (i <= e.datensaetze)
                QVERIFY2(geschrieben || markiert, qPrintable(QStringLiteral("Datensatz %1: %2").arg(i).arg(iban[i - 1])));
            if (i <= ui.zeilen.size() && !markiert)
                QVERIFY2(geschrieben, qPrintable(QStringLiteral("Datensatz %1 gezeigt, nicht in der Tabelle").arg(i)));
        }
        QCOMPARE(e.nichtVerarbeitet, benannt);
    }

    // The server ends the run's session part-way through a long write run:
    // the open batch is gone with it. Its records, and the saves still
    // queued, are named and marked; the run ends as aborted and says from
    // which record on nothing was processed. Compared record by record, on
    // both servers (on MariaDB the session ends inside a multi-row send).
    void lostConnectionAccountsForEveryRecord_data() { beideServer(); }
    void lostConnectionAccountsForEveryRecord() {
        QFETCH(bool, maria);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        constexpr int Anzahl = 30000;
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), Anzahl, 0), qPrintable(server.fehler));
        struct Abriss : Aufzeichnung {
            PgDirekt* server = nullptr;
            bool maria = false;
            bool beendet = false;
            void fortschritt(long n) override {
                Aufzeichnung::fortschritt(n);
                if (n != 12345 || beendet)
                    return;
                // Only the run's own session: other tests may be using the server at the same time.
                if (!maria) {
                    beendet = server->wert(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                                          "pg_stat_activity WHERE application_name = "
                                                          "'kontoflux_abriss'")) == QLatin1String("1");
                    return;
                }
                // The run's session: the newest other one in the test database.
                const QString sitzung =
                    server->wert(QStringLiteral("SELECT id FROM information_schema.processlist WHERE db = DATABASE() "
                                                "AND id <> CONNECTION_ID() ORDER BY id DESC LIMIT 1"));
                beendet = !sitzung.isEmpty() && server->ausfuehren(QStringLiteral("KILL CONNECTION %1").arg(sitzung));
            }
        } ui;
        ui.server = &server;
        ui.maria = maria;
        ui.test = 0;
        const QString verbindung =
            maria ? connect : connect + QStringLiteral(";pqopt={application_name=kontoflux_abriss}");
        KonvertierungsAuftrag a =
            auftrag(Quelle{QuellArt::Connect, verbindung, verbindung}, QStringLiteral("kunden_stapel"));
        a.stapelGroesse = 5000; // batches 1..2 committed, the third open when the session ends
        const auto e = KonvertierungAusfuehren(a, m_banken, ui);
        QVERIFY2(ui.beendet, qPrintable(server.fehler));
        QCOMPARE(e.art, KonvertierungsErgebnis::Abgebrochen);
        // Rows wait for their queued saves: the session ends a send or two after record 12345.
        QVERIFY(e.datensaetze >= 10000 && e.datensaetze < Anzahl);
        QCOMPARE(e.gesamt, long(Anzahl));
        QCOMPARE(e.nichtBesucht(), Anzahl - e.datensaetze);
        const QString bericht = ui.texte().last();
        QVERIFY2(bericht.startsWith(QStringLiteral("Die Konvertierung wurde abgebrochen:\r\n")), qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("Datensatz 10001\r\n")), qPrintable(bericht.left(600)));
        QVERIFY(!ui.fehler.isEmpty());
        QCOMPARE(ui.fehler.last().Weite(), Fehler::Reichweite::Verbindung);
        // No question: nothing could be answered that would help.
        for (const QString& t : ui.texte())
            QVERIFY2(t != Unbekannt, qPrintable(t));
        jederDatensatzVerbucht(server, ui, e, Anzahl);
        QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM kunden_stapel WHERE iban IS NOT NULL")),
                 QStringLiteral("10000"));
    }

    // MariaDB chooses the run as the victim of a deadlock and rolls back its
    // whole transaction: every record of the open batch is named, not only
    // those of the failing send, and the run goes on after the question.
    void deadlockVictimNamesItsBatch() {
        const QString connect = umgebung("KONTOFLUX_MARIA_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        constexpr int Anzahl = 3000;
        QVERIFY2(stapelTabelle(server, QStringLiteral("int"), Anzahl, 0), qPrintable(server.fehler));
        QVERIFY(server.ausfuehren(QStringLiteral("DROP TABLE IF EXISTS ballast")));
        QVERIFY(server.ausfuehren(QStringLiteral("CREATE TABLE ballast (n int) ENGINE=InnoDB")));
        // The other transaction weighs more than the run's (InnoDB rolls back
        // the lighter one) and holds record 2500, which the last send needs.
        PgDirekt andere(connect);
        QVERIFY2(andere.ok(), qPrintable(andere.fehler));
        QVERIFY(andere.ausfuehren(QStringLiteral("START TRANSACTION")));
        QVERIFY2(andere.ausfuehren(QStringLiteral("INSERT INTO ballast SELECT seq FROM seq_1_to_50000")),
                 qPrintable(andere.fehler));
        QVERIFY(andere.ausfuehren(QStringLiteral("UPDATE kunden_stapel SET bankname = 'andere' WHERE nr = 2500")));
        struct Verklemmung : Aufzeichnung {
            PgDirekt* server = nullptr;
            PgDirekt* andere = nullptr;
            std::thread wartend;
            bool wartet = false;
            void fortschritt(long n) override {
                Aufzeichnung::fortschritt(n);
                if (n != 1500 || wartend.joinable())
                    return;
                // Record 1 is saved in the run's open batch: the other transaction waits for it.
                wartend = std::thread([this] {
                    andere->ausfuehren(QStringLiteral("UPDATE kunden_stapel SET bankname = 'andere' WHERE nr = 1"));
                });
                for (int i = 0; i < 500 && !wartet; ++i) {
                    wartet = server->wert(QStringLiteral("SELECT count(*) FROM information_schema.processlist WHERE "
                                                         "info LIKE 'UPDATE kunden_stapel SET bankname%nr = 1'")) ==
                             QLatin1String("1");
                    if (!wartet)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        } ui;
        ui.server = &server;
        ui.andere = &andere;
        ui.test = 0;
        const auto e = stapelLauf(connect, QStringLiteral("kunden_stapel"), ui);
        if (ui.wartend.joinable())
            ui.wartend.join();
        andere.ausfuehren(QStringLiteral("ROLLBACK"));
        QVERIFY(ui.wartet);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        bool verklemmt = false;
        for (const Fehler& f : ui.fehler)
            verklemmt = verklemmt || f.Weite() == Fehler::Reichweite::Transaktion;
        QVERIFY(verklemmt);
        jederDatensatzVerbucht(server, ui, e, Anzahl);
        // Records 1 to 2000 went in the rolled-back batch, 2001 to 3000 in the failed send.
        QCOMPARE(e.nichtVerarbeitet, long(Anzahl));
        QVERIFY(ui.texte().last().startsWith(QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\r\n"
                                                            "Datensatz 1\r\nDatensatz 2\r\n")));
        QVERIFY(ui.texte().last().endsWith(QStringLiteral("Datensatz 2999\r\nDatensatz 3000\r\n")));
    }

    // A server that would cut a value to fit its column (MariaDB outside
    // strict mode) does not: the record fails, is named and keeps its old
    // value, on both servers.
    void truncationIsAFailure_data() { beideServer(); }
    void truncationIsAFailure() {
        QFETCH(bool, maria);
        const QString connect = umgebung(maria ? "KONTOFLUX_MARIA_CONNECT" : "KONTOFLUX_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("KONTOFLUX_MARIA_CONNECT ist nicht gesetzt: kein MariaDB-Testdienst (scripts/testdienste.sh)");
        PgDirekt server(connect);
        QVERIFY2(server.ok(), qPrintable(server.fehler));
        QString modus;
        if (maria) {
            modus = server.wert(QStringLiteral("SELECT @@GLOBAL.sql_mode"));
            QVERIFY2(server.ausfuehren(QStringLiteral("SET GLOBAL sql_mode = ''")), qPrintable(server.fehler));
        }
        const auto zurueck = qScopeGuard([&] {
            if (maria)
                server.ausfuehren(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(modus));
        });
        QVERIFY(server.ausfuehren(QStringLiteral("DROP TABLE IF EXISTS kunden_kurz")));
        QVERIFY2(server.ausfuehren(QStringLiteral("CREATE TABLE kunden_kurz (nr int PRIMARY KEY, blz varchar(12), "
                                                  "konto varchar(14), iban varchar(10), bic varchar(20), "
                                                  "bankname varchar(60))")),
                 qPrintable(server.fehler));
        QStringList werte;
        for (int i = 1; i <= 30; ++i)
            werte << QStringLiteral("(%1,'37040044','%1')").arg(i);
        QVERIFY(server.ausfuehren(QStringLiteral("INSERT INTO kunden_kurz (nr, blz, konto) VALUES ") +
                                  werte.join(QLatin1Char(','))));
        Aufzeichnung ui;
        ui.test = 0;
        const auto e = stapelLauf(connect, QStringLiteral("kunden_kurz"), ui);
        QCOMPARE(e.art, KonvertierungsErgebnis::Bericht);
        QCOMPARE(e.nichtVerarbeitet, 30L);
        QCOMPARE(ui.marken.size(), 30);
        QVERIFY2(ui.marken.value(1).startsWith(QStringLiteral("Nicht gespeichert: ")), qPrintable(ui.marken.value(1)));
        QVERIFY(ui.texte().last().startsWith(QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!")));
        QCOMPARE(server.wert(QStringLiteral("SELECT count(*) FROM kunden_kurz WHERE iban IS NOT NULL")),
                 QStringLiteral("0"));
    }

    void batchesAreAllCommitted() {
        QStringList werte;
        for (int i = 1; i <= 25; ++i)
            werte << QStringLiteral("('37040044','%1')").arg(i);
        kunden(werte.join(QLatin1Char(',')));
        KonvertierungsAuftrag a = auftrag(dsn());
        a.stapelGroesse = 7;
        Aufzeichnung ui;
        ui.test = 0;
        KonvertierungAusfuehren(a, m_banken, ui);
        QCOMPARE(ui.texte(), QStringList{Geschrieben.arg(25)});
        QCOMPARE(
            m_pg->wert(QStringLiteral("SELECT count(*) FROM kunden WHERE iban LIKE 'DE%' AND bic = 'COBADEFFXXX'")),
            QStringLiteral("25"));
    }
};

QTEST_GUILESS_MAIN(TstKonvertierungOdbc)
#include "tst_konvertierung_odbc.moc"
