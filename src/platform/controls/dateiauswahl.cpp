/*
 * Holds the process-wide file and folder chooser: the Qt dialogs by default, replaceable by a
 * scripted chooser that records each call and hands back queued answers in order.
 */
#include "dateiauswahl.h"

#include <QFileDialog>

namespace {
QtDateiAuswahl g_qt;
// Starts out pointing at the Qt chooser, so callers can use AktuelleDateiAuswahl() before anything
// is set.
DateiAuswahlService* g_service = &g_qt;
} // namespace

DateiAuswahlService* AktuelleDateiAuswahl() {
    return g_service;
}

void DateiAuswahlSetzen(DateiAuswahlService* service) {
    // A null argument restores the Qt dialogs, so g_service is never null; the caller keeps
    // ownership, and a service it sets must outlive its use here.
    g_service = service ? service : &g_qt;
}

QString QtDateiAuswahl::dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(eltern, titel, start, filter);
}

QString QtDateiAuswahl::ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) {
    return QFileDialog::getExistingDirectory(eltern, titel, start);
}

QString ScriptedDateiAuswahl::dateiOeffnen(QWidget*, const QString& titel, const QString& start,
                                           const QString& filter) {
    // Records the call before answering; the first flag tells a file request (false) from a folder
    // request (true).
    aufrufe.append({false, titel, start, filter});
    return naechste();
}

QString ScriptedDateiAuswahl::ordnerWaehlen(QWidget*, const QString& titel, const QString& start) {
    aufrufe.append({true, titel, start, QString()});
    return naechste();
}

QString ScriptedDateiAuswahl::naechste() {
    // Once the queued answers run out, every further call returns an empty string, the same result
    // the Qt dialogs give when cancelled.
    return m_antworten.isEmpty() ? QString() : m_antworten.takeFirst();
}
