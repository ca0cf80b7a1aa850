// What the data-quality hints cost: the conversion run on a large SQLite
// table, once without hints and once with them, alternating, each the best of
// a few rounds. The surface keeps each row's six cells as the command-line
// tool does, so the figure is the share of a real run.
//
//   bench_hinweise PROGRAMMDATENBANK QUELLE.db [RUNDEN]
#include "bankdata/moddatensystem.h"
#include "conversion/hinweise.h"
#include "conversion/konvertierung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace {

class Zeilen : public KonvertierungsOberflaeche {
public:
    Zeilen() = default;
    void zeileBeginnen() override {
        ++zeilen;
        for (std::string& z : m_zellen)
            z.clear();
        m_hinweis.clear();
    }
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override { m_zellen[int(spalte)].assign(text); }
    void hinweiseSetzen(const Hinweise& h) override {
        m_hinweis = h.text;
        zaehler.zaehlen(h.arten);
    }
    void kontoRotMarkieren() override {}
    bool frage(const QString&, int) override { return false; }
    void meldung(const QString&, int) override {}
    long zeilen = 0;
    hinweis::Zaehler zaehler;

private:
    std::string m_zellen[ErgebnisSpaltenAnzahl];
    QString m_hinweis;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream aus(stdout);
    if (argc < 3) {
        QTextStream(stderr) << "Aufruf: bench_hinweise PROGRAMMDATENBANK QUELLE.db [RUNDEN]\n";
        return 2;
    }
    Programmdatenbank db;
    if (!db.DatenbankOeffnen(QString::fromLocal8Bit(argv[1]), StandardDatenbankPasswort())) {
        QTextStream(stderr) << "Programmdatenbank lässt sich nicht öffnen\n";
        return 1;
    }
    const int runden = argc > 3 ? atoi(argv[3]) : 3;
    KonvertierungsAuftrag a;
    a.quelle.art = QuellArt::Datei;
    a.quelle.text = QString::fromLocal8Bit(argv[2]);
    a.tabelle = QStringLiteral("Kunden");
    a.felder[FeldRolle::BLZ] = QStringLiteral("BLZ");
    a.felder[FeldRolle::Konto] = QStringLiteral("Konto");
    a.felder[FeldRolle::IBAN] = QStringLiteral("IBAN");
    a.felder[FeldRolle::BIC] = QStringLiteral("BIC");
    a.felder[FeldRolle::Bankname] = QStringLiteral("Bankname");

    const QString vorlage = a.quelle.text + QStringLiteral(".vorlage");
    QFile::remove(vorlage);
    if (!QFile::copy(a.quelle.text, vorlage)) {
        QTextStream(stderr) << "Kopie der Tabelle lässt sich nicht anlegen\n";
        return 1;
    }
    // Test mode writes nothing: the hints' share of the run is largest there.
    for (int test : {1, 0}) {
        qint64 bestOhne = -1, bestMit = -1;
        long zeilen = 0;
        hinweis::Zaehler zaehler;
        for (int r = 0; r < runden; ++r) {
            for (bool mit : {false, true}) {
                a.hinweise = mit;
                // Every write-mode run starts from the untouched table, as a user's first run does.
                if (!test) {
                    if (!QFile::remove(a.quelle.text) || !QFile::copy(vorlage, a.quelle.text)) {
                        QTextStream(stderr) << "Tabelle lässt sich nicht zurücksetzen\n";
                        return 1;
                    }
                    // The copy reaches the disk before the clock starts, not during the run.
                    ::sync();
                }
                Zeilen ui;
                a.testen = test != 0;
                QElapsedTimer t;
                t.start();
                KonvertierungAusfuehren(a, db, ui);
                const qint64 ms = t.elapsed();
                qint64& best = mit ? bestMit : bestOhne;
                best = best < 0 ? ms : qMin(best, ms);
                zeilen = ui.zeilen;
                if (mit)
                    zaehler = ui.zaehler;
            }
        }
        // The share depends on what the run costs without hints; the cost per record does not.
        aus << (test ? "  Testmodus:   " : "  Schreibmodus:")
            << QStringLiteral(" ohne Hinweise %1 ms, mit %2 ms: +%3 % (Ziel: höchstens %6 %), %4 ns je Zeile, %5 Zeilen\n")
                   .arg(bestOhne)
                   .arg(bestMit)
                   .arg(100.0 * double(bestMit - bestOhne) / double(bestOhne), 0, 'f', 1)
                   .arg(zeilen > 0 ? 1e6 * double(bestMit - bestOhne) / double(zeilen) : 0.0, 0, 'f', 0)
                   .arg(zeilen)
                   .arg(test ? 25 : 10); // the check-digit library's own cost weighs more in a test run
        aus << "                " << hinweis::Zusammenfassung(zaehler) << "\n";
        aus.flush();
    }
    QFile::remove(vorlage);
    db.DatenbankSchliessen();
    return 0;
}
