#include "schritte.h"

#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <algorithm>

QString Schritte::phasenText() const {
    switch (phase) {
    case Phase::Iban:
        return QStringLiteral("IBAN nicht gebildet: ");
    case Phase::Schreiben:
        return QStringLiteral("Nicht gespeichert: ");
    default:
        return QStringLiteral("Nicht verarbeitet: ");
    }
}

void Schritte::nennen(long nummer, const QString& warum) {
    liste.push_back(nummer);
    ui.datensatzFehlgeschlagen(nummer, warum.isEmpty() ? QStringLiteral("Nicht verarbeitet") : warum);
}

long Schritte::listeOrdnen() {
    std::sort(liste.begin(), liste.end());
    liste.erase(std::unique(liste.begin(), liste.end()), liste.end());
    return long(liste.size());
}

Ausgang Schritte::fehlgeschlagen(const Fehler& fehler) {
    nichtVerarbeitet(phasenText() + fehler.Description());
    letzterFehler = fehler.Description();
    // A failed write can make the engine drop the open batch.
    if (m_speicher)
        m_speicher->stapelPruefen();
    // Without the connection nothing can be saved or read any more: the
    // run ends, without a question, and its report names what was lost.
    if (fehler.Weite() == Fehler::Reichweite::Verbindung) {
        if (!abbruchFehler)
            abbruchFehler = fehler;
        ui.fehlerAufgetreten(fehler);
        return Ausgang::Ende;
    }
    return behandeln(fehler) == Ausgang::Ende ? Ausgang::Ende : Ausgang::Weiter;
}

Ausgang Schritte::behandeln(const Fehler& f) {
    // Queued saves are sent, and the rows held back shown, before the user
    // is asked anything; a queued record whose save fails is asked about
    // first, and an answer that ends the run there ends it. Questions that
    // no one sees wait for no send.
    if (m_speicher && !m_ohneNachfrage && !m_speicher->vorFrage())
        return Ausgang::Ende;
    if (abbruchFehler)
        return Ausgang::Ende; // the send lost the connection
    ui.fehlerAufgetreten(f);
    switch (f.Number()) {
    case fehler::UngueltigeNullVerwendung:
        return ui.frage(QStringLiteral("Bankleitzahl falsch, BIC Code ist nicht ermittelbar.") + konst::CRLF +
                            QStringLiteral("Abbruch?"),
                        vb::YesNo + vb::Information)
                   ? Ausgang::Ende
                   : Ausgang::Weiter;
    case dao::nr::NurLesen:
        ui.meldung(
            QStringLiteral("Die Tabelle hat keinen eindeutigen Primärkey, welches das Speichern der Daten verhindert!"),
            vb::OKOnly + vb::Exclamation);
        return Ausgang::Ende;
    default:
        if (ui.frage(QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.") +
                         konst::CRLF + QStringLiteral("Abbruch?"),
                     vb::YesNo + vb::Exclamation)) {
            if (zeileDa)
                ui.kontoRotMarkieren();
            return Ausgang::Ende;
        }
        return Ausgang::Weiter;
    }
}
