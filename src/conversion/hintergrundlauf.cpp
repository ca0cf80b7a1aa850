#include "hintergrundlauf.h"

#include "bankdata/banksuche.h"
#include "hinweise.h"

#include <QEventLoop>
#include <QSemaphore>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the run said since the last batch, in order; the progress only as its latest count.
struct Stapel {
    enum class Art : quint8 { Zeile, Zelle, Rot, Hinweise, Markierung, Fehler, Frage };
    struct Eintrag {
        Art art;
        int spalte;
        long zahl; // a number, or where a cell's bytes end in `bytes`
        QString text;
    };
    std::vector<Eintrag> eintraege;
    std::string bytes; // the cells' texts, one after the other
    long fortschritt = -1;
};

// Batches in the front end's queue, at most: a run faster than the list waits for it.
constexpr int StapelHoechstens = 8;
// A batch goes off after this many entries, or after this long.
constexpr size_t StapelEintraege = 16384;
constexpr auto StapelZeit = std::chrono::milliseconds(50);

void abspielen(KonvertierungsOberflaeche& ziel, const Stapel& stapel) {
    using Art = Stapel::Art;
    size_t ab = 0;
    for (const Stapel::Eintrag& e : stapel.eintraege) {
        switch (e.art) {
        case Art::Zeile:
            ziel.zeileBeginnen();
            break;
        case Art::Zelle:
            ziel.zelleSetzen(ErgebnisSpalte(e.spalte), std::string_view(stapel.bytes).substr(ab, size_t(e.zahl) - ab));
            ab = size_t(e.zahl);
            break;
        case Art::Rot:
            ziel.kontoRotMarkieren();
            break;
        case Art::Frage:
            ziel.frage(e.text, int(e.zahl)); // answered No by the job, told all the same
            break;
        case Art::Hinweise:
            ziel.hinweiseSetzen(Hinweise{quint32(e.zahl), e.text});
            break;
        case Art::Markierung:
            ziel.datensatzFehlgeschlagen(e.zahl, e.text);
            break;
        case Art::Fehler:
            ziel.fehlerAufgetreten(Fehler(int(e.zahl), e.text));
            break;
        }
    }
    if (stapel.fortschritt >= 0)
        ziel.fortschritt(stapel.fortschritt);
}

// The surface the run sees on its own thread.
class Bruecke : public KonvertierungsOberflaeche {
public:
    // `ohneNachfrage`: the front end answers every question No without showing it.
    Bruecke(KonvertierungsOberflaeche& ziel, QObject& empfaenger, const std::atomic<bool>& abbruch,
            bool ohneNachfrage)
        : m_ziel(ziel), m_empfaenger(empfaenger), m_abbruch(abbruch), m_ohneNachfrage(ohneNachfrage),
          m_frei(StapelHoechstens), m_seit(std::chrono::steady_clock::now()) {}

    void zeileBeginnen() override { merken(Stapel::Art::Zeile); }
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override {
        m_stapel.bytes.append(text);
        m_stapel.eintraege.push_back({Stapel::Art::Zelle, int(spalte), long(m_stapel.bytes.size()), {}});
    }
    void kontoRotMarkieren() override { merken(Stapel::Art::Rot); }
    void hinweiseSetzen(const Hinweise& h) override {
        m_stapel.eintraege.push_back({Stapel::Art::Hinweise, 0, long(h.arten), h.text});
    }
    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override {
        m_stapel.eintraege.push_back({Stapel::Art::Markierung, 0, datensatz, grund});
    }
    void fehlerAufgetreten(const Fehler& f) override {
        m_stapel.eintraege.push_back({Stapel::Art::Fehler, 0, long(f.Number()), f.Description()});
    }
    // The run waits until the front end shows that it has begun: a cancel
    // given then ends it after its first record.
    void gesamt(long n) override {
        warten([&] { m_ziel.gesamt(n); });
    }
    void fortschritt(long n) override {
        m_stapel.fortschritt = n;
        // A look at the clock every 64 records.
        if ((n & 63) == 0 &&
            (m_stapel.eintraege.size() >= StapelEintraege || std::chrono::steady_clock::now() - m_seit >= StapelZeit))
            senden();
    }
    bool abbruchGewuenscht() override { return m_abbruch.load(std::memory_order_relaxed); }

    // Questions and messages find every row before them shown. A question
    // no one sees goes along with the rows, and the run does not wait.
    bool frage(const QString& text, int style) override {
        if (m_ohneNachfrage) {
            m_stapel.eintraege.push_back({Stapel::Art::Frage, 0, long(style), text});
            return false;
        }
        bool ja = false;
        warten([&] { ja = m_ziel.frage(text, style); });
        return ja;
    }
    void meldung(const QString& text, int style) override {
        warten([&] { m_ziel.meldung(text, style); });
    }
    void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) override {
        warten([&] { m_ziel.datensaetzeMelden(kopf, nummern, style); });
    }

    // Sends what is collected; waits while the front end is StapelHoechstens batches behind.
    void senden() {
        m_seit = std::chrono::steady_clock::now();
        if (m_stapel.eintraege.empty() && m_stapel.fortschritt < 0)
            return;
        auto stapel = std::make_shared<Stapel>(std::move(m_stapel));
        m_stapel = Stapel{};
        m_stapel.eintraege.reserve(stapel->eintraege.size());
        m_stapel.bytes.reserve(stapel->bytes.size());
        m_frei.acquire();
        QMetaObject::invokeMethod(
            &m_empfaenger,
            [stapel, ziel = &m_ziel, frei = &m_frei] {
                abspielen(*ziel, *stapel);
                frei->release();
            },
            Qt::QueuedConnection);
    }

private:
    void merken(Stapel::Art art) { m_stapel.eintraege.push_back({art, 0, 0, {}}); }
    template <typename F> void warten(F&& f) {
        senden();
        QMetaObject::invokeMethod(&m_empfaenger, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    KonvertierungsOberflaeche& m_ziel;
    QObject& m_empfaenger;
    const std::atomic<bool>& m_abbruch;
    const bool m_ohneNachfrage;
    QSemaphore m_frei;
    Stapel m_stapel;
    std::chrono::steady_clock::time_point m_seit;
};

} // namespace

KonvertierungsErgebnis HintergrundLauf::ausfuehren(const KonvertierungsAuftrag& auftrag,
                                                   std::shared_ptr<const Bankverzeichnis> banken) {
    KonvertierungsErgebnis ergebnis;
    ausfuehren([&](KonvertierungsOberflaeche& ui) { ergebnis = KonvertierungAusfuehren(auftrag, *banken, ui); },
               auftrag.ohneNachfrage);
    return ergebnis;
}

void HintergrundLauf::ausfuehren(const std::function<void(KonvertierungsOberflaeche&)>& arbeit, bool ohneNachfrage) {
    m_abbruch.store(false);
    QEventLoop schleife;
    Bruecke bruecke(m_ziel, m_empfaenger, m_abbruch, ohneNachfrage);
    std::thread lauf([&] {
        arbeit(bruecke);
        bruecke.senden();
        // Queued after the last batch: the loop ends once everything is shown.
        QMetaObject::invokeMethod(
            &m_empfaenger, [&schleife] { schleife.quit(); }, Qt::QueuedConnection);
    });
    schleife.exec();
    lauf.join();
}
