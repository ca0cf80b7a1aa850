#include "konvertierung.h"

#include "bankdata/banksuche.h"
#include "hinweise.h"
#include "journal.h"
#include "modiban.h"
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "schritte.h"
#include "speichern.h"
#include "zielfelder.h"

#include <QLocale>

#include <memory>
#include <string>
#include <string_view>

namespace {

const QString NichtVerarbeitet = QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!");
constexpr std::string_view NichtErmittelbar = "Nicht ermittelbar";
const QString JournalFehltText = QStringLiteral(
    "Ohne Journal ließe sich der Lauf nicht rückgängig machen: Es wurde nichts geschrieben. Schalten Sie das "
    "Journal für diesen Lauf ab, um trotzdem zu schreiben.");

std::string_view Bytes(const QByteArray& b) {
    return std::string_view(b.constData(), size_t(b.size()));
}

// One run. Every step is guarded on its own (schritte.h): a failing step is
// answered by its error number, and "go on" continues with the step after
// it, with the failed cell left empty. A record of which any step failed is
// listed in the report as not processed, and a target whose value its failed
// step could not determine keeps the value it had. The record's texts stay
// UTF-8 bytes from the read to the save; the surface gets them as they are.
class Lauf {
public:
    Lauf(const KonvertierungsAuftrag& auftrag, const Bankverzeichnis& banken, KonvertierungsOberflaeche& ui)
        : m_a(auftrag), m_aufschub(ui), m_ui(m_aufschub), m_s(m_aufschub, auftrag.ohneNachfrage), m_banken(banken),
          m_hinweise(banken) {}

    KonvertierungsErgebnis ausfuehren() {
        KonvertierungsErgebnis ergebnis;
        if (!oeffnen(ergebnis))
            return ergebnis;
        for (long nr = 1;; ++nr) {
            m_s.neuerDatensatz();
            bool ende = false;
            if (m_s.schritt([&] { ende = m_rs->Eof(); }) == Ausgang::Ende || (!ende && !datensatz(nr)))
                return abbrechen(ergebnis, nr);
            if (ende)
                return abschliessen(ergebnis, nr);
            // A table that cannot be read on is not at its end: the run ends there, and says so.
            if (const std::optional<Fehler> f = weiter())
                return lesenAbgebrochen(ergebnis, nr, *f);
            m_ui.fortschritt(nr);
            m_speicher->nachDatensatz();
            if (m_ui.abbruchGewuenscht()) {
                m_speicher->vorFrage(); // the records visited so far are saved: the queue is sent first
                return abbrechen(ergebnis, nr + 1);
            }
        }
    }

private:
    // Opens the source and the table. Without them there is nothing to walk:
    // the run ends after the question, whatever the answer.
    bool oeffnen(KonvertierungsErgebnis& ergebnis) {
        try {
            m_db = QuelleOeffnen(m_a.quelle, OeffnenZweck::Konvertierung);
            m_rs = TabelleOeffnen(*m_db, m_a.tabelle, dao::dbOpenDynaset, dao::dbSeeChanges);
            feldIndizesSuchen();
            // The run reads bank code and account number, and for the journal
            // the targets it writes (their old values).
            const bool journal = !m_a.testen && !m_a.journal.isEmpty();
            QVector<int> lesen;
            for (int r = 0; r < FeldRollenAnzahl; ++r)
                if (m_index[r] >= 0 && (r <= int(FeldRolle::Konto) || (journal && m_a.zielSchreiben(FeldRolle(r)))))
                    lesen.append(m_index[r]);
            m_rs->FelderBeschraenken(lesen);
        } catch (const Fehler& f) {
            m_s.behandeln(f);
            ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
            ergebnis.quelleNichtGeoeffnet = true;
            freigeben();
            return false;
        }
        // A write run that could not be undone does not start.
        if (!m_a.testen && !m_a.journal.isEmpty()) {
            JournalLauf kopf;
            kopf.art = m_a.quelle.art;
            kopf.quelle = JournalQuelle(m_a.quelle);
            kopf.tabelle = m_a.tabelle;
            kopf.felder = m_a.felder;
            kopf.schluessel = m_rs->SchluesselFelder();
            try {
                m_journal = std::make_unique<JournalSchreiber>(m_a.journal, kopf, m_a.journalLaeufe);
            } catch (const Fehler& f) {
                m_ui.fehlerAufgetreten(f);
                m_ui.meldung(f.Description() + konst::CRLF + konst::CRLF + JournalFehltText,
                             vb::OKOnly + vb::Exclamation);
                ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
                ergebnis.quelleNichtGeoeffnet = true;
                freigeben();
                return false;
            }
        }
        // A ticked target the database computes itself refuses every save: the run does not start.
        if (!ZielfelderBeschreibbar(*m_rs, m_index, m_a, m_ui)) {
            ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
            freigeben();
            return false;
        }
        m_speicher = std::make_unique<Speicher>(m_s, m_aufschub, *m_db, *m_rs,
                                                StapelGroesse(*m_db, m_a.quelle.art, m_a.stapelGroesse), m_index,
                                                m_indexFehler, m_a, m_journal.get());
        m_s.begleiterSetzen(m_speicher.get());
        try {
            ergebnis.gesamt = m_rs->Gesamtzahl();
        } catch (const Fehler&) {
            // only the progress display and the count of an aborted run go without it
        }
        m_ui.gesamt(ergebnis.gesamt);
        return true;
    }

