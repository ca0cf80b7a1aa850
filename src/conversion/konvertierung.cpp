#include "konvertierung.h"

#include "bankdata/banksuche.h"
#include "hinweise.h"
#include "modiban.h"
#include "zielfelder.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/vormerker.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <QLocale>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {


// Saves queued per send to a server, at most.
constexpr int SendeGroesse = 1000;

// Holds back the result rows while saves are queued, so that a record whose
// queued save fails is asked about with its own row as the last one shown,
// and no row of a later record is shown when the answer ends the run.
class Aufschub : public KonvertierungsOberflaeche {
public:
    explicit Aufschub(KonvertierungsOberflaeche& ui) : m_ui(ui) {}
    bool an = false;

    void zeileBeginnen() override {
        if (an) {
            m_log.push_back({Art::Zeile, 0, {}});
        } else {
            m_ui.zeileBeginnen();
            ++m_zeilenGezeigt;
        }
    }
    // A record's mark follows its row: at once when the row is shown, else held back after it.
    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override {
        if (an && datensatz > m_zeilenGezeigt)
            m_log.push_back({Art::Markierung, datensatz, grund});
        else
            m_ui.datensatzFehlgeschlagen(datensatz, grund);
    }
    void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) override {
        m_ui.datensaetzeMelden(kopf, nummern, style);
    }
    void zelleSetzen(ErgebnisSpalte spalte, const QString& text) override {
        an ? m_log.push_back({Art::Zelle, int(spalte), text}) : m_ui.zelleSetzen(spalte, text);
    }
    void hinweiseSetzen(const Hinweise& h) override {
        an ? m_log.push_back({Art::Hinweis, long(h.arten), h.text}) : m_ui.hinweiseSetzen(h);
    }
    // Only after a question, when the rows up to the one asked about are shown.
    void kontoRotMarkieren() override { m_ui.kontoRotMarkieren(); }
    void fortschritt(long n) override { an ? m_log.push_back({Art::Fortschritt, n, {}}) : m_ui.fortschritt(n); }
    bool frage(const QString& text, int style) override { return m_ui.frage(text, style); }
    void meldung(const QString& text, int style) override { m_ui.meldung(text, style); }
    void fehlerAufgetreten(const Fehler& f) override { m_ui.fehlerAufgetreten(f); }
    void gesamt(long n) override { m_ui.gesamt(n); }
    bool abbruchGewuenscht() override { return m_ui.abbruchGewuenscht(); }

    size_t stand() const { return m_log.size(); }
    // Hands on what was held back, up to `bis`.
    void abspielen(size_t bis) {
        for (; m_gespielt < bis && m_gespielt < m_log.size(); ++m_gespielt) {
            const Eintrag& e = m_log[m_gespielt];
            switch (e.art) {
            case Art::Zeile:
                m_ui.zeileBeginnen();
                ++m_zeilenGezeigt;
                break;
            case Art::Markierung: m_ui.datensatzFehlgeschlagen(e.zahl, e.text); break;
            case Art::Zelle: m_ui.zelleSetzen(ErgebnisSpalte(e.zahl), e.text); break;
            case Art::Fortschritt: m_ui.fortschritt(e.zahl); break;
            case Art::Hinweis: m_ui.hinweiseSetzen(Hinweise{quint32(e.zahl), e.text}); break;
            }
        }
        if (m_gespielt >= m_log.size())
            verwerfen();
    }
    void alleAbspielen() { abspielen(m_log.size()); }
    void verwerfen() {
        m_log.clear();
        m_gespielt = 0;
    }

private:
    enum class Art { Zeile, Zelle, Fortschritt, Hinweis, Markierung };
    struct Eintrag {
        Art art;
        long zahl;
        QString text;
    };
    KonvertierungsOberflaeche& m_ui;
    std::vector<Eintrag> m_log;
    size_t m_gespielt = 0;
    long m_zeilenGezeigt = 0; // rows handed on: row i belongs to record i
};
const QString NichtVerarbeitet = QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!");

