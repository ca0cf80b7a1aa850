#include "konvertierung.h"

#include "bankdata/banksuche.h"
#include "bankdata/moddatensystem.h"
#include "modiban.h"
#include "platform/dao/fehlernummern.h"
#include "platform/msgbox/msgbox.h"

#include <optional>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// One run. Every step is guarded on its own: a failing step is answered by
// its error number, and "go on" continues with the step after it, with the
// failed cell left empty.
class Lauf {
public:
    Lauf(const KonvertierungsAuftrag& auftrag, const Programmdatenbank& programmdatenbank, KonvertierungsOberflaeche& ui)
        : m_a(auftrag), m_ui(ui), m_programmdatenbank(programmdatenbank), m_banken(programmdatenbank) {}

    KonvertierungsErgebnis ausfuehren() {
        // The bank lookups of one run share one read transaction on the
        // program database: one lock for the run instead of one per record.
        std::optional<dao::Transaktion> lesen;
        try {
            if (m_programmdatenbank.offen() && m_programmdatenbank.db().IsOpen() &&
                !m_programmdatenbank.db().InTransaction())
                lesen.emplace(m_programmdatenbank.db());
        } catch (const Fehler&) {
        }
        KonvertierungsErgebnis ergebnis;
        long datensatznummer = 1;
        QString fehlerliste;

        // Open the source and the table. Without them there is nothing to walk:
        // the run ends after the question, whatever the answer.
        try {
            m_db = QuelleOeffnen(m_a.quelle, OeffnenZweck::Konvertierung);
            m_rs = m_db->OpenRecordset(DboEntfernen(m_a.tabelle), dao::dbOpenDynaset, dao::dbSeeChanges);
        } catch (const Fehler& f) {
            behandeln(f);
            ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
            ergebnis.quelleNichtGeoeffnet = true;
            freigeben();
            return ergebnis;
        }
        feldIndizesSuchen();
        long gesamt = -1;
        try {
            gesamt = m_rs->Gesamtzahl();
        } catch (const Fehler&) {
            // only the progress display goes without it
        }
        m_ui.gesamt(gesamt);

        for (;;) {
            bool ende = false;
            if (!schritt([&] { ende = m_rs->Eof(); }))
                return abbrechen(ergebnis, datensatznummer);
            if (ende)
                break;

            QString blz, konto, bankname, bic, iban;
            // a. bank code, and the new row
            m_ui.zeileBeginnen();
            m_zeileDa = true;
            if (!schritt([&] { blz = wertAlsText(0, true); }))
                return abbrechen(ergebnis, datensatznummer);
            m_ui.zelleSetzen(SpalteBLZ, blz);
            // b. account number (a Null fails with 94)
            if (!schritt([&] { konto = wertAlsText(1, false); }))
                return abbrechen(ergebnis, datensatznummer);
            m_ui.zelleSetzen(SpalteKonto, konto);

            // c. records without bank code or account number are listed, not processed
            if (blz.isEmpty() || konto.isEmpty()) {
                fehlerliste += QStringLiteral("Datensatz ") + QString::number(datensatznummer) + CRLF;
                ++ergebnis.nichtVerarbeitet;
            } else {
                // d. bank name and BIC come before the IBAN, so they show even when the IBAN fails
                if (!schritt([&] {
                        QString n, b;
                        m_banken.BankNameBICErmitteln(blz, n, b);
                        bankname = n;
                        bic = b;
                    })) {
                    return abbrechen(ergebnis, datensatznummer);
                }
                m_ui.zelleSetzen(SpalteBankname, bankname);
                m_ui.zelleSetzen(SpalteBIC, bic);
                // e. IBAN
                if (!schritt([&] { iban = IbanErzeugen(blz, konto, 8, 10); }))
                    return abbrechen(ergebnis, datensatznummer);
                m_ui.zelleSetzen(SpalteIBAN, iban);
                // f./g. write unless testing; edit and save even with no target ticked
                bool testen = true;
                if (!schritt([&] { testen = m_ui.testmodus() != 0; }))
                    return abbrechen(ergebnis, datensatznummer);
                if (!testen) {
                    if (!schreiben(iban, bic, bankname))
                        return abbrechen(ergebnis, datensatznummer);
                }
            }
            // h. next record
            ++datensatznummer;
            m_ui.fortschritt(datensatznummer - 1);
            if (m_ui.abbruchGewuenscht())
                return abbrechen(ergebnis, datensatznummer);
            if (!schritt([&] { m_rs->MoveNext(); }))
                return abbrechen(ergebnis, datensatznummer);
        }

        // 7. close the table and the database; every saved record is committed first
        if (!schritt([&] { festschreiben(); }))
            return abbrechen(ergebnis, datensatznummer);
        schritt([&] { m_rs->Close(); });
        schritt([&] { m_db->Close(); });
        freigeben();
        ergebnis.datensaetze = datensatznummer - 1;

        // 8. report
        if (!fehlerliste.isEmpty()) {
            m_ui.meldung(QStringLiteral("Folgende Datensätze konnte nicht verarbeitet werden!") + CRLF + fehlerliste,
                         vb::OKOnly + vb::Exclamation);
        } else if (m_ui.testmodus() == 1) {
            m_ui.meldung(QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!"),
                         vb::OKOnly + vb::Information);
        } else {
            m_ui.meldung(QStringLiteral("Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!") + CRLF +
                             QStringLiteral("Es wurden ") + QString::number(datensatznummer - 1) +
                             QStringLiteral(" Datensätze geschrieben!"),
                         vb::OKOnly + vb::Information);
        }
        return ergebnis;
    }

private:
    enum class Ausgang { Weiter, Ende };

