#pragma once
// A conversion run on a thread of its own, for a front end with an event loop
// (the conversion window). The run's calls reach the front end's surface on
// the front end's thread: result rows, marks and progress in batches through
// its event queue, questions and messages as calls the run waits for. Cancel
// is a flag the run reads after every record. The front end's thread never
// runs engine code, and the run waits for nothing but an answer (or for the
// front end to catch up with the rows it was sent).
#include "konvertierung.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class Bankverzeichnis;

class HintergrundLauf {
public:
    // `ziel` is called on the thread that creates this object.
    explicit HintergrundLauf(KonvertierungsOberflaeche& ziel) : m_ziel(ziel) {}
    HintergrundLauf(const HintergrundLauf&) = delete;
    HintergrundLauf& operator=(const HintergrundLauf&) = delete;

    // Runs the conversion on a new thread and returns its result once every
    // call of the run has reached `ziel`. Meanwhile this thread's event loop
    // runs, as under a modal dialog: that is how the calls arrive.
    KonvertierungsErgebnis ausfuehren(const KonvertierungsAuftrag& auftrag,
                                      std::shared_ptr<const Bankverzeichnis> banken);
    // Other work of the run's kind (undoing a run) the same way: `arbeit`
    // runs on the new thread and reports through the surface it is given.
    void ausfuehren(const std::function<void(KonvertierungsOberflaeche&)>& arbeit, bool ohneNachfrage = false);
    // Asks the run to end as a Yes to an abort question does; from any thread.
    void abbrechen() { m_abbruch.store(true, std::memory_order_relaxed); }

private:
    KonvertierungsOberflaeche& m_ziel;
    QObject m_empfaenger; // lives on the front end's thread: what the run sends is delivered there
    std::atomic<bool> m_abbruch{false};
};
