#pragma once
// The engine's error numbers, and where they come from. Every backend maps its
// native failures here, in one place, so the program can decide by number.
//
// | number | meaning                                           | from SQLite                           |
// |--------|---------------------------------------------------|---------------------------------------|
// | 3020   | Update without AddNew or Edit                     | (layer)                               |
// | 3021   | no current record                                 | (layer: at EOF)                       |
// | 3022   | duplicate value in a key or unique index          | SQLITE_CONSTRAINT_PRIMARYKEY/_UNIQUE  |
// | 3024   | database file not found                           | SQLITE_CANTOPEN, file missing         |
// | 3027   | database or object is read-only                   | SQLITE_READONLY*, view, no row key,   |
// |        |                                                   | snapshot                              |
// | 3031   | not a valid password                              | SQLITE_NOTADB after keying a file     |
// | 3044   | not a valid path                                  | SQLITE_CANTOPEN, folder missing       |
// | 3045   | file already in use                               | SQLITE_BUSY/LOCKED while opening      |
// | 3049   | database damaged                                  | SQLITE_CORRUPT                        |
// | 3051   | cannot open the file (access denied)              | SQLITE_PERM/AUTH, CANTOPEN otherwise  |
// | 3078   | input table or query not found                    | (layer: no such table or view)        |
// | 3146   | ODBC call failed                                  | (ODBC backend)                        |
// | 3059   | operation cancelled by the user                   | (ODBC backend: login cancelled)       |
// | 3163   | field too small for the data                      | SQLITE_TOOBIG, text over the column's |
// |        |                                                   | declared length                       |
// | 3167   | record is deleted                                 | (layer: edited row no longer there)   |
// | 3260   | record locked by another user                     | SQLITE_BUSY/LOCKED while writing      |
// | 3265   | item not found in this collection                 | (layer: field, query or parameter)    |
// | 3314   | field cannot contain Null                         | SQLITE_CONSTRAINT_NOTNULL             |
// | 3317   | validation rule violated                          | other SQLITE_CONSTRAINT_*             |
// | 3343   | unrecognised database format                      | SQLITE_NOTADB without a password      |
// | 3420   | object invalid or no longer set                   | (layer: database closed)              |
// | 3421   | data type conversion error                        | (layer: text that the column's type   |
// |        |                                                   | cannot take), SQLITE_MISMATCH         |
// | 3000   | any other engine failure                          | everything else, with SQLite's text   |
#include <QString>

namespace dao::nr {
inline constexpr int UpdateOhneEdit = 3020;
inline constexpr int KeinAktuellerDatensatz = 3021;
inline constexpr int DoppelterSchluessel = 3022;
inline constexpr int DateiNichtGefunden = 3024;
inline constexpr int NurLesen = 3027;
inline constexpr int UngueltigesPasswort = 3031;
inline constexpr int UngueltigerPfad = 3044;
inline constexpr int DateiInBenutzung = 3045;
inline constexpr int DatenbankBeschaedigt = 3049;
inline constexpr int ZugriffVerweigert = 3051;
inline constexpr int BenutzerAbbruch = 3059;
inline constexpr int TabelleNichtGefunden = 3078;
inline constexpr int OdbcAufrufFehlgeschlagen = 3146;
inline constexpr int FeldZuKlein = 3163;
inline constexpr int DatensatzGeloescht = 3167;
inline constexpr int Engine3173 = 3173;
inline constexpr int Engine3228 = 3228;
inline constexpr int DatensatzGesperrt = 3260;
inline constexpr int ElementNichtGefunden = 3265;
inline constexpr int FeldNichtNull = 3314;
inline constexpr int GueltigkeitsRegel = 3317;
inline constexpr int UnbekanntesFormat = 3343;
inline constexpr int ObjektUngueltig = 3420;
inline constexpr int Typumwandlung = 3421;
inline constexpr int Allgemein = 3000;
} // namespace dao::nr

namespace dao {
// What the failing SQLite call was doing; some codes mean different things then.
enum class SqliteKontext { Oeffnen, OeffnenMitPasswort, Lesen, Schreiben };
// Engine number for an SQLite result code (primary or extended).
int NummerAusSqlite(int erweiterterCode, SqliteKontext kontext, const QString& pfad = QString());
} // namespace dao