// One run. Every step is guarded on its own: a failing step is answered by
// its error number, and "go on" continues with the step after it, with the
// failed cell left empty. A record of which any step failed is listed in the
// report as not processed, and a target whose value its failed step could
// not determine keeps the value it had.
class Lauf {
public:
    Lauf(const KonvertierungsAuftrag& auftrag, const Bankverzeichnis& banken, KonvertierungsOberflaeche& ui)
        : m_a(auftrag), m_aufschub(ui), m_ui(m_aufschub), m_banken(banken), m_hinweise(banken) {}

    KonvertierungsErgebnis ausfuehren() {
        KonvertierungsErgebnis ergebnis;
        long datensatznummer = 1;

        // Open the source and the table. Without them there is nothing to walk:
        // the run ends after the question, whatever the answer.
        try {
            m_db = QuelleOeffnen(m_a.quelle, OeffnenZweck::Konvertierung);
            m_rs = TabelleOeffnen(*m_db, m_a.tabelle, dao::dbOpenDynaset, dao::dbSeeChanges);
            feldIndizesSuchen();
            // The run reads bank code and account number only.
            QVector<int> lesen;
            for (const FeldRolle r : {FeldRolle::BLZ, FeldRolle::Konto})
                if (m_index[int(r)] >= 0)
                    lesen.append(m_index[int(r)]);
            m_rs->FelderBeschraenken(lesen);
        } catch (const Fehler& f) {
            behandeln(f);
            ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
            ergebnis.quelleNichtGeoeffnet = true;
            freigeben();
            return ergebnis;
        }
        // A ticked target the database computes itself refuses every save: the run does not start.
        if (!ZielfelderBeschreibbar(*m_rs, m_index, m_a, m_ui)) {
            ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
            freigeben();
            return ergebnis;
        }
        m_stapel.emplace(*m_db, m_a.stapelGroesse > 0                   ? m_a.stapelGroesse
                                : m_a.quelle.art == QuellArt::Datei ? 100000
                                                                    : 10000);
        // A server that takes queued saves gets them in one send per batch part.
        m_vormerker = dynamic_cast<dao::Vormerker*>(m_rs.get());
        m_aufschub.an = m_vormerker && m_vormerker->KannVormerken();
        try {
            m_gesamt = m_rs->Gesamtzahl();
        } catch (const Fehler&) {
            // only the progress display and the count of an aborted run go without it
        }
        ergebnis.gesamt = m_gesamt;
        m_ui.gesamt(m_gesamt);

        for (;;) {
            m_datensatzFehler = false;
            m_grund.clear();
            m_phase = Phase::Lesen;
            bool ende = false;
            if (schritt([&] { ende = m_rs->Eof(); }) == Ausgang::Ende)
                return abbrechen(ergebnis, datensatznummer);
            if (ende)
                break;

            QString blz, konto, bankname, bic, iban;
            // The bank code, and the new row.
            m_ui.zeileBeginnen();
            m_zeileDa = true;
            m_zeileFuer = datensatznummer;
            if (schritt([&] { blz = wertAlsText(FeldRolle::BLZ, true); }) == Ausgang::Ende)
                return abbrechen(ergebnis, datensatznummer);
            m_ui.zelleSetzen(ErgebnisSpalte::BLZ, blz);
            // The account number (a Null fails with 94).
            if (schritt([&] { konto = wertAlsText(FeldRolle::Konto, false); }) == Ausgang::Ende)
                return abbrechen(ergebnis, datensatznummer);
            m_ui.zelleSetzen(ErgebnisSpalte::Konto, konto);

            // Records without bank code or account number are listed, not processed.
            if (blz.isEmpty() || konto.isEmpty()) {
                m_datensatzFehler = true;
                if (m_grund.isEmpty())
                    m_grund = QStringLiteral("Nicht verarbeitet: ") +
                              (blz.isEmpty() ? QStringLiteral("Bankleitzahl fehlt") : QStringLiteral("Kontonummer fehlt"));
            } else {
                // Bank name and BIC come before the IBAN, so they show even when the IBAN fails.
                // A found bank without BIC hands out its name before it fails: the name is
                // taken, shown and written; the BIC stays empty and its target keeps its value.
                const Ausgang bank = schritt([&] { m_banken.BankNameBICErmitteln(blz, bankname, bic); });
                if (bank == Ausgang::Ende)
                    return abbrechen(ergebnis, datensatznummer);
                const bool nameDa = bank == Ausgang::Gut || !bankname.isEmpty();
                m_ui.zelleSetzen(ErgebnisSpalte::Bankname, bankname);
                m_ui.zelleSetzen(ErgebnisSpalte::BIC, bic);
                m_phase = Phase::Iban;
                const Ausgang ibanSchritt = schritt([&] { iban = IbanErzeugen(blz, konto, 8, 10); });
                m_phase = Phase::Lesen;
                if (ibanSchritt == Ausgang::Ende)
                    return abbrechen(ergebnis, datensatznummer);
                m_ui.zelleSetzen(ErgebnisSpalte::IBAN, iban);
                // Hints are only shown: they change nothing of what is written.
                if (m_a.hinweise)
                    m_ui.hinweiseSetzen(m_hinweise.pruefen(blz, konto));
                // Written unless testing; edited and saved even with no target ticked.
                if (!m_a.testen) {
                    const Ziele ziele{ibanSchritt == Ausgang::Gut ? &iban : nullptr,
                                      bank == Ausgang::Gut ? &bic : nullptr, nameDa ? &bankname : nullptr};
                    m_phase = Phase::Schreiben;
                    const bool weiter = schreiben(ziele, datensatznummer);
                    m_phase = Phase::Lesen;
                    if (!weiter)
                        return abbrechen(ergebnis, datensatznummer);
                }
            }
            if (m_datensatzFehler)
                nennen(datensatznummer, m_grund);
            // On to the next record. A table that cannot be read on is not
            // at its end: the run ends there, and says so.
            try {
                m_rs->MoveNext();
            } catch (const Fehler& f) {
                return lesenAbgebrochen(ergebnis, datensatznummer, f);
            } catch (const std::exception& e) {
                return lesenAbgebrochen(ergebnis, datensatznummer,
                                        Fehler(dao::nr::Allgemein, QString::fromLocal8Bit(e.what())));
            }
            ++datensatznummer;
            m_ui.fortschritt(datensatznummer - 1);
            if (m_vorgemerkt.empty())
                m_aufschub.alleAbspielen();
            if (m_ui.abbruchGewuenscht()) {
                // The records visited so far are saved: the queue is sent first.
                if (senden())
                    m_aufschub.alleAbspielen();
                return abbrechen(ergebnis, datensatznummer);
            }
        }

        if (!senden())
            return abbrechen(ergebnis, datensatznummer);
        m_aufschub.alleAbspielen();
        // Every saved record is committed before the table and the database close.
        if (schritt([&] { m_stapel->festschreiben(); }) == Ausgang::Ende) {
            verloreneUebernehmen();
            return abbrechen(ergebnis, datensatznummer);
        }
        verloreneUebernehmen();
        schritt([&] { m_rs->Close(); });
        schritt([&] { m_db->Close(); });
        freigeben();
        ergebnis.datensaetze = datensatznummer - 1;
        ergebnis.nichtVerarbeitet = listeOrdnen();

        // The report.
        if (!m_liste.empty()) {
            m_ui.datensaetzeMelden(NichtVerarbeitet, m_liste, vb::OKOnly + vb::Exclamation);
        } else if (m_a.testen) {
            m_ui.meldung(QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!"),
                         vb::OKOnly + vb::Information);
        } else {
            m_ui.meldung(QStringLiteral("Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!") + konst::CRLF +
                             QStringLiteral("Es wurden ") + QString::number(datensatznummer - 1) +
                             QStringLiteral(" Datensätze geschrieben!"),
                         vb::OKOnly + vb::Information);
        }
        return ergebnis;
    }

private:
    enum class Ausgang { Gut, Weiter, Ende };

