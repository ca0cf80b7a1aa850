#include "dateiauswahl.h"

QString ScriptedDateiAuswahl::dateiOeffnen(QWidget*, const QString& titel, const QString& start,
                                           const QString& filter) {
    aufrufe.append({false, titel, start, filter});
    return naechste();
}

QString ScriptedDateiAuswahl::ordnerWaehlen(QWidget*, const QString& titel, const QString& start) {
    aufrufe.append({true, titel, start, QString()});
    return naechste();
}

QString ScriptedDateiAuswahl::dateiSpeichern(QWidget*, const QString& titel, const QString& start,
                                             const QString& filter) {
    aufrufe.append({false, titel, start, filter, true});
    return naechste();
}

QString ScriptedDateiAuswahl::naechste() {
    return m_antworten.isEmpty() ? QString() : m_antworten.takeFirst();
}
