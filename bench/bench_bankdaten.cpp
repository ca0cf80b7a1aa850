// Prints how fast the bank code import and the bank lookup are:
//  - import of the full Bundesbank file into a fresh program database,
//    next to sqlite3's own .import of the same rows into the same table shape;
//  - bank lookups per second.
#include "bankdata/banksuche.h"
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "platform/dao/dao.h"
#include "platform/konstanten.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {
// Widths of the thirteen fixed columns of a bank code record, 168 characters in all; the CSV
// conversion cuts each line at these widths in order, so a field starts at the sum of the widths
// before it, e.g. the name at 8+1 = 9 and the BIC at 9+58+5+35+27+5 = 139.
const int FesteBreiten[] = {8, 1, 58, 5, 35, 27, 5, 11, 2, 6, 1, 1, 8};

// Each run gets its own new database (Daten1.mdb to Daten3.mdb), so every import starts from an
// empty table; only BLZImportieren is timed, not creating or opening the database, and a failed
// import still returns its time.
double importZeit(const QString& ordner, const QString& liste, int lauf) {
    const QString db = ordner + QStringLiteral("/Daten%1.mdb").arg(lauf);
    ProgrammDatenbankAnlegen(db, StandardDatenbankPasswort());
    Programmdatenbank programmdatenbank;
    programmdatenbank.DatenbankOeffnen(db, StandardDatenbankPasswort());
    QElapsedTimer t;
    t.start();
    const bool ok = BLZImportieren(programmdatenbank, liste, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!ok)
        std::fprintf(stderr, "Import fehlgeschlagen\n");
    Q_UNUSED(lauf);
    return ms;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "Aufruf: bench_bankdaten BANKLEITZAHLENDATEI\n");
        return 2;
    }
    const QString liste = args.at(1);
    // Holds the program databases, the CSV file and the sqlite3 databases; the directory goes away
    // when main returns.
    QTemporaryDir tmp;

    // Our import, best of three.
    double besteImport = 1e18;
    // The smallest of three times is kept, so one slow run does not count.
    for (int lauf = 1; lauf <= 3; ++lauf)
        besteImport = std::min(besteImport, importZeit(tmp.path(), liste, lauf));

    // sqlite3's .import of the same rows (as a ';'-separated UTF-8 file) into the same columns.
    QFile quelle(liste);
    quelle.open(QIODevice::ReadOnly);
    const QString csv = tmp.filePath(QStringLiteral("blz.csv"));
    QFile aus(csv);
    aus.open(QIODevice::WriteOnly);
    int zeilen = 0;
    while (!quelle.atEnd()) {
        QByteArray z = quelle.readLine();
        // Both CR and LF are stripped, so lines ending in CRLF give the same fields as lines
        // ending in LF.
        while (z.endsWith('\n') || z.endsWith('\r'))
            z.chop(1);
        // Blank lines are neither written nor counted in zeilen.
        if (z.isEmpty())
            continue;
        QStringList felder;
        int pos = 0;
        for (int b : FesteBreiten) {
            // A field past the end of a short line comes out empty; trimmed drops the padding of
            // the fixed columns.
            QString f = Latin9ZuText(z.mid(pos, b)).trimmed();
            // Quotes inside a field are doubled, as CSV needs within a quoted field.
            f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            felder << QLatin1Char('"') + f + QLatin1Char('"');
            pos += b;
        }
        aus.write(felder.join(QLatin1Char(';')).toUtf8() + "\n");
        ++zeilen;
    }
    aus.close();
    QStringList spalten;
    for (const QString& s : BlzSpalten())
        spalten << s + QStringLiteral(" TEXT");
    // Every column is TEXT with no key, which the report shows as sqlite3 without keys.
    const QString skript = QStringLiteral("CREATE TABLE BLZ (%1);\n.mode csv\n.separator ;\n.import %2 BLZ\n")
                               .arg(spalten.join(QLatin1Char(',')), csv);
    double besteSqlite = 1e18;
    for (int lauf = 1; lauf <= 3; ++lauf) {
        QProcess p;
        // A separate database file per run, so each .import also fills an empty table.
        p.start(QStringLiteral("sqlite3"), {tmp.filePath(QStringLiteral("sqlite%1.db").arg(lauf))});
        p.waitForStarted();
        QElapsedTimer t;
        // The clock starts once the process runs and stops when it exits, so it covers CREATE
        // TABLE, the import and sqlite3's shutdown.
        t.start();
        p.write(skript.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        besteSqlite = std::min(besteSqlite, t.nsecsElapsed() / 1e6);
    }

    // Lookups on the last imported database (opened again).
    Programmdatenbank programmdatenbank;
    // Daten3.mdb is the database of the last import run.
    programmdatenbank.DatenbankOeffnen(tmp.path() + QStringLiteral("/Daten3.mdb"), StandardDatenbankPasswort());
    QStringList codes;
    {
        // Collects the value of the first column of every BLZ row as the pool of codes to look up.
        auto rs = programmdatenbank.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            codes << rs->Value(0).toString();
            rs->MoveNext();
        }
    }
    const int n = 200000;
    QString name, bic;
    long fehler = 0;
    // One lookup as a routine call on its own, as a run makes it (inside one
    // read transaction on the program database), and through the run's cache.
    auto messen = [&](auto&& suche) {
        fehler = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            try {
                suche(codes[QRandomGenerator::global()->bounded(int(codes.size()))]);
            } catch (const Fehler&) {
                ++fehler; // a branch-only bank code without BIC
            }
        }
        return t.nsecsElapsed() / 1e9;
    };
    const double einzeln =
        messen([&](const QString& c) { BankNameBICErmitteln(programmdatenbank, c, name, bic); });
    // The second and third measurement run inside this transaction; it is rolled back, as the
    // lookups write nothing.
    programmdatenbank.db().BeginTrans();
    const double imLauf =
        messen([&](const QString& c) { BankNameBICErmitteln(programmdatenbank, c, name, bic); });
    QElapsedTimer laden;
    laden.start();
    // Building the cache is timed apart from its lookups, since a run builds it once.
    const Bankverzeichnis verzeichnis(programmdatenbank);
    const double ladezeit = laden.nsecsElapsed() / 1e6;
    const double gepuffert = messen([&](const QString& c) { verzeichnis.BankNameBICErmitteln(c, name, bic); });
    programmdatenbank.db().Rollback();
    programmdatenbank.DatenbankSchliessen();

    QTextStream out(stdout);
    out << "Bankleitzahlen-Import (" << zeilen << " Datensätze, bestes von 3)\n";
    out << "  Kontoflux BLZImportieren:      " << QString::number(besteImport, 'f', 1) << " ms\n";
    out << "  sqlite3 .import (ohne Schlüssel): " << QString::number(besteSqlite, 'f', 1) << " ms\n";
    // Prints lookups per second and microseconds per lookup: 200000 lookups in 0.5 s give 400000
    // per second and 2.50 µs each.
    auto zeile = [&](const char* was, double s) {
        out << "  " << was << QString::number(n / s, 'f', 0) << " Abfragen/s (" << QString::number(s * 1e6 / n, 'f', 2)
            << " µs je Abfrage)\n";
    };
    out << "Banksuche (" << n << " zufällige Bankleitzahlen):\n";
    zeile("einzeln:                    ", einzeln);
    zeile("in einer Lesetransaktion:   ", imLauf);
    zeile("im Bankverzeichnis:         ", gepuffert);
    out << "  Bankverzeichnis laden: " << QString::number(ladezeit, 'f', 1) << " ms (" << verzeichnis.anzahl()
        << " Bankleitzahlen)\n";
    return 0;
}
