#include "anmeldung.h"

#include <QStringList>

namespace {
QString attributWert(const QString& wert) {
    if (!wert.contains(QLatin1Char(';')) && !wert.contains(QLatin1Char('{')) && !wert.contains(QLatin1Char('}')) &&
        wert.trimmed() == wert)
        return wert;
    return QLatin1Char('{') + wert + QLatin1Char('}');
}
// The attributes of a connect text as written: a value in braces may hold ';'.
QStringList attribute(const QString& text) {
    QStringList teile;
    QString teil;
    bool inKlammern = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('{'))
            inKlammern = true;
        else if (c == QLatin1Char('}'))
            inKlammern = false;
        if (c == QLatin1Char(';') && !inKlammern) {
            teile << teil;
            teil.clear();
        } else {
            teil += c;
        }
    }
    if (!teil.isEmpty())
        teile << teil;
    return teile;
}

QString schluessel(const QString& attribut) {
    return attribut.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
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
    for (const QString& a : attribute(verbindungstext)) {
        const QString s = schluessel(a);
        if (s != QLatin1String("UID") && s != QLatin1String("PWD"))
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
    for (const QString& a : attribute(verbindungstext)) {
        if (schluessel(a) != QLatin1String("UID"))
            continue;
        QString wert = a.section(QLatin1Char('='), 1).trimmed();
        if (wert.startsWith(QLatin1Char('{')) && wert.endsWith(QLatin1Char('}')) && wert.size() >= 2)
            wert = wert.mid(1, wert.size() - 2);
        return wert;
    }
    return QString();
}
