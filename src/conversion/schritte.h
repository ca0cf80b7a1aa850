#pragma once
// How the conversion run guards each of its steps. A failing step is answered
// by its error number: go on with the next step (the record is then named as
// not processed, with the reason its row shows), or end the run. A lost
// connection ends the run without a question.
#include "konvertierung.h"
#include "platform/dao/fehlernummern.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

// How a guarded step ended: it worked, it failed and the run goes on, or the run ends.
enum class Ausgang { Gut, Weiter, Ende };
// What the run was doing when a step failed: the reason's first words.
enum class Phase { Lesen, Iban, Schreiben };

// The saving part, as the steps see it: before a question it sends what it
// has queued (false when that ended the run); after a failure it checks
// whether the engine dropped its open batch.
class SchrittBegleiter {
public:
    virtual ~SchrittBegleiter() = default;
    virtual bool vorFrage() = 0;
    virtual void stapelPruefen() = 0;
};

class Schritte {
public:
    // `ohneNachfrage`: every question is answered No without being shown.
    Schritte(KonvertierungsOberflaeche& ui, bool ohneNachfrage) : ui(ui), m_ohneNachfrage(ohneNachfrage) {}
    // Set once the table is open, cleared before the saving part goes.
    void begleiterSetzen(SchrittBegleiter* begleiter) { m_speicher = begleiter; }

    template <typename F> Ausgang schritt(F&& f) {
        try {
            f();
            return Ausgang::Gut;
        } catch (const Fehler& fehler) {
            return fehlgeschlagen(fehler);
        } catch (const std::exception& e) {
            return fehlgeschlagen(Fehler(dao::nr::Allgemein, QString::fromLocal8Bit(e.what())));
        }
    }
    // The same, for a failure the caller caught itself.
    Ausgang fehlgeschlagen(const Fehler& fehler);
    // Asks the user about a failure (or tells): Ende when the answer ends the run.
    Ausgang behandeln(const Fehler& f);

    void neuerDatensatz() {
        datensatzFehler = false;
        grund.clear();
        phase = Phase::Lesen;
    }
    // The record at hand is not processed, for `warum` unless a step said why first.
    void nichtVerarbeitet(const QString& warum) {
        datensatzFehler = true;
        if (grund.isEmpty())
            grund = warum;
    }
    // Lists a record as not processed and marks its row.
    void nennen(long nummer, const QString& warum);
    // The records listed, ascending and each once; their number.
    long listeOrdnen();

    KonvertierungsOberflaeche& ui;
    std::vector<long> liste; // records not processed
    Phase phase = Phase::Lesen;
    bool datensatzFehler = false;        // a step of the record at hand failed
    QString grund;                       // why, as its row's mark says
    QString letzterFehler;               // the description of the latest failure
    bool zeileDa = false;                // a row has been begun
    long zeileFuer = 0;                  // the record whose row was begun last
    std::optional<Fehler> abbruchFehler; // the failure that ended the run without a question

private:
    QString phasenText() const;
    SchrittBegleiter* m_speicher = nullptr;
    const bool m_ohneNachfrage;
};