    // A queued save: the record's number and where its row ends among the rows held back.
    struct Vormerkung {
        long nummer;
        size_t logStand;
    };

    // The values to write, or nullptr where a target keeps its value.
    struct Ziele {
        const QString* iban;
        const QString* bic;
        const QString* bankname;
    };

    // Runs one step: Gut when it worked, Weiter when it failed and the run
    // goes on (the record is then not processed), Ende when the run ends.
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

    Ausgang fehlgeschlagen(const Fehler& fehler) {
        m_datensatzFehler = true;
        if (m_grund.isEmpty())
            m_grund = phasenText() + fehler.Description();
        m_letzterFehler = fehler.Description();
        // A failed write can make the engine drop the open batch.
        if (m_stapel)
            m_stapel->pruefen();
        // Without the connection nothing can be saved or read any more: the
        // run ends, without a question, and its report names what was lost.
        if (fehler.Weite() == Fehler::Reichweite::Verbindung) {
            if (!m_abbruchFehler)
                m_abbruchFehler = fehler;
            m_ui.fehlerAufgetreten(fehler);
            return Ausgang::Ende;
        }
        return behandeln(fehler) == Ausgang::Ende ? Ausgang::Ende : Ausgang::Weiter;
    }

    enum class Phase { Lesen, Iban, Schreiben };
    QString phasenText() const {
        switch (m_phase) {
        case Phase::Iban: return QStringLiteral("IBAN nicht gebildet: ");
        case Phase::Schreiben: return QStringLiteral("Nicht gespeichert: ");
        default: return QStringLiteral("Nicht verarbeitet: ");
        }
    }