    // One record: read, looked up, built, shown and (unless testing) saved.
    // False when a failure ends the run.
    bool datensatz(long nr) {
        m_ui.zeileBeginnen();
        m_s.zeileDa = true;
        m_s.zeileFuer = nr;
        // A step that fails leaves its text empty, never the last record's.
        m_blz.clear();
        m_konto.clear();
        // The bank code (a Null reads as empty), then the account number (a Null fails with 94).
        if (m_s.schritt([&] { m_blz.assign(feld(FeldRolle::BLZ, true)); }) == Ausgang::Ende)
            return false;
        m_ui.zelleSetzen(ErgebnisSpalte::BLZ, m_blz);
        if (m_s.schritt([&] { m_konto.assign(feld(FeldRolle::Konto, false)); }) == Ausgang::Ende)
            return false;
        m_ui.zelleSetzen(ErgebnisSpalte::Konto, m_konto);
        // Records without bank code or account number are listed, not processed.
        if (m_blz.empty() || m_konto.empty())
            m_s.nichtVerarbeitet(QStringLiteral("Nicht verarbeitet: ") + (m_blz.empty()
                                                                              ? QStringLiteral("Bankleitzahl fehlt")
                                                                              : QStringLiteral("Kontonummer fehlt")));
        else if (!bearbeiten(nr))
            return false;
        if (m_s.datensatzFehler)
            m_s.nennen(nr, m_s.grund);
        return true;
    }

    bool bearbeiten(long nr) {
        // Bank name and BIC come before the IBAN, so they show even when the IBAN fails.
        // A found bank without BIC hands out its name before it fails: the name is
        // taken, shown and written; the BIC stays empty and its target keeps its value.
        std::string_view name, bic;
        const Bankverzeichnis::Bank* b = nullptr; // looked up once, for the cells and the hints
        const Ausgang bank = m_s.schritt([&] {
            b = m_banken.finden(std::string_view(m_blz));
            if (!b) {
                name = bic = NichtErmittelbar;
                return;
            }
            if (b->nameNull)
                throw fehler::Mit(fehler::UngueltigeNullVerwendung);
            name = Bytes(b->nameUtf8);
            if (b->bicNull)
                throw fehler::Mit(fehler::UngueltigeNullVerwendung);
            bic = Bytes(b->bicUtf8);
        });
        if (bank == Ausgang::Ende)
            return false;
        m_ui.zelleSetzen(ErgebnisSpalte::Bankname, name);
        m_ui.zelleSetzen(ErgebnisSpalte::BIC, bic);
        m_s.phase = Phase::Iban;
        size_t ibanLaenge = 0;
        const Ausgang ibanSchritt = m_s.schritt([&] { ibanLaenge = IbanErzeugen(m_blz, m_konto, m_iban).size(); });
        const std::string_view iban(m_iban.data(), ibanLaenge);
        m_s.phase = Phase::Lesen;
        if (ibanSchritt == Ausgang::Ende)
            return false;
        m_ui.zelleSetzen(ErgebnisSpalte::IBAN, iban);
        // Hints are only shown: they change nothing of what is written.
        if (m_a.hinweise)
            m_ui.hinweiseSetzen(m_hinweise.pruefen(std::string_view(m_blz), std::string_view(m_konto), b));
        if (m_a.testen)
            return true;
        // Written unless testing; edited and saved even with no target ticked.
        Speicher::Ziele ziele;
        if (ibanSchritt == Ausgang::Gut)
            ziele.iban = iban;
        if (bank == Ausgang::Gut)
            ziele.bic = bic;
        if (bank == Ausgang::Gut || !name.empty())
            ziele.bankname = name;
        m_s.phase = Phase::Schreiben;
        const bool weiter = m_speicher->speichern(nr, ziele);
        m_s.phase = Phase::Lesen;
        return weiter;
    }

    // On to the next record; the failure when the table cannot be read on.
    std::optional<Fehler> weiter() {
        try {
            m_rs->MoveNext();
            return std::nullopt;
        } catch (const Fehler& f) {
            return f;
        } catch (const std::exception& e) {
            return Fehler(dao::nr::Allgemein, QString::fromLocal8Bit(e.what()));
        }
    }

