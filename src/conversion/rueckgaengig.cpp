/*
 * Undoes a conversion run recorded in the journal. It finds the run, either by its number or as
 * the last open one, opens the run's table as a dynaset, walks every record and looks up the
 * journal entry by the record's key values. Where the written fields still hold what the run
 * wrote, it puts the old values back. Saves go through a dao::Stapel batch, which is committed
 * when it reports full and once more at the end. Records left alone or lost are collected with a
 * reason and reported in one closing message. Rueckgaengig holds the shared state and calls its
 * steps in this order: oeffnen, gehen, abschliessen, and freigeben to release.
 */
#include "rueckgaengig.h"

#include "journal.h"
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <QLocale>

#include <algorithm>

namespace {

// The reasons given in the list of records left alone.
const QString Geaendert = QStringLiteral("seit dem Lauf geändert, nicht zurückgesetzt");
const QString NichtMehrDa = QStringLiteral("nicht mehr in der Tabelle, nicht zurückgesetzt");

// German digit grouping: 12345 gives "12.345".
QString Zahl(long n) {
    return QLocale(QLocale::German, QLocale::Germany).toString(qlonglong(n));
}
// "1 Datensatz", "2 Datensätze"; with the verb that follows it in the same number.
QString Datensaetze(long n, const char* einer = "", const char* mehrere = "") {
    // Datensaetze(2, " wurde", " wurden") gives "2 Datensätze wurden"; with 1 it gives "1
    // Datensatz wurde".
    return n == 1 ? QStringLiteral("1 Datensatz") + QString::fromUtf8(einer)
                  : Zahl(n) + QStringLiteral(" Datensätze") + QString::fromUtf8(mehrere);
}

// Whether a field holds what the run wrote. A column of fixed width (CHAR(11))
// gives a shorter text back padded with spaces: trailing spaces do not count.
bool IstGeschrieben(const QVariant& jetzt, std::string_view geschrieben) {
    // A null field never counts as written, not even when the written text is empty.
    if (dao::IstNull(jetzt))
        return false;
    QByteArray text = dao::AlsText(jetzt).toUtf8();
    // Trailing spaces are trimmed on both sides, so "DE12  " matches "DE12"; leading spaces still
    // count.
    while (text.endsWith(' '))
        text.chop(1);
    while (!geschrieben.empty() && geschrieben.back() == ' ')
        geschrieben.remove_suffix(1);
    return text == QByteArrayView(geschrieben.data(), qsizetype(geschrieben.size()));
}

// Two nulls match and one null does not. Values of the same type are compared directly; otherwise
// their texts are compared, so the number 5 matches the text "5".
bool IstAlt(const QVariant& jetzt, const QVariant& alt) {
    const bool nullJetzt = dao::IstNull(jetzt), nullAlt = dao::IstNull(alt);
    if (nullJetzt || nullAlt)
        return nullJetzt == nullAlt;
    if (jetzt.typeId() == alt.typeId())
        return jetzt == alt;
    return jetzt.toString() == alt.toString();
}

class Rueckgaengig {
public:
    // `zeilen` caps the lines the final message lists, with a negative value meaning all. `stapel`
    // is the wanted batch size handed to StapelGroesse.
    Rueckgaengig(Journal& journal, const Quelle& quelle, KonvertierungsOberflaeche& ui, long zeilen, int stapel)
        : m_journal(journal), m_quelle(quelle), m_ui(ui), m_zeilen(zeilen), m_stapelGroesse(stapel) {}