    // Lists a record as not processed and marks its row.
    void nennen(long nummer, const QString& grund) {
        m_liste.push_back(nummer);
        m_ui.datensatzFehlgeschlagen(nummer, grund.isEmpty() ? QStringLiteral("Nicht verarbeitet") : grund);
    }

    // The table could not be read past record `datensatznummer` (a damaged
    // file, a full disk, a lost server): the records up to it are done or
    // named, the rest were never visited. The saves still queued are sent
    // first, so that what was processed is saved.
    KonvertierungsErgebnis lesenAbgebrochen(KonvertierungsErgebnis& ergebnis, long datensatznummer, const Fehler& f) {
        m_ui.fehlerAufgetreten(f);
        m_datensatzFehler = false; // the record at hand is done, or named already
        if (!m_abbruchFehler)
            m_abbruchFehler = f;
        if (f.Weite() != Fehler::Reichweite::Verbindung && senden())
            m_aufschub.alleAbspielen();
        m_ui.fortschritt(datensatznummer);
        return abbrechen(ergebnis, datensatznummer + 1);
    }

    Ausgang behandeln(const Fehler& f) {
        // Queued saves are sent, and the rows held back shown, before the
        // user is asked anything; a queued record whose save fails is asked
        // about first, and an answer that ends the run there ends it.
        if (!m_sendet) {
            if (!senden())
                return Ausgang::Ende;
            m_aufschub.alleAbspielen();
        }
        if (m_abbruchFehler)
            return Ausgang::Ende; // the send lost the connection
        m_ui.fehlerAufgetreten(f);
        switch (f.Number()) {
        case fehler::UngueltigeNullVerwendung:
            return m_ui.frage(QStringLiteral("Bankleitzahl falsch, BIC Code ist nicht ermittelbar.") + konst::CRLF +
                                  QStringLiteral("Abbruch?"),
                              vb::YesNo + vb::Information)
                       ? Ausgang::Ende
                       : Ausgang::Weiter;
        case dao::nr::NurLesen:
            m_ui.meldung(
                QStringLiteral("Die Tabelle hat keinen eindeutigen Primärkey, welches das Speichern der Daten verhindert!"),
                vb::OKOnly + vb::Exclamation);
            return Ausgang::Ende;
        default:
            if (m_ui.frage(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.") + konst::CRLF +
                               QStringLiteral("Abbruch?"),
                           vb::YesNo + vb::Exclamation)) {
                if (m_zeileDa)
                    m_ui.kontoRotMarkieren();
                return Ausgang::Ende;
            }
            return Ausgang::Weiter;
        }
    }

    // Field positions are looked up once; a name the table does not have
    // fails again at every use, as reading it by name would.
    void feldIndizesSuchen() {
        for (int i = 0; i < FeldRollenAnzahl; ++i) {
            try {
                m_index[i] = m_rs->FieldIndex(m_a.felder[FeldRolle(i)]);
            } catch (const Fehler& f) {
                m_index[i] = -1;
                m_indexFehler[i] = f.Description();
            }
        }
    }

    int index(FeldRolle rolle) const {
        const int i = int(rolle);
        if (m_index[i] < 0)
            throw Fehler(dao::nr::ElementNichtGefunden, m_indexFehler[i]);
        return m_index[i];
    }

