#include "speichern.h"

#include "hinweise.h"
#include "journal.h"
#include "platform/dao/dao.h"
#include "platform/dao/vormerker.h"

#include <utility>

namespace {

// Saves queued per send to a server, at most.
constexpr int SendeGroesse = 1000;

QString AlsText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

// ---------------------------------------------------------------- rows held back

void Aufschub::zeileBeginnen() {
    if (an) {
        m_log.push_back({Art::Zeile, 0, {}, {}});
    } else {
        m_ui.zeileBeginnen();
        ++m_zeilenGezeigt;
    }
}

void Aufschub::zelleSetzen(ErgebnisSpalte spalte, std::string_view text) {
    if (an)
        m_log.push_back({Art::Zelle, int(spalte), {}, QByteArray(text.data(), qsizetype(text.size()))});
    else
        m_ui.zelleSetzen(spalte, text);
}

void Aufschub::hinweiseSetzen(const Hinweise& h) {
    an ? m_log.push_back({Art::Hinweis, long(h.arten), h.text, {}}) : m_ui.hinweiseSetzen(h);
}

void Aufschub::datensatzFehlgeschlagen(long datensatz, const QString& grund) {
    if (an && datensatz > m_zeilenGezeigt)
        m_log.push_back({Art::Markierung, datensatz, grund, {}});
    else
        m_ui.datensatzFehlgeschlagen(datensatz, grund);
}

void Aufschub::fortschritt(long n) {
    an ? m_log.push_back({Art::Fortschritt, n, {}, {}}) : m_ui.fortschritt(n);
}

void Aufschub::abspielen(size_t bis) {
    for (; m_gespielt < bis && m_gespielt < m_log.size(); ++m_gespielt) {
        const Eintrag& e = m_log[m_gespielt];
        switch (e.art) {
        case Art::Zeile:
            m_ui.zeileBeginnen();
            ++m_zeilenGezeigt;
            break;
        case Art::Markierung:
            m_ui.datensatzFehlgeschlagen(e.zahl, e.text);
            break;
        case Art::Zelle:
            m_ui.zelleSetzen(ErgebnisSpalte(e.zahl), std::string_view(e.bytes.constData(), size_t(e.bytes.size())));
            break;
        case Art::Fortschritt:
            m_ui.fortschritt(e.zahl);
            break;
        case Art::Hinweis:
            m_ui.hinweiseSetzen(Hinweise{quint32(e.zahl), e.text});
            break;
        }
    }
    if (m_gespielt >= m_log.size())
        verwerfen();
}

void Aufschub::verwerfen() {
    m_log.clear();
    m_gespielt = 0;
}

// ---------------------------------------------------------------- saving

Speicher::Speicher(Schritte& schritte, Aufschub& aufschub, dao::Database& db, dao::Recordset& rs, int stapelGroesse,
                   const int index[FeldRollenAnzahl], const QString indexFehler[FeldRollenAnzahl],
                   const KonvertierungsAuftrag& auftrag, JournalSchreiber* journal)
    : m_s(schritte), m_aufschub(aufschub), m_db(db), m_rs(rs), m_vormerker(dynamic_cast<dao::Vormerker*>(&rs)),
      m_stapel(std::make_unique<dao::Stapel>(db, stapelGroesse)), m_journal(journal), m_index(index),
      m_indexFehler(indexFehler), m_a(auftrag) {
    // A server that takes queued saves gets them in one send per batch part.
    m_aufschub.an = m_vormerker && m_vormerker->KannVormerken();
}

Speicher::~Speicher() = default; // the batch rolls back what was not committed

void Speicher::stapelPruefen() {
    m_stapel->pruefen();
}

void Speicher::nachDatensatz() {
    if (m_vorgemerkt.empty())
        m_aufschub.alleAbspielen();
}

bool Speicher::vorFrage() {
    if (m_sendet)
        return true;
    if (!senden())
        return false;
    m_aufschub.alleAbspielen();
    return true;
}

// The ticked targets are saved in one typed call where the recordset takes
// the texts as they are (queued, where it can), else field by field; every
// way runs the same statement and asks the same questions.
bool Speicher::speichern(long nummer, const Ziele& ziele) {
    if (m_s.schritt([&] {
            m_stapel->vorSchreiben();
            vormerken(nummer, ziele);
        }) == Ausgang::Ende)
        return false;
    const std::pair<FeldRolle, const std::optional<std::string_view>*> werte[] = {
        {FeldRolle::IBAN, &ziele.iban}, {FeldRolle::BIC, &ziele.bic}, {FeldRolle::Bankname, &ziele.bankname}};
    dao::Recordset::ByteZuweisung zuweisungen[3];
    int anzahl = 0;
    bool getypt = true;
    for (const auto& [rolle, wert] : werte) {
        if (!m_a.zielSchreiben(rolle) || !*wert)
            continue;
        const int feld = m_index[int(rolle)];
        getypt = getypt && feld >= 0;
        zuweisungen[anzahl++] = {feld, **wert};
    }
    const std::span<const dao::Recordset::ByteZuweisung> liste(zuweisungen, size_t(anzahl));
    if (getypt && m_aufschub.an) {
        dao::Recordset::TextZuweisung texte[3];
        for (int i = 0; i < anzahl; ++i) {
            m_texte[i] = AlsText(zuweisungen[i].utf8);
            texte[i] = {zuweisungen[i].feld, &m_texte[i]};
        }
        bool vorgemerkt = false;
        if (m_s.schritt([&] { vorgemerkt = m_vormerker->TexteVormerken(std::span(texte, size_t(anzahl))); }) ==
            Ausgang::Ende)
            return false;
        if (vorgemerkt) {
            m_vorgemerkt.push_back({nummer, m_aufschub.stand()});
            // A send never reaches past the end of a batch: the batch commits where it always did.
            if (qsizetype(m_vorgemerkt.size()) >= qMin<qsizetype>(SendeGroesse, m_stapel->frei()))
                return senden();
            return true;
        }
        // Saves keep their order: what is queued goes first.
        if (!senden())
            return false;
    }
    bool fertig = false;
    if (getypt) {
        bool genommen = false;
        const Ausgang a = m_s.schritt([&] {
            genommen = m_rs.BytesSpeichern(liste);
            fertig = genommen;
        });
        if (a == Ausgang::Ende)
            return false;
        getypt = genommen || a == Ausgang::Weiter;
    }
    if (!getypt) {
        if (m_s.schritt([&] { m_rs.Edit(); }) == Ausgang::Ende)
            return false;
        for (const auto& [rolle, wert] : werte) {
            if (!m_a.zielSchreiben(rolle) || !*wert)
                continue;
            const int feld = m_index[int(rolle)];
            if (m_s.schritt([&] {
                    if (feld < 0)
                        throw Fehler(dao::nr::ElementNichtGefunden, m_indexFehler[int(rolle)]);
                    m_rs.SetValue(feld, AlsText(**wert));
                }) == Ausgang::Ende)
                return false;
        }
        if (m_s.schritt([&] {
                m_rs.Update();
                fertig = true;
            }) == Ausgang::Ende)
            return false;
    }
    return !fertig || gespeichert(nummer);
}

void Speicher::vormerken(long nummer, const Ziele& ziele) {
    if (!m_journal)
        return;
    const std::optional<std::string_view>* werte[3] = {&ziele.iban, &ziele.bic, &ziele.bankname};
    QVariant alt[3];
    std::optional<std::string_view> neu[3];
    for (int i = 0; i < 3; ++i) {
        const FeldRolle rolle = JournalZiele[i];
        const int feld = m_index[int(rolle)];
        if (!m_a.zielSchreiben(rolle) || !*werte[i] || feld < 0)
            continue;
        alt[i] = m_rs.WertGenau(feld);
        neu[i] = *werte[i];
    }
    m_journal->vormerken(nummer, m_stapel->nummer(), m_rs.SchluesselWerte(), alt, neu);
}

bool Speicher::gespeichert(long nummer) {
    if (!m_stapel->offen())
        return true;
    bool voll = m_stapel->geschrieben(nummer);
    // A journal that cannot take more ends the batch: its commit says why.
    if (m_journal && !m_journal->gespeichert(nummer, m_stapel->nummer()))
        voll = true;
    if (!voll)
        return true;
    const Ausgang a = m_s.schritt([&] { festschreiben(); });
    verloreneUebernehmen();
    return a != Ausgang::Ende;
}

// When the send fails, the queued records are saved one by one, each after
// its own row, and a failing one is asked about as its save would have been.
bool Speicher::senden() {
    if (m_vorgemerkt.empty())
        return true;
    const std::vector<Vormerkung> liste = std::exchange(m_vorgemerkt, {});
    // A queued record that fails is listed by the send itself; the record
    // at hand keeps what its own steps made of it.
    const bool datensatzFehler = m_s.datensatzFehler;
    const QString grund = m_s.grund;
    const Phase phase = std::exchange(m_s.phase, Phase::Schreiben);
    m_sendet = true;
    const bool weiter = sendenOderEinzeln(liste);
    m_sendet = false;
    m_s.datensatzFehler = datensatzFehler;
    m_s.grund = grund;
    m_s.phase = phase;
    m_vormerker->VorgemerktLeeren();
    if (weiter)
        m_aufschub.alleAbspielen();
    return weiter;
}

bool Speicher::sendenOderEinzeln(const std::vector<Vormerkung>& liste) {
    bool alle = false;
    const Ausgang a = m_s.schritt([&] { alle = m_vormerker->VorgemerktSenden(); });
    if (a != Ausgang::Gut) {
        // Nothing of the queue was saved, and no record can be named.
        m_aufschub.alleAbspielen();
        for (const Vormerkung& v : liste)
            m_s.nennen(v.nummer, QStringLiteral("Nicht gespeichert: ") + m_s.letzterFehler);
        if (a == Ausgang::Ende) {
            m_abbruchBei = liste.back().nummer + 1;
            return false;
        }
        return true;
    }
    // A send that failed may have saved the records before the failing part:
    // those are not saved again.
    const size_t schon =
        alle ? liste.size() : size_t(qBound(0, m_vormerker->VorgemerktGespeichert(), int(liste.size())));
    for (size_t i = 0; i < liste.size(); ++i) {
        const long nummer = liste[i].nummer;
        bool fertig = i < schon;
        if (!fertig) {
            m_aufschub.abspielen(liste[i].logStand);
            m_s.grund.clear();
            const Ausgang e = m_s.schritt([&] {
                m_vormerker->VorgemerktEinzeln(int(i));
                fertig = true;
            });
            if (e == Ausgang::Ende) {
                // The rows of the later records are never shown, their saves never made.
                m_aufschub.verwerfen();
                m_abbruchBei = nummer;
                return false;
            }
            if (!fertig)
                m_s.nennen(nummer, m_s.grund);
        }
        if (fertig && !gespeichert(nummer)) {
            m_aufschub.verwerfen();
            m_abbruchBei = nummer;
            return false;
        }
    }
    return true;
}

bool Speicher::abschliessen() {
    if (!senden())
        return false;
    m_aufschub.alleAbspielen();
    // Every saved record is committed before the table and the database close.
    const Ausgang a = m_s.schritt([&] { festschreiben(); });
    verloreneUebernehmen();
    return a != Ausgang::Ende;
}

void Speicher::festschreiben() {
    m_stapel->pruefen();
    if (m_journal && m_stapel->offen()) {
        try {
            m_journal->festschreiben(m_stapel->nummer());
        } catch (const Fehler& f) {
            // Nothing is saved that the journal does not hold: the batch is
            // rolled back, its records are lost, and the run cannot go on.
            m_journal->verwerfen();
            m_stapel->verwerfen();
            Fehler ende = f;
            ende.SetWeite(Fehler::Reichweite::Verbindung);
            throw ende;
        }
    }
    m_stapel->festschreiben();
}

void Speicher::verloreneUebernehmen() {
    m_stapel->pruefen();
    const std::vector<long> verloren = m_stapel->verloreneNehmen();
    m_stapelVerloren = m_stapelVerloren || !verloren.empty();
    verloreneNennen(verloren);
}

// Records of a batch that was not committed are not processed.
void Speicher::verloreneNennen(const std::vector<long>& verloren) {
    if (verloren.empty())
        return;
    const QString grund = QStringLiteral("Nicht gespeichert: Die Änderungen dieses Stapels wurden nicht "
                                         "festgeschrieben (") +
                          m_s.letzterFehler + QLatin1Char(')');
    for (long n : verloren)
        m_s.nennen(n, grund);
}

long Speicher::abbrechen(long datensatznummer, bool& verloren) {
    // Records saved so far stay saved: what is queued is sent, unless the
    // connection is gone; then the queued saves are lost, and named.
    if (!m_s.abbruchFehler && !m_sendet)
        senden();
    // A run that ended at a queued record ends at that record.
    if (m_abbruchBei > 0)
        datensatznummer = m_abbruchBei;
    if (m_s.abbruchFehler && !m_vorgemerkt.empty()) {
        m_aufschub.alleAbspielen();
        for (const Vormerkung& v : m_vorgemerkt)
            if (v.nummer < datensatznummer)
                m_s.nennen(v.nummer, QStringLiteral("Nicht gespeichert: ") + m_s.abbruchFehler->Description());
    }
    m_vorgemerkt.clear();
    // What is still held back (the progress of a run that could not read on) is shown.
    m_aufschub.alleAbspielen();
    // Records saved so far stay saved. A batch that cannot be committed now
    // is lost; so is the one of a database that takes its saves only as a
    // whole (a text file) when the table was not read to its end.
    try {
        if (m_db.NurGanzSpeichern() && m_stapel->offen() && !m_rs.Eof()) {
            if (m_journal)
                m_journal->verwerfen();
            m_stapel->verwerfen();
            m_s.letzterFehler = QStringLiteral("Der Lauf endete vor dem Ende der Datei; sie bleibt unverändert");
        } else {
            festschreiben();
        }
    } catch (const Fehler& f) {
        m_s.letzterFehler = f.Description();
        m_s.ui.fehlerAufgetreten(f);
    }
    const std::vector<long> weg = m_stapel->verloreneNehmen();
    verloren = !weg.empty() || m_stapelVerloren;
    verloreneNennen(weg);
    return datensatznummer;
}
