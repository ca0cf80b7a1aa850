#include "anmeldung.h"

namespace {
QString attributWert(const QString& wert) {
    if (!wert.contains(QLatin1Char(';')) && !wert.contains(QLatin1Char('{')) && !wert.contains(QLatin1Char('}')) &&
        wert.trimmed() == wert)
        return wert;
    return QLatin1Char('{') + wert + QLatin1Char('}');
}
} // namespace

void Anmeldung::vergessen() {
    passwort.fill(QLatin1Char('\0'));
    passwort.clear();
    benutzer.clear();
}

QString VerbindungstextMitAnmeldung(const QString& verbindungstext, const Anmeldung& anmeldung) {
    if (anmeldung.leer())
        return verbindungstext;
    QString text = verbindungstext;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    text += QStringLiteral("UID=") + attributWert(anmeldung.benutzer) + QStringLiteral(";PWD=") +
            attributWert(anmeldung.passwort);
    return text;
}