    // The bank code becomes the row's text even when it is Null (then empty);
    // the account number must have a value.
    QString wertAlsText(FeldRolle rolle, bool nullErlaubt) {
        QVariant v = m_rs->Value(index(rolle));
        if (nullErlaubt && dao::IstNull(v))
            return QString();
        if (v.typeId() == QMetaType::QString)
            return std::move(*static_cast<QString*>(v.data())); // the common case, without a copy
        return dao::AlsText(v);
    }

    // Edits and saves the current record; false when a failure ends the run.
    // The ticks are read first; the record is then saved in one typed call
    // where the recordset takes the texts as they are, else field by field.
    // Both ways run the same statement and ask the same questions.
    bool schreiben(const Ziele& ziele, long datensatznummer) {
        if (schritt([&] { m_stapel->vorSchreiben(); }) == Ausgang::Ende)
            return false;
        const std::pair<FeldRolle, const QString*> werte[] = {
            {FeldRolle::IBAN, ziele.iban}, {FeldRolle::BIC, ziele.bic}, {FeldRolle::Bankname, ziele.bankname}};
        bool an[3] = {};
        dao::Recordset::TextZuweisung zuweisungen[3];
        int anzahl = 0;
        bool getypt = true;
        for (int i = 0; i < 3; ++i) {
            an[i] = m_a.zielSchreiben(werte[i].first);
            if (an[i] && werte[i].second) {
                const int feld = m_index[int(werte[i].first)];
                getypt = getypt && feld >= 0;
                zuweisungen[anzahl++] = {feld, werte[i].second};
            }
        }
        bool gespeichert = false;
        if (getypt && m_aufschub.an) {
            bool vorgemerkt = false;
            if (schritt([&] { vorgemerkt = m_vormerker->TexteVormerken(std::span(zuweisungen, size_t(anzahl))); }) ==
                Ausgang::Ende)
                return false;
            if (vorgemerkt) {
                m_vorgemerkt.push_back({datensatznummer, m_aufschub.stand()});
                // A send never reaches past the end of a batch: the batch commits where it always did.
                if (qsizetype(m_vorgemerkt.size()) >= qMin<qsizetype>(SendeGroesse, m_stapel->frei()))
                    return senden();
                return true;
            }
            // Saves keep their order: what is queued goes first.
            if (!senden())
                return false;
        }
        if (getypt) {
            bool genommen = false;
            const Ausgang a = schritt([&] {
                genommen = m_rs->TexteSpeichern(std::span(zuweisungen, size_t(anzahl)));
                gespeichert = genommen;
            });
            if (a == Ausgang::Ende)
                return false;
            getypt = genommen || a == Ausgang::Weiter;
        }
        if (!getypt) {
            if (schritt([&] { m_rs->Edit(); }) == Ausgang::Ende)
                return false;
            for (int i = 0; i < 3; ++i)
                if (an[i] && werte[i].second &&
                    schritt([&] { m_rs->SetValue(index(werte[i].first), *werte[i].second); }) == Ausgang::Ende)
                    return false;
            if (schritt([&] {
                    m_rs->Update();
                    gespeichert = true;
                }) == Ausgang::Ende)
                return false;
        }
        if (gespeichert && m_stapel->offen() && m_stapel->geschrieben(datensatznummer)) {
            const Ausgang a = schritt([&] { m_stapel->festschreiben(); });
            verloreneUebernehmen();
            if (a == Ausgang::Ende)
                return false;
        }
        return true;
    }

    // Sends the queued saves. When the send fails, the queued records are
    // saved one by one, each after its own row, and a failing one is asked
    // about as its save would have been. False when the run ends.
    bool senden() {
        if (m_vorgemerkt.empty())
            return true;
        const std::vector<Vormerkung> liste = std::exchange(m_vorgemerkt, {});
        // A queued record that fails is listed by the send itself; the
        // record at hand keeps what its own steps made of it.
        const bool datensatzFehler = m_datensatzFehler;
        const QString grund = m_grund;
        const Phase phase = std::exchange(m_phase, Phase::Schreiben);
        m_sendet = true;
        const bool weiter = sendenOderEinzeln(liste);
        m_sendet = false;
        m_datensatzFehler = datensatzFehler;
        m_grund = grund;
        m_phase = phase;
        m_vormerker->VorgemerktLeeren();
        if (weiter)
            m_aufschub.alleAbspielen();
        return weiter;
    }

