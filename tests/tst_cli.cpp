// kontoflux-cli as a user calls it: the built tool with the built program database.
#include "platform/dao/sqlite_backend.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Aufruf {
    int rc = -1;
    QString aus, fehler;
};

Aufruf starten(const QStringList& argumente, const QByteArray& eingabe = QByteArray()) {
    QProcess p;
    p.start(QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux-cli"), argumente);
    p.waitForStarted();
    if (!eingabe.isEmpty())
        p.write(eingabe);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return Aufruf{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class TstCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    int m_nr = 0;

    QString kunden(const QString& werte) {
        const QString pfad = m_tmp.filePath(QStringLiteral("kunden%1.db").arg(++m_nr));
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(*db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto "
                                                          "TEXT, IBAN TEXT, BIC TEXT, Bankname TEXT);"
                                                          "INSERT INTO Kunden (BLZ, Konto) VALUES ") +
                                              werte);
        db->Close();
        return pfad;
    }

    static QStringList konvertieren(const QString& pfad) {
        return {QStringLiteral("konvertieren"), QStringLiteral("--quelle"), pfad, QStringLiteral("--tabelle"),
                QStringLiteral("Kunden"), QStringLiteral("--blz-feld"), QStringLiteral("BLZ"),
                QStringLiteral("--konto-feld"), QStringLiteral("Konto")};
    }

private Q_SLOTS:
    void help() {
        const Aufruf a = starten({QStringLiteral("--help")});
        QCOMPARE(a.rc, 0);
        QVERIFY(a.aus.contains(QStringLiteral("Aufruf: kontoflux-cli BEFEHL")));
        QVERIFY(a.aus.contains(QStringLiteral("konvertieren")));
        QCOMPARE(starten({QStringLiteral("gibtsnicht")}).rc, 2);
        QCOMPARE(starten({QStringLiteral("konvertieren"), QStringLiteral("--unbekannt")}).rc, 2);
    }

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

    void bank() {
        const Aufruf a = starten({QStringLiteral("bank"), QStringLiteral("37040044")});
        QCOMPARE(a.rc, 0);
        QCOMPARE(a.aus, QStringLiteral("Commerzbank;COBADEFFXXX\n"));
        QCOMPARE(starten({QStringLiteral("bank"), QStringLiteral("99999999")}).aus,
                 QStringLiteral("Nicht ermittelbar;Nicht ermittelbar\n"));
    }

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

    void convertTestAndWrite() {
        const QString pfad = kunden(QStringLiteral("('37040044','532013000'),('38050000','12345');"));
        const Aufruf t = starten(konvertieren(pfad));
        QCOMPARE(t.rc, 0);
        const QStringList zeilen = t.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(zeilen.size(), 3);
        QCOMPARE(zeilen[0], QStringLiteral("37040044;532013000;Commerzbank;COBADEFFXXX;DE89370400440532013000"));
        QVERIFY(zeilen[1].startsWith(QStringLiteral("38050000;12345;Sparkasse")));
        QCOMPARE(zeilen[2], QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!"));

        const Aufruf w = starten(konvertieren(pfad) << QStringLiteral("--iban-feld") << QStringLiteral("IBAN")
                                                    << QStringLiteral("--schreiben"));
        QCOMPARE(w.rc, 0);
        QVERIFY(w.aus.endsWith(QStringLiteral("Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!\n"
                                              "Es wurden 2 Datensätze geschrieben!\n")));
        auto db = dao::DBEngine::OpenDatabase(pfad);
        auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenSnapshot);
        QCOMPARE(rs->Value(QStringLiteral("IBAN")).toString(), QStringLiteral("DE89370400440532013000"));
        QVERIFY(dao::IstNull(rs->Value(QStringLiteral("BIC")))); // not named, not written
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
        QTest::newRow("record not processed") << QStringLiteral("('37040044',''),('37040044','1');") << QString() << 1
                                              << QString() << QString();
        QTest::newRow("error question answered abbrechen")
            << QStringLiteral("('370400440','1');") << QStringLiteral("abbrechen") << 2 << QStringLiteral("Fehler 5: ")
            << QStringLiteral("370400440;1 (!);Nicht ermittelbar;Nicht ermittelbar;");
        QTest::newRow("error question answered weiter")
            << QStringLiteral("('370400440','1');") << QStringLiteral("weiter") << 1 << QStringLiteral("Fehler 5: ")
            << QStringLiteral("370400440;1;Nicht ermittelbar;Nicht ermittelbar;");
        QTest::newRow("account with blanks, weiter")
            << QStringLiteral("('37040044','532 013 000'),('37040044','532013000');") << QStringLiteral("weiter") << 1
            << QStringLiteral("Fehler 5: ")
            << QStringLiteral("37040044;532013000;Commerzbank;COBADEFFXXX;DE89370400440532013000");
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
        if (!fehler.isEmpty())
            QVERIFY2(a.fehler.contains(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.")),
                     qPrintable(a.fehler));
        if (rc == 1 && !beiFehler.isEmpty())
            QVERIFY2(a.aus.contains(QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!\nDatensatz 1\n")),
                     qPrintable(a.aus));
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
    void unusableFiles() {
        QFETCH(QString, art);
        QFETCH(QString, fehler);
        QString pfad = m_tmp.filePath(QStringLiteral("unbrauchbar%1.db").arg(++m_nr));
        std::unique_ptr<dao::Database> sperre;
        if (art == QLatin1String("leer")) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (art == QLatin1String("beschaedigt")) {
            pfad = kunden(QStringLiteral("('37040044','1');"));
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(100); // the page of the schema, after the file header
            f.write(QByteArray(900, '\xA5'));
        } else if (art == QLatin1String("gesperrt")) {
            pfad = kunden(QStringLiteral("('37040044','1');"));
            sperre = dao::sqlite::oeffnen(pfad, false);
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

    void convertMissingTable() {
        QStringList args = konvertieren(kunden(QStringLiteral("('37040044','1');")));
        args[4] = QStringLiteral("Fehlt");
        args << QStringLiteral("--bei-fehler") << QStringLiteral("weiter");
        QCOMPARE(starten(args).rc, 2);
    }
};

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
