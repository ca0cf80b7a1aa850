#pragma once
// Fixed values of the program: names, titles and file locations.
#include <QString>

namespace konst {
// Carriage return and line feed: between the lines of a message.
inline const QString CRLF = QStringLiteral("\r\n");
// Title of nearly every message box.
inline const QString MeldungsTitel = QStringLiteral("Tarvo Software Entwicklung");
// Application name under which the settings store files every setting.
inline const QString ProgrammTitel = QStringLiteral("Tarvo_SEPA_Kontoflux");
// The program's name towards the desktop: its menu entry, icon and AppStream
// data are filed under it (the install rules read it from here).
inline const QString AnwendungsId = QStringLiteral("de.tarvo_software.Kontoflux");
// Caption of the main window.
inline const QString FensterTitel = QStringLiteral("Tarvo SEPA-Kontoflux");

// Program database below the application folder.
inline const QString DatenbankOrdner = QStringLiteral("DB");
inline const QString DatenbankDatei = QStringLiteral("Daten.mdb");

// User manual below the application folder.
inline const QString HilfeOrdner = QStringLiteral("Hilfe");
inline const QString HandbuchDatei = QStringLiteral("Benutzerhandbuch.pdf");

// The downloaded bank code list, in the data folder while an update runs.
inline const QString ListenDatei = QStringLiteral("BLZ.csv");
} // namespace konst