    // Runs one step; false when its failure ends the run.
    template <typename F> bool schritt(F&& f) {
        try {
            f();
            return true;
        } catch (const Fehler& fehler) {
            return behandeln(fehler) == Ausgang::Weiter;
        } catch (const std::exception& e) {
            return behandeln(Fehler(dao::nr::Allgemein, QString::fromLocal8Bit(e.what()))) == Ausgang::Weiter;
        }
    }

    Ausgang behandeln(const Fehler& f) {
        switch (f.Number()) {
        case fehler::UngueltigeNullVerwendung:
            return m_ui.frage(QStringLiteral("Bankleitzahl falsch, BIC Code ist nicht ermittelbar.") + CRLF +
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
            if (m_ui.frage(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.") + CRLF +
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
        for (int i = 0; i < 5; ++i) {
            try {
                m_index[i] = m_rs->FieldIndex(m_a.felder[i]);
            } catch (const Fehler& f) {
                m_index[i] = -1;
                m_indexFehler[i] = f.Description();
            }
        }
    }

    int index(int rolle) const {
        if (m_index[rolle] < 0)
            throw Fehler(dao::nr::ElementNichtGefunden, m_indexFehler[rolle]);
        return m_index[rolle];
    }

    // The bank code becomes the row's text even when it is Null (then empty);
    // the account number must have a value.
    QString wertAlsText(int rolle, bool nullErlaubt) {
        QVariant v = m_rs->Value(index(rolle));
        if (nullErlaubt && dao::IstNull(v))
            return QString();
        if (v.typeId() == QMetaType::QString)
            return std::move(*static_cast<QString*>(v.data())); // the common case, without a copy
        return dao::AlsText(v);
    }

    bool schreiben(const QString& iban, const QString& bic, const QString& bankname) {
        if (!m_db->InTransaction() && !schritt([&] { m_db->BeginTrans(); }))
            return false;
        if (!schritt([&] { m_rs->Edit(); }))
            return false;
        const QString* werte[5] = {nullptr, nullptr, &iban, &bic, &bankname};
        for (int ziel = 2; ziel <= 4; ++ziel) {
            bool an = true;
            if (!schritt([&] { an = m_ui.zielHaken(ziel) == 1; }))
                return false;
            if (an && !schritt([&] { m_rs->SetValue(index(ziel), *werte[ziel]); }))
                return false;
        }
        if (!schritt([&] { m_rs->Update(); }))
            return false;
        if (++m_imStapel >= m_a.stapelGroesse && !schritt([&] { festschreiben(); }))
            return false;
        return true;
    }

    void festschreiben() {
        m_imStapel = 0;
        if (m_db && m_db->IsOpen() && m_db->InTransaction())
            m_db->CommitTrans();
    }

    KonvertierungsErgebnis abbrechen(KonvertierungsErgebnis& ergebnis, long datensatznummer) {
        // Records saved so far stay saved.
        try {
            festschreiben();
        } catch (const Fehler&) {
        }
        freigeben();
        ergebnis.art = KonvertierungsErgebnis::Abgebrochen;
        ergebnis.datensaetze = datensatznummer - 1;
        return ergebnis;
    }

    void freigeben() {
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
    KonvertierungsOberflaeche& m_ui;
    const Programmdatenbank& m_programmdatenbank;
    std::unique_ptr<dao::Database> m_db;
    std::unique_ptr<dao::Recordset> m_rs;
    int m_index[5] = {-1, -1, -1, -1, -1};
    QString m_indexFehler[5];
    BankSuchPuffer m_banken;
    bool m_zeileDa = false;
    int m_imStapel = 0;
};

} // namespace

KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag,
                                               const Programmdatenbank& programmdatenbank,
                                               KonvertierungsOberflaeche& ui) {
    Lauf lauf(auftrag, programmdatenbank, ui);
    return lauf.ausfuehren();
}
