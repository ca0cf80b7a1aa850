// Replays every input of the fuzzing corpus through the fuzz targets' entry
// functions: the seeds of fuzz/saat/<ziel>/ and the inputs that once found a
// fault, kept in tests/fuzzkorpus/<ziel>/. A broken rule aborts the process.
#include "ziele.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TstFuzzKorpus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replay_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<int>("ziel");
        int anzahl = 0;
        for (int z = 0; z < int(std::size(fuzz::Ziele)); ++z) {
            const QString name = QString::fromLatin1(fuzz::Ziele[z].name);
            for (const QString& basis : {QStringLiteral(KONTOFLUX_SOURCE_DIR "/fuzz/saat/"),
                                         QStringLiteral(KONTOFLUX_SOURCE_DIR "/tests/fuzzkorpus/")}) {
                const QDir ordner(basis + name);
                for (const QString& datei : ordner.entryList(QDir::Files, QDir::Name)) {
                    QTest::newRow(qPrintable(name + QLatin1Char('/') + datei)) << ordner.filePath(datei) << z;
                    ++anzahl;
                }
            }
        }
        if (anzahl == 0)
            qFatal("no corpus found below " KONTOFLUX_SOURCE_DIR);
    }
    void replay() {
        QFETCH(QString, pfad);
        QFETCH(int, ziel);
        QFile f(pfad);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(pfad));
        const QByteArray daten = f.readAll();
        QCOMPARE(fuzz::Ziele[ziel].einstieg(reinterpret_cast<const uint8_t*>(daten.constData()), size_t(daten.size())),
                 0);
    }

    // Every target has seeds to start from.
    void everyTargetHasSeeds() {
        for (const auto& z : fuzz::Ziele) {
            const QDir ordner(QStringLiteral(KONTOFLUX_SOURCE_DIR "/fuzz/saat/") + QString::fromLatin1(z.name));
            QVERIFY2(!ordner.entryList(QDir::Files).isEmpty(), z.name);
        }
    }
};

QTEST_GUILESS_MAIN(TstFuzzKorpus)
#include "tst_fuzzkorpus.moc"
