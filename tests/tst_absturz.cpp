// A writing conversion run that is killed part way (SIGKILL: no clean-up of
// any kind) must leave a sound file: every record written in full or not at
// all, the journal holding exactly what was committed (undoing the run puts
// it back), and a second run completes the rest.
#include "aufzeichnung.h"
#include "platform/dao/sqlite_backend.h"
#include "platform/settings/einstellungen.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sqlite3.h>

namespace {

constexpr int Datensaetze = 300000;

// The banks of the fixture, as the built program database knows them.
struct Bank {
    const char* blz;
    const char* name;
    const char* bic;
};
constexpr Bank Banken[] = {
    {"37040044", "Commerzbank", "COBADEFFXXX"},
    {"10000000", "Bundesbank", "MARKDEF1100"},
};

class Sqlite {
public:
    explicit Sqlite(const QString& pfad) {
        if (sqlite3_open_v2(pfad.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(pfad));
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Sqlite() { sqlite3_close(m_db); }
    // Every row of the query, each column as text ("<Null>" for Null).
    QList<QStringList> abfrage(const char* sql) {
        QList<QStringList> zeilen;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList z;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                z << (t ? QString::fromUtf8(t) : QStringLiteral("<Null>"));
            }
            zeilen << z;
        }
        sqlite3_finalize(st);
        return zeilen;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

class TstAbsturz : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_datei;

    QStringList argumente() const {
        return {QStringLiteral("konvertieren"),  QStringLiteral("--quelle"),      m_datei,
                QStringLiteral("--tabelle"),     QStringLiteral("Kunden"),        QStringLiteral("--blz-feld"),
                QStringLiteral("BLZ"),           QStringLiteral("--konto-feld"),  QStringLiteral("Konto"),
                QStringLiteral("--iban-feld"),   QStringLiteral("IBAN"),          QStringLiteral("--bic-feld"),
                QStringLiteral("BIC"),           QStringLiteral("--bankname-feld"), QStringLiteral("Bankname"),
                QStringLiteral("--schreiben"),   QStringLiteral("--bei-fehler"),  QStringLiteral("abbrechen")};
    }

    void prozessVorbereiten(QProcess& p) const {
        // The run's own settings folder: a developer's settings do not reach it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        EinstellungsSpeicher(m_tmp.filePath(QStringLiteral("config/Kontoflux/einstellungen.ini")))
            .schreiben(einstellung::JournalDatei, m_tmp.filePath(QStringLiteral("journal.db")));
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(KONTOFLUX_APP_DIR "/kontoflux-cli"));
        p.setArguments(argumente());
    }

    // Checks the file: sound, and each record either untouched (all three
    // targets Null) or written in full with the right values. Returns the
    // number of written records.
    int pruefen() {
        Sqlite db(m_datei);
        const QList<QStringList> integritaet = db.abfrage("PRAGMA integrity_check");
        if (integritaet != QList<QStringList>{{QStringLiteral("ok")}}) {
            qWarning() << "integrity_check:" << integritaet;
            return -1;
        }
        const QList<QStringList> zeilen = db.abfrage("SELECT Nr, BLZ, Konto, IBAN, BIC, Bankname FROM Kunden ORDER BY Nr");
        if (zeilen.size() != Datensaetze) {
            qWarning("%lld rows instead of %d", qint64(zeilen.size()), Datensaetze);
            return -1;
        }
        int geschrieben = 0;
        const QString Null = QStringLiteral("<Null>");
        for (const QStringList& z : zeilen) {
            const QStringList ziele = z.mid(3);
            if (ziele == QStringList{Null, Null, Null})
                continue;
            const Bank& b = Banken[z[1] == QLatin1String(Banken[0].blz) ? 0 : 1];
            const QStringList erwartet{IbanNachgerechnet(z[1], z[2]), QString::fromLatin1(b.bic), QString::fromLatin1(b.name)};
            if (ziele != erwartet) {
                qWarning() << "record" << z[0] << "half written or wrong:" << ziele << "expected" << erwartet;
                return -1;
            }
            ++geschrieben;
        }
        return geschrieben;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_datei = m_tmp.filePath(QStringLiteral("kunden.db"));
        auto db = dao::sqlite::anlegen(m_datei);
        dao::sqlite::schemaAusfuehren(
            *db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, BLZ TEXT, Konto TEXT, IBAN TEXT, "
                                "BIC TEXT, Bankname TEXT);"
                                "INSERT INTO Kunden (BLZ, Konto) "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "SELECT CASE i % 2 WHEN 0 THEN '%2' ELSE '%3' END, CAST(i * 7 AS TEXT) FROM n;")
                    .arg(Datensaetze)
                    .arg(QLatin1String(Banken[0].blz), QLatin1String(Banken[1].blz)));
        db->Close();
    }

    void killedRunLeavesWholeRecordsAndSecondRunCompletes() {
        // Kill once a third of the rows has come out: the run has committed
        // batches by then and is in the middle of the next one. The pipe holds
        // little, so the run cannot get far ahead of what has been read.
        QProcess lauf;
        prozessVorbereiten(lauf);
        lauf.setProcessChannelMode(QProcess::SeparateChannels);
        lauf.start();
        QVERIFY(lauf.waitForStarted());
        qint64 zeilen = 0;
        while (zeilen < Datensaetze / 3) {
            if (!lauf.waitForReadyRead(60000))
                break;
            zeilen += lauf.readAllStandardOutput().count('\n');
        }
        QVERIFY2(lauf.state() == QProcess::Running,
                 qPrintable(QStringLiteral("run ended after %1 rows, before it could be killed: %2")
                                .arg(zeilen)
                                .arg(QString::fromUtf8(lauf.readAllStandardError()))));
        ::kill(pid_t(lauf.processId()), SIGKILL);
        QVERIFY(lauf.waitForFinished(30000));
        QCOMPARE(lauf.exitStatus(), QProcess::CrashExit);

        const int nachAbbruch = pruefen();
        qInfo("killed after %lld rows out, %d of %d records written", zeilen, nachAbbruch, Datensaetze);
        QVERIFY2(nachAbbruch > 0 && nachAbbruch < Datensaetze,
                 qPrintable(QStringLiteral("%1 records written when killed").arg(nachAbbruch)));

        // The journal holds exactly the batches the killed run committed:
        // undoing it puts every written record back to its old values.
        QProcess undo;
        prozessVorbereiten(undo);
        undo.setArguments({QStringLiteral("rueckgaengig")});
        undo.start();
        QVERIFY(undo.waitForFinished(240000));
        const QString bericht = QString::fromUtf8(undo.readAllStandardError());
        QCOMPARE(undo.exitCode(), 0);
        QVERIFY2(bericht.contains(QStringLiteral("%1 Datensätze zurückgesetzt.")
                                      .arg(QLocale(QLocale::German, QLocale::Germany).toString(nachAbbruch))),
                 qPrintable(bericht));
        QCOMPARE(pruefen(), 0);

        QProcess zweiter;
        prozessVorbereiten(zweiter);
        zweiter.setStandardOutputFile(QProcess::nullDevice());
        zweiter.start();
        QVERIFY(zweiter.waitForFinished(240000));
        QCOMPARE(zweiter.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zweiter.exitCode(), 0);
        QCOMPARE(pruefen(), Datensaetze);
    }
};

QTEST_GUILESS_MAIN(TstAbsturz)
#include "tst_absturz.moc"
