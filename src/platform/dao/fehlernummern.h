#pragma once
// The engine's error numbers, and where they come from. Every backend maps its
// native failures here, in one place, so the program can decide by number.
//
// | number | meaning                                           | from SQLite                           |
// |--------|---------------------------------------------------|---------------------------------------|
// | 3020   | Update without AddNew or Edit                     | (layer)                               |
// | 3021   | no current record                                 | (layer: at EOF)                       |
// | 3022   | duplicate value in a key or unique index          | SQLITE_CONSTRAINT_PRIMARYKEY/_UNIQUE  |
// | 3024   | database file not found                           | SQLITE_CANTOPEN, file missing;        |
// |        |                                                   | SQLITE_READONLY_DBMOVED (the file was |
// |        |                                                   | deleted or moved while open)          |
// | 3027   | database or object is read-only                   | SQLITE_READONLY (plain and other      |
// |        |                                                   | extended codes), view, no row key,    |
// |        |                                                   | snapshot                              |
// | 3031   | not a valid password                              | SQLITE_NOTADB after keying a file     |
// | 3044   | not a valid path                                  | SQLITE_CANTOPEN, folder missing       |
// | 3045   | file already in use                               | SQLITE_BUSY/LOCKED while opening      |
// | 3049   | database damaged                                  | SQLITE_CORRUPT                        |
// | 3051   | cannot open the file (access denied)              | SQLITE_PERM/AUTH, CANTOPEN otherwise, |
// |        |                                                   | SQLITE_READONLY_DIRECTORY (no journal |
// |        |                                                   | in a read-only folder), _CANTINIT,    |
// |        |                                                   | _CANTLOCK, _RECOVERY, _ROLLBACK       |
// | 3078   | input table or query not found                    | (layer: no such table or view)        |
// | 3146   | ODBC call failed                                  | (ODBC backend)                        |
// | 3059   | operation cancelled by the user                   | (ODBC backend: login cancelled)       |
// | 3163   | field too small for the data                      | SQLITE_TOOBIG, text over the column's |
// |        |                                                   | declared length                       |
// | 3164   | field cannot be updated                           | (layer: a generated column)           |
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
//
// ODBC sources (NummerAusSqlState; the driver's message goes along, passwords removed):
//
// | number | SQLSTATE                                          | typical cause                         |
// |--------|---------------------------------------------------|---------------------------------------|
// | 3146   | 08xxx, 28xxx (28P01, 28000), IMxxx (IM002), HYxxx | server unreachable, wrong password,   |
// |        | and every state not listed below                  | unknown DSN or driver, any other      |
// | 3059   | (SQLDriverConnect returned SQL_NO_DATA)           | login prompt cancelled                |
// | 3078   | 42P01, 42S02                                      | table or view does not exist          |
// | 3022   | 23505, 23000                                      | unique or primary key violated        |
// | 3314   | 23502                                             | Null in a NOT NULL column             |
// | 3317   | other 23xxx                                       | check or foreign key violated         |
// | 3163   | 22001                                             | text longer than the column           |
// | 3421   | 22P02, 22018, 22003, 22005, 22007, 22008, 07006   | value the column's type cannot take   |
// | 3260   | 40001, 40P01, 55P03                               | row locked, deadlock, serialization   |
// | 3027   | 25006; (layer: view, no primary key, snapshot,    | read-only transaction or object       |
// |        | database opened read-only)                        |                                       |
// | 3034   | (layer: CommitTrans/Rollback without BeginTrans)  |                                       |
// | 3265   | (layer: no saved queries on ODBC sources)         |                                       |
#include <QString>

namespace dao::nr {
inline constexpr int UpdateOhneEdit = 3020;
inline constexpr int KeinAktuellerDatensatz = 3021;
inline constexpr int DoppelterSchluessel = 3022;
inline constexpr int DateiNichtGefunden = 3024;
inline constexpr int NurLesen = 3027;
inline constexpr int KeineTransaktion = 3034;
inline constexpr int UngueltigesPasswort = 3031;
inline constexpr int UngueltigerPfad = 3044;
inline constexpr int DateiInBenutzung = 3045;
inline constexpr int DatenbankBeschaedigt = 3049;
inline constexpr int ZugriffVerweigert = 3051;
inline constexpr int BenutzerAbbruch = 3059;
inline constexpr int TabelleNichtGefunden = 3078;
inline constexpr int OdbcAufrufFehlgeschlagen = 3146;
inline constexpr int FeldZuKlein = 3163;
inline constexpr int FeldNichtAktualisierbar = 3164;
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
// Engine number for the SQLSTATE of a failed ODBC call (see the table above).
int NummerAusSqlState(const QString& sqlState);
// The engine's German description of a number.
QString Beschreibung(int nummer);
// Why the field `name` cannot be written: the database computes it.
QString BerechnetesFeldText(const QString& name);
// The description of a failed SQLite call: German, after what the library
// reports; its own English text is added only where it names the column or
// constraint, or where nothing else tells what happened.
QString BeschreibungAusSqlite(int erweiterterCode, int nummer, const QString& sqliteText);
} // namespace dao