    // A number above 0 picks that run; 0 or less picks the last open run. A journal failure here
    // ends with NichtMoeglich and the failure's description.
    RueckgaengigErgebnis ausfuehren(long nr) {
        try {
            const std::optional<JournalLauf> lauf = nr > 0 ? m_journal.lauf(nr) : m_journal.letzterOffener();
            if (!lauf) {
                if (nr > 0)
                    return melden(RueckgaengigErgebnis::NichtMoeglich,
                                  QStringLiteral("Das Journal kennt keinen Lauf Nr. %1.").arg(nr));
                // No number was given and no open run exists: this is not an error, just an
                // information message.
                m_e.art = RueckgaengigErgebnis::NichtsZuTun;
                m_ui.meldung(QStringLiteral("Es gibt keinen Lauf, der rückgängig gemacht werden kann."),
                             vb::OKOnly + vb::Information);
                return m_e;
            }
            m_lauf = *lauf;
        } catch (const Fehler& f) {
            return melden(RueckgaengigErgebnis::NichtMoeglich, f.Description());
        }
        m_e.lauf = m_lauf.nr;
        // Nothing is opened when the run was already undone; the message gives the time of that
        // undo.
        if (m_lauf.rueckgaengigGemacht()) {
            m_e.art = RueckgaengigErgebnis::NichtsZuTun;
            m_ui.meldung(QStringLiteral("Der Lauf Nr. %1 wurde bereits am %2 rückgängig gemacht. Es gibt nichts zu tun.")
                             .arg(m_lauf.nr)
                             .arg(m_lauf.rueckgaengig.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm"))),
                         vb::OKOnly + vb::Information);
            return m_e;
        }
        // oeffnen has already set the result and shown the message.
        if (!oeffnen())
            return m_e;
        const bool durch = gehen();
        return abschliessen(durch);
    }

private:
    // Sets the result's kind, shows an exclamation message and returns a copy of the result.
    RueckgaengigErgebnis melden(RueckgaengigErgebnis::Art art, const QString& text) {
        m_e.art = art;
        m_ui.meldung(text, vb::OKOnly + vb::Exclamation);
        return m_e;
    }

    bool oeffnen() {
        try {
            // The run's journal entries are loaded before the table is opened.
            m_eintraege.emplace(m_journal, m_lauf);
            m_db = QuelleOeffnen(m_quelle, OeffnenZweck::Konvertierung);
            m_rs = TabelleOeffnen(*m_db, m_lauf.tabelle, dao::dbOpenDynaset, dao::dbSeeChanges);
            // Entries are found by key values, so a table keyed by other fields cannot be matched.
            // The Fehler thrown here goes to the catch below, and the undo does not start.
            if (m_rs->SchluesselFelder() != m_lauf.schluessel)
                throw Fehler(dao::nr::Allgemein,
                             QStringLiteral("Die Tabelle %1 findet ihre Datensätze nicht mehr über dieselben Felder "
                                            "wie beim Lauf (%2).")
                                 .arg(m_lauf.tabelle, m_lauf.schluessel.join(QStringLiteral(", "))));
            QVector<int> lesen;
            // Each of the three targets follows JournalZiele's order. A target the run did not map
            // gets -1, and only fields with an index of 0 or more are read.
            for (int i = 0; i < 3; ++i) {
                const QString& name = m_lauf.felder[JournalZiele[i]];
                m_index[i] = name.isEmpty() ? -1 : m_rs->FieldIndex(name);
                if (m_index[i] >= 0)
                    lesen << m_index[i];
            }
            m_rs->FelderBeschraenken(lesen);
            m_stapel = std::make_unique<dao::Stapel>(*m_db, StapelGroesse(*m_db, m_quelle.art, m_stapelGroesse));
        } catch (const Fehler& f) {
            // On any failure the front end gets the Fehler, everything opened so far is released,
            // and the user sees the reason.
            m_ui.fehlerAufgetreten(f);
            freigeben();
            melden(RueckgaengigErgebnis::NichtMoeglich,
                   QStringLiteral("Der Lauf Nr. %1 kann nicht rückgängig gemacht werden:").arg(m_lauf.nr) +
                       konst::CRLF + f.Description());
            return false;
        }
        long gesamt = -1;
        // A failure to count leaves -1, which means unknown.
        try {
            gesamt = m_rs->Gesamtzahl();
        } catch (const Fehler&) {
        }
        m_ui.gesamt(gesamt);
        return true;
    }

    // Walks the table; false when it ended early.
    bool gehen() {
        JournalEintraege::Eintrag e;
        try {
            // `besucht` counts visited records from 1. The abort check comes after the record was
            // handled and before MoveNext.
            for (long besucht = 1; !m_rs->Eof(); ++besucht) {
                // Records without a journal entry are passed over.
                if (m_eintraege->finden(m_rs->SchluesselWerte(), e))
                    datensatz(e);
                m_ui.fortschritt(besucht);
                if (m_ui.abbruchGewuenscht()) {
                    m_grund = QStringLiteral("Vom Benutzer abgebrochen.");
                    return false;
                }
                m_rs->MoveNext();
            }
            m_stapel->festschreiben();
            return true;
        } catch (const Fehler& f) {
            m_ui.fehlerAufgetreten(f);
            m_grund = f.Description();
            return false;
        }
    }

    void datensatz(const JournalEintraege::Eintrag& e) {
        QVariant jetzt[3];
        bool alleNeu = true, alleAlt = true;
        for (int i = 0; i < 3; ++i) {
            // Bit i of `geschrieben` marks target i as written by the run. Targets that were not
            // written affect neither flag.
            if (!(e.geschrieben & (1 << i)))
                continue;
            // The run wrote this target, but its field is not read now. The record is then neither
            // all new nor all old, and it is listed as changed.
            if (m_index[i] < 0) {
                alleNeu = alleAlt = false;
                continue;
            }
            jetzt[i] = m_rs->Value(m_index[i]);
            alleNeu = alleNeu && IstGeschrieben(jetzt[i], e.neu[i]);
            // The written text is checked against Value, and the old value against WertGenau.
            alleAlt = alleAlt && IstAlt(m_rs->WertGenau(m_index[i]), e.alt[i]);
        }
        // Say the IBAN is still the written one but the BIC was edited since: the record is not
        // all new. If every written field already holds its old value, the record is only counted;
        // otherwise it is listed with Geaendert.
        if (!alleNeu) {
            if (alleAlt)
                ++m_e.schonAlt; // a batch the run recorded but never committed, or an undo cut short
            else
                m_e.gelassen.emplace_back(e.nummer, Geaendert);
            return;
        }
        try {
            // The batch is told before each edit.
            m_stapel->vorSchreiben();
            m_rs->Edit();
            for (int i = 0; i < 3; ++i)
                if (e.geschrieben & (1 << i))
                    m_rs->SetValue(m_index[i], e.alt[i]);
            m_rs->Update();
        } catch (const Fehler& f) {
            // CancelUpdate's own failure is ignored, so the original failure decides what happens
            // next.
            try {
                m_rs->CancelUpdate();
            } catch (const Fehler&) {
            }
            // Without the connection or the transaction nothing more can be put back.
            if (f.Weite() != Fehler::Reichweite::Anweisung || m_stapel->pruefen())
                throw;
            // The record is listed with the failure's description, and the walk goes on.
            m_e.gelassen.emplace_back(e.nummer, QStringLiteral("nicht zurückgesetzt (%1)").arg(f.Description()));
            return;
        }
        // This counts before the commit; abschliessen subtracts the records whose batch was lost.
        ++m_e.zurueckgesetzt;
        // When geschrieben reports true for this record, the batch is committed now.
        if (m_stapel->geschrieben(e.nummer))
            m_stapel->festschreiben();
    }

    RueckgaengigErgebnis abschliessen(bool durch) {
        // What was put back and not committed is not put back.
        if (m_stapel) {
            // The last commit runs even after an abort or failure, so what was put back so far is
            // kept. If it fails, the undo does not count as finished, and a reason already set
            // stays first.
            try {
                m_stapel->festschreiben();
            } catch (const Fehler& f) {
                m_ui.fehlerAufgetreten(f);
                if (m_grund.isEmpty())
                    m_grund = f.Description();
                durch = false;
            }
            m_stapel->pruefen();
            // Each lost record was counted as put back, so it is subtracted and listed.
            for (long n : m_stapel->verloreneNehmen()) {
                --m_e.zurueckgesetzt;
                m_e.gelassen.emplace_back(n, QStringLiteral("nicht zurückgesetzt (der Stapel wurde nicht festgeschrieben)"));
            }
        }
        // Only a complete walk lists entries that were never found, because an early end leaves
        // records unvisited.
        if (durch)
            for (long n : m_eintraege->nichtGefunden())
                m_e.gelassen.emplace_back(n, NichtMehrDa);
        freigeben();
        // Pairs sort by record number first, then by reason.
        std::sort(m_e.gelassen.begin(), m_e.gelassen.end());
        QString text;
        if (durch) {
            try {
                // Only a finished undo is marked, so an aborted one stays open for the next call.
                m_journal.rueckgaengigMarkieren(m_lauf.nr);
            } catch (const Fehler& f) {
                // Undone all the same; a second undo finds nothing left to put back.
                m_ui.fehlerAufgetreten(f);
            }
            m_e.art = RueckgaengigErgebnis::Fertig;
            text = QStringLiteral("Der Lauf Nr. %1 vom %2 wurde rückgängig gemacht: %3 zurückgesetzt.")
                       .arg(m_lauf.nr)
                       .arg(m_lauf.zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm")), Datensaetze(m_e.zurueckgesetzt));
        } else {
            m_e.art = RueckgaengigErgebnis::Abgebrochen;
            text = QStringLiteral("Das Rückgängigmachen von Lauf Nr. %1 wurde abgebrochen:").arg(m_lauf.nr) +
                   konst::CRLF + m_grund + konst::CRLF +
                   QStringLiteral("%1 zurückgesetzt; der Lauf kann erneut rückgängig gemacht werden.")
                       .arg(Datensaetze(m_e.zurueckgesetzt, " wurde", " wurden"));
        }
        if (m_e.schonAlt > 0)
            text += konst::CRLF + QStringLiteral("%1 bereits.")
                                      .arg(Datensaetze(m_e.schonAlt, " hatte seine alten Werte",
                                                       " hatten ihre alten Werte"));
        if (!m_e.gelassen.empty()) {
            text += konst::CRLF + QStringLiteral("%1 nicht zurückgesetzt:")
                                      .arg(Datensaetze(long(m_e.gelassen.size()), " wurde", " wurden"));
            // With 250 records left alone and `zeilen` 100, 100 lines are listed, then "… und 150
            // weitere".
            const size_t zeigen =
                m_zeilen < 0 ? m_e.gelassen.size() : std::min(m_e.gelassen.size(), size_t(m_zeilen));
            for (size_t i = 0; i < zeigen; ++i)
                text += konst::CRLF + QStringLiteral("Datensatz %1: %2").arg(m_e.gelassen[i].first).arg(m_e.gelassen[i].second);
            if (zeigen < m_e.gelassen.size())
                text += konst::CRLF + QStringLiteral("… und %1 weitere").arg(Zahl(long(m_e.gelassen.size() - zeigen)));
        }
        // Information only when the undo finished and nothing was left alone; an exclamation
        // otherwise.
        m_ui.meldung(text, vb::OKOnly + (durch && m_e.gelassen.empty() ? vb::Information : vb::Exclamation));
        return m_e;
    }

    // Releases the batch first, then the recordset, then closes the database.
    void freigeben() {
        m_stapel.reset();
        m_rs.reset();
        QuelleSchliessen(m_db);
    }

    Journal& m_journal;
    const Quelle& m_quelle;
    KonvertierungsOberflaeche& m_ui;
    const long m_zeilen;
    const int m_stapelGroesse;
    JournalLauf m_lauf;
    RueckgaengigErgebnis m_e;
    std::optional<JournalEintraege> m_eintraege;
    std::unique_ptr<dao::Database> m_db;
    std::unique_ptr<dao::Recordset> m_rs;
    std::unique_ptr<dao::Stapel> m_stapel;
    // One field index per target, in JournalZiele's order; -1 when the field is not read.
    int m_index[3] = {-1, -1, -1};
    QString m_grund;
};

} // namespace

RueckgaengigErgebnis LaufRueckgaengigMachen(Journal& journal, long nr, const Quelle& quelle,
                                            KonvertierungsOberflaeche& ui, long zeilenHoechstens, int stapelGroesse) {
    // A new object for each call, so no state carries over between undos.
    Rueckgaengig r(journal, quelle, ui, zeilenHoechstens, stapelGroesse);
    return r.ausfuehren(nr);
}

// Builds a Quelle from a kind and the text of the source box; it opens nothing. ODBC gets the DSN
// connect text, Connect the typed string, and a file none.
Quelle JournalQuelleOeffnen(QuellArt art, const QString& text) {
    Quelle q;
    q.art = art;
    q.text = text;
    if (art == QuellArt::Odbc)
        q.verbindungstext = VerbindungstextFuerDsn(text);
    else if (art == QuellArt::Connect)
        q.verbindungstext = text;
    return q;
}
