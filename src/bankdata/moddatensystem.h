#pragma once
// The program database: the password-protected file DB/Daten.mdb below the
// application folder, opened once at start-up and closed when the main window
// closes. The bank lookup and the import use its one handle.
#include "platform/dao/dao.h"

#include <memory>

// The open program database, or nullptr.
extern std::unique_ptr<dao::Database> dbDaten;
// True after a successful open; false before, after a failed open and after closing.
extern bool DatenbankOffen;

void DatenbankOeffnen();
void DatenbankSchliessen();

// Path of the program database: <application folder>/DB/Daten.mdb.
QString ProgrammDatenbankPfad();
// The password the program database is opened with: the setting
// "DatenbankPasswort" if the user set one, else the built-in default.
QString DatenbankPasswort();

// Creates a new program database at `pfad` (an existing file is replaced):
// the table BLZ and the saved queries, no bank rows.
void ProgrammDatenbankAnlegen(const QString& pfad, const QString& passwort);

// The columns of table BLZ in order; the bank code list's fields go into them by position.
const QStringList& BlzSpalten();