    bool sendenOderEinzeln(const std::vector<Vormerkung>& liste) {
        bool alle = false;
        const Ausgang a = schritt([&] { alle = m_vormerker->VorgemerktSenden(); });
        if (a != Ausgang::Gut) {
            // Nothing of the queue was saved, and no record can be named.
            m_aufschub.alleAbspielen();
            for (const Vormerkung& v : liste)
                nennen(v.nummer, QStringLiteral("Nicht gespeichert: ") + m_letzterFehler);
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
            bool gespeichert = i < schon;
            if (!gespeichert) {
                m_aufschub.abspielen(liste[i].logStand);
                m_grund.clear();
                const Ausgang e = schritt([&] {
                    m_vormerker->VorgemerktEinzeln(int(i));
                    gespeichert = true;
                });
                if (e == Ausgang::Ende) {
                    // The rows of the later records are never shown, their saves never made.
                    m_aufschub.verwerfen();
                    m_abbruchBei = nummer;
                    return false;
                }
                if (!gespeichert)
                    nennen(nummer, m_grund);
            }
            if (gespeichert && m_stapel->offen() && m_stapel->geschrieben(nummer)) {
                const Ausgang c = schritt([&] { m_stapel->festschreiben(); });
                verloreneUebernehmen();
                if (c == Ausgang::Ende) {
                    m_aufschub.verwerfen();
                    m_abbruchBei = nummer;
                    return false;
                }
            }
        }
        return true;
    }

    // Records of a batch that was not committed are not processed.
    void verloreneUebernehmen() {
        if (!m_stapel)
            return;
        m_stapel->pruefen();
        const std::vector<long> verloren = m_stapel->verloreneNehmen();
        m_stapelVerloren = m_stapelVerloren || !verloren.empty();
        verloreneNennen(verloren);
    }

    void verloreneNennen(const std::vector<long>& verloren) {
        if (verloren.empty())
            return;
        const QString grund = QStringLiteral("Nicht gespeichert: Die Änderungen dieses Stapels wurden nicht "
                                             "festgeschrieben (") +
                              m_letzterFehler + QLatin1Char(')');
        for (long n : verloren)
            nennen(n, grund);
    }

    long listeOrdnen() {
        std::sort(m_liste.begin(), m_liste.end());
        m_liste.erase(std::unique(m_liste.begin(), m_liste.end()), m_liste.end());
        return long(m_liste.size());
    }

    KonvertierungsErgebnis abbrechen(KonvertierungsErgebnis& ergebnis, long datensatznummer) {
        // The record at hand, when its own step lost the connection: its row is marked.
        if (m_abbruchFehler && m_datensatzFehler && m_zeileFuer == datensatznummer)
            m_ui.datensatzFehlgeschlagen(datensatznummer, m_grund);
        // A run that ended at a queued record ends at that record.
        if (m_abbruchBei > 0)
            datensatznummer = m_abbruchBei;
        // Queued saves that were never sent are lost with the connection.
        if (m_abbruchFehler && !m_vorgemerkt.empty()) {
            m_aufschub.alleAbspielen();
            for (const Vormerkung& v : m_vorgemerkt)
                if (v.nummer < datensatznummer)
                    nennen(v.nummer, QStringLiteral("Nicht gespeichert: ") + m_abbruchFehler->Description());
        }
        m_vorgemerkt.clear();
        // What is still held back (the progress of a run that could not read on) is shown.
        m_aufschub.alleAbspielen();
        // Records saved so far stay saved. A batch that cannot be committed
        // now is lost: the user is told which records that are, as no report follows.
        bool verloren = false;
        if (m_stapel) {
            try {
                m_stapel->festschreiben();
            } catch (const Fehler& f) {
                m_letzterFehler = f.Description();
                m_ui.fehlerAufgetreten(f);
            }
            const std::vector<long> weg = m_stapel->verloreneNehmen();
            verloren = !weg.empty() || m_stapelVerloren;
            verloreneNennen(weg);
        }
        freigeben();
        ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
        ergebnis.datensaetze = datensatznummer - 1;
        ergebnis.nichtVerarbeitet = listeOrdnen();
        if (m_abbruchFehler) {
            // The run could not go on: what happened, from which record on
            // nothing was processed, and which records before it were lost.
            QString kopf = QStringLiteral("Die Konvertierung wurde abgebrochen:") + konst::CRLF +
                           m_abbruchFehler->Description() + konst::CRLF;
            const QLocale de(QLocale::German, QLocale::Germany);
            const long rest = ergebnis.nichtBesucht();
            if (rest >= 0)
                kopf += QStringLiteral("Ab Datensatz %1 wurden %2 von %3 Datensätzen nicht verarbeitet.")
                            .arg(de.toString(qlonglong(datensatznummer)), de.toString(qlonglong(rest)),
                                 de.toString(qlonglong(ergebnis.gesamt)));
            else
                kopf += QStringLiteral("Ab Datensatz %1 wurde kein Datensatz mehr verarbeitet.")
                            .arg(de.toString(qlonglong(datensatznummer)));
            if (!m_liste.empty())
                m_ui.datensaetzeMelden(kopf + konst::CRLF + NichtVerarbeitet, m_liste, vb::OKOnly + vb::Exclamation);
            else
                m_ui.meldung(kopf, vb::OKOnly + vb::Exclamation);
        } else if (verloren) {
            m_ui.datensaetzeMelden(NichtVerarbeitet, m_liste, vb::OKOnly + vb::Exclamation);
        }
        return ergebnis;
    }

