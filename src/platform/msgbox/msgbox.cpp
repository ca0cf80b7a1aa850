/*
 * Scripted message box: each call is recorded, then the next queued answer is returned, or the
 * silent service's answer when the queue is empty.
 */
#include "msgbox.h"

int ScriptedMessageBox::show(const QString& text, int style, const QString& title) {
    meldungen.append({text, style, title});
    if (!m_antworten.isEmpty())
        return m_antworten.takeFirst();
    return StilleMeldungen().show(text, style, title);
}

int ScriptedMessageBox::showDetails(const QString& text, int style, const QString& title, const QString& details) {
    // Goes through show(), so recording and answering are shared; the details are then set on the
    // entry show() just appended.
    const int antwort = show(text, style, title);
    meldungen.last().details = details;
    return antwort;
}
