/*
 * Merges a login the user typed into an ODBC connect text and reads the user back out of one. The
 * dao helpers split the text into attributes and give each attribute's key and value.
 * Anmeldung::vergessen overwrites the password's characters with zeros before clearing both
 * fields.
 */
#include "anmeldung.h"

#include "platform/dao/dao.h"

#include <QStringList>

namespace {
// The value stays bare unless it holds ';', '{' or '}' or has blanks at either end; then it is
// braced, so "a;b" becomes "{a;b}" and " x" becomes "{ x}".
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
    // Drivers take the first of two equal attributes: the text's own login goes.
    QStringList behalten;
    // Empty attributes and the text's own UID and PWD are dropped, and the rest keep their order;
    // with only "DSN=x" kept, the login b/c gives "DSN=x;UID=b;PWD=c".
    for (const QString& a : dao::VerbindungsAttribute(verbindungstext)) {
        const QString s = dao::AttributSchluessel(a);
        if (!a.trimmed().isEmpty() && s != QLatin1String("UID") && s != QLatin1String("PWD"))
            behalten << a;
    }
    QString text = behalten.join(QLatin1Char(';'));
    if (!text.isEmpty())
        text += QLatin1Char(';');
    text += QStringLiteral("UID=") + attributWert(anmeldung.benutzer) + QStringLiteral(";PWD=") +
            attributWert(anmeldung.passwort);
    return text;
}

QString BenutzerImVerbindungstext(const QString& verbindungstext) {
    // The first UID attribute found is the one returned.
    for (const QString& a : dao::VerbindungsAttribute(verbindungstext))
        if (dao::AttributSchluessel(a) == QLatin1String("UID"))
            return dao::AttributWert(a);
    return QString();
}
