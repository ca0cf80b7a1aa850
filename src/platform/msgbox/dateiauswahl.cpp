/*
 * Answers the file dialogs from a prepared list instead of asking the user. Each call records its
 * arguments in aufrufe and returns the next queued answer, or an empty string once the list is
 * used up.
 */
#include "dateiauswahl.h"

#include <QFileInfo>

QString ScriptedDateiAuswahl::dateiOeffnen(QWidget*, const QString& titel, const QString& start,
                                           const QString& filter) {
    aufrufe.append({false, titel, start, filter, false, QString(), QString()});
    return naechste();
}

QString ScriptedDateiAuswahl::ordnerWaehlen(QWidget*, const QString& titel, const QString& start) {
    aufrufe.append({true, titel, start, QString(), false, QString(), QString()});
    return naechste();
}

QString ScriptedDateiAuswahl::dateiSpeichern(QWidget*, const QString& titel, const QString& start,
                                             const QString& filter, const QString& endung) {
    QString pfad = naechste();
    // The extension is added only to a suffixless answer: "liste" with endung "csv" becomes
    // "liste.csv", while "liste.txt" stays as it is.
    if (!pfad.isEmpty() && !endung.isEmpty() && QFileInfo(pfad).suffix().isEmpty())
        pfad += QLatin1Char('.') + endung;
    // The last field holds the path only when that file already exists, after the extension was
    // added.
    aufrufe.append({false, titel, start, filter, true, endung,
                    !pfad.isEmpty() && QFileInfo::exists(pfad) ? pfad : QString()});
    return pfad;
}

QString ScriptedDateiAuswahl::naechste() {
    return m_antworten.isEmpty() ? QString() : m_antworten.takeFirst();
}
