#pragma once
// A login the user typed for an ODBC source that wants one it does not have.
// It lives in memory only, for the source it was given for: never stored,
// never written to a message.
#include <QString>

struct Anmeldung {
    QString benutzer;
    QString passwort;
    bool leer() const { return benutzer.isEmpty() && passwort.isEmpty(); }
    // Overwrites the password before it is dropped.
    void vergessen();
};

// The connect text with the login as UID= and PWD= attributes appended
// (values in braces when they hold a ';' or a brace); UID= and PWD= of the
// text itself give way to them. No login: unchanged.
QString VerbindungstextMitAnmeldung(const QString& verbindungstext, const Anmeldung& anmeldung);

// The user the connect text names with UID= (braces removed); empty without.
QString BenutzerImVerbindungstext(const QString& verbindungstext);