    void freigeben() {
        m_stapel.reset(); // rolls back what was not committed
        m_vormerker = nullptr;
        m_rs.reset();
        if (m_db) {
            try {
                m_db->Close();
            } catch (const Fehler&) {
            }
        }
        m_db.reset();
    }

    const KonvertierungsAuftrag& m_a;
    Aufschub m_aufschub;
    KonvertierungsOberflaeche& m_ui;
    std::vector<Vormerkung> m_vorgemerkt;
    bool m_sendet = false;
    long m_abbruchBei = 0; // the record at which a send ended the run
    std::unique_ptr<dao::Database> m_db;
    std::unique_ptr<dao::Recordset> m_rs;
    dao::Vormerker* m_vormerker = nullptr; // m_rs, where it queues saves
    std::optional<dao::Stapel> m_stapel;
    int m_index[FeldRollenAnzahl] = {-1, -1, -1, -1, -1};
    QString m_indexFehler[FeldRollenAnzahl];
    const Bankverzeichnis& m_banken;
    HinweisPruefer m_hinweise;
    bool m_zeileDa = false;
    bool m_datensatzFehler = false;
    bool m_stapelVerloren = false; // a batch could not be committed
    std::vector<long> m_liste; // records not processed
    long m_gesamt = -1;        // records of the table, -1 when unknown
    long m_zeileFuer = 0;      // the record whose row was begun last
    Phase m_phase = Phase::Lesen;
    QString m_grund;           // why the record at hand failed, as its row's mark says
    QString m_letzterFehler;   // the description of the latest failure
    std::optional<Fehler> m_abbruchFehler; // the failure that ended the run without a question
};

} // namespace

QString DatensatzListenText(const std::vector<long>& nummern, long hoechstens) {
    const size_t zeilen = hoechstens >= 0 ? qMin(nummern.size(), size_t(hoechstens)) : nummern.size();
    QString text;
    text.reserve(qsizetype(zeilen) * 18 + 40);
    for (size_t i = 0; i < zeilen; ++i)
        text += QStringLiteral("Datensatz ") + QString::number(nummern[i]) + konst::CRLF;
    if (zeilen < nummern.size()) {
        const QLocale de(QLocale::German, QLocale::Germany);
        text += QStringLiteral("… und %1 weitere").arg(de.toString(qlonglong(nummern.size() - zeilen))) + konst::CRLF;
    }
    return text;
}

void KonvertierungsOberflaeche::datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) {
    meldung(kopf + konst::CRLF + DatensatzListenText(nummern), style);
}

KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag, const Bankverzeichnis& banken,
                                               KonvertierungsOberflaeche& ui) {
    Lauf lauf(auftrag, banken, ui);
    return lauf.ausfuehren();
}

KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag,
                                               const Programmdatenbank& programmdatenbank,
                                               KonvertierungsOberflaeche& ui) {
    const Bankverzeichnis banken(programmdatenbank);
    return KonvertierungAusfuehren(auftrag, banken, ui);
}
