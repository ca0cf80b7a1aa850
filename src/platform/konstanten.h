#pragma once
// Fixed values of the program: names, titles and file locations.
#include <QString>

namespace konst {
// Title of nearly every message box.
inline const QString MeldungsTitel = QStringLiteral("Tarvo Software Entwicklung");
// Application name under which the settings store files every setting.
inline const QString ProgrammTitel = QStringLiteral("Tarvo_SEPA_Kontoflux");
// Caption of the main window.
inline const QString FensterTitel = QStringLiteral("Tarvo SEPA-Kontoflux");
inline const QString EinstellungenAbschnitt = QStringLiteral("Settings");

// Program database below the application folder.
inline const QString DatenbankOrdner = QStringLiteral("DB");
inline const QString DatenbankDatei = QStringLiteral("Daten.mdb");
// Setting that may hold another password for the program database. Its default
// is the password the shipped database is built with. Never log or show it.
inline const QString DatenbankPasswortSchluessel = QStringLiteral("DatenbankPasswort");

// User manual below the application folder.
inline const QString HilfeOrdner = QStringLiteral("Hilfe");
inline const QString HandbuchDatei = QStringLiteral("Benutzerhandbuch.pdf");
} // namespace konst

// The built-in default password of the program database (defined once, in
// moddatensystem.cpp, so it is not spread over the sources).
const QString& StandardDatenbankPasswort();