    // The table ended: every saved record committed, the table closed, the report.
    KonvertierungsErgebnis abschliessen(KonvertierungsErgebnis& ergebnis, long datensatznummer) {
        if (!m_speicher->abschliessen())
            return abbrechen(ergebnis, datensatznummer);
        m_s.schritt([&] { m_rs->Close(); });
        m_s.schritt([&] { m_db->Close(); });
        freigeben();
        ergebnis.datensaetze = datensatznummer - 1;
        ergebnis.nichtVerarbeitet = m_s.listeOrdnen();
        if (!m_s.liste.empty()) {
            m_ui.datensaetzeMelden(NichtVerarbeitet, m_s.liste, vb::OKOnly + vb::Exclamation);
        } else if (m_a.testen) {
            m_ui.meldung(QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!"),
                         vb::OKOnly + vb::Information);
        } else {
            m_ui.meldung(QStringLiteral("Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!") +
                             konst::CRLF + QStringLiteral("Es wurden ") + QString::number(datensatznummer - 1) +
                             QStringLiteral(" Datensätze geschrieben!"),
                         vb::OKOnly + vb::Information);
        }
        return ergebnis;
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

    // A field of the current record as UTF-8 (valid until the next read or save).
    std::string_view feld(FeldRolle rolle, bool nullErlaubt) {
        const int i = m_index[int(rolle)];
        if (i < 0)
            throw Fehler(dao::nr::ElementNichtGefunden, m_indexFehler[int(rolle)]);
        bool null = false;
        const std::string_view text = m_rs->TextBytes(i, &null);
        if (null && !nullErlaubt)
            throw fehler::Mit(fehler::UngueltigeNullVerwendung);
        return text;
    }

    // The table could not be read past record `datensatznummer` (a damaged
    // file, a full disk, a lost server): the records up to it are done or
    // named, the rest were never visited. The saves still queued are sent
    // first, so that what was processed is saved.
    KonvertierungsErgebnis lesenAbgebrochen(KonvertierungsErgebnis& ergebnis, long datensatznummer, const Fehler& f) {
        m_ui.fehlerAufgetreten(f);
        m_s.datensatzFehler = false; // the record at hand is done, or named already
        if (!m_s.abbruchFehler)
            m_s.abbruchFehler = f;
        if (f.Weite() != Fehler::Reichweite::Verbindung && m_speicher->senden())
            m_aufschub.alleAbspielen();
        m_ui.fortschritt(datensatznummer);
        return abbrechen(ergebnis, datensatznummer + 1);
    }

    KonvertierungsErgebnis abbrechen(KonvertierungsErgebnis& ergebnis, long datensatznummer) {
        // The record at hand, when its own step lost the connection: its row is marked.
        if (m_s.abbruchFehler && m_s.datensatzFehler && m_s.zeileFuer == datensatznummer)
            m_ui.datensatzFehlgeschlagen(datensatznummer, m_s.grund);
        bool verloren = false;
        if (m_speicher)
            datensatznummer = m_speicher->abbrechen(datensatznummer, verloren);
        m_aufschub.alleAbspielen();
        freigeben();
        ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
        ergebnis.datensaetze = datensatznummer - 1;
        ergebnis.nichtVerarbeitet = m_s.listeOrdnen();
        if (m_s.abbruchFehler) {
            // The run could not go on: what happened, from which record on
            // nothing was processed, and which records before it were lost.
            QString kopf = QStringLiteral("Die Konvertierung wurde abgebrochen:") + konst::CRLF +
                           m_s.abbruchFehler->Description() + konst::CRLF;
            const QLocale de(QLocale::German, QLocale::Germany);
            const long rest = ergebnis.nichtBesucht();
            if (rest >= 0)
                kopf += QStringLiteral("Ab Datensatz %1 wurden %2 von %3 Datensätzen nicht verarbeitet.")
                            .arg(de.toString(qlonglong(datensatznummer)), de.toString(qlonglong(rest)),
                                 de.toString(qlonglong(ergebnis.gesamt)));
            else
                kopf += QStringLiteral("Ab Datensatz %1 wurde kein Datensatz mehr verarbeitet.")
                            .arg(de.toString(qlonglong(datensatznummer)));
            if (!m_s.liste.empty())
                m_ui.datensaetzeMelden(kopf + konst::CRLF + NichtVerarbeitet, m_s.liste, vb::OKOnly + vb::Exclamation);
            else
                m_ui.meldung(kopf, vb::OKOnly + vb::Exclamation);
        } else if (verloren) {
            // A batch that could not be committed: the user is told which records that are, as no report follows.
            m_ui.datensaetzeMelden(NichtVerarbeitet, m_s.liste, vb::OKOnly + vb::Exclamation);
        }
        return ergebnis;
    }

    void freigeben() {
        m_s.begleiterSetzen(nullptr);
        m_speicher.reset(); // rolls back what was not committed
        if (m_journal)
            m_journal->abschliessen();
        m_journal.reset();
        m_rs.reset();
        QuelleSchliessen(m_db);
    }

    const KonvertierungsAuftrag& m_a;
    Aufschub m_aufschub;
    KonvertierungsOberflaeche& m_ui;
    Schritte m_s;
    const Bankverzeichnis& m_banken;
    HinweisPruefer m_hinweise;
    std::unique_ptr<dao::Database> m_db;
    std::unique_ptr<dao::Recordset> m_rs;
    std::unique_ptr<JournalSchreiber> m_journal;
    std::unique_ptr<Speicher> m_speicher;
    int m_index[FeldRollenAnzahl] = {-1, -1, -1, -1, -1};
    QString m_indexFehler[FeldRollenAnzahl];
    std::string m_blz, m_konto; // the record's bank code and account, reused from record to record
    IbanPuffer m_iban;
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
