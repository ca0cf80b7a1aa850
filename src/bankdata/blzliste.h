#pragma once
// What stands around the import when a bank code list is installed: a look at
// the file before the table is touched, the import itself, and the figures the
// update window shows of the installed list.
#include <QString>
#include <QUrl>

class EinstellungsSpeicher;
class Fortschritt;
class Programmdatenbank;

// What the user reads after an installation: success, and the first line of a failure.
inline const QString BLZErfolgMeldung = QStringLiteral("Bankleitzahlen erfolgreich installiert!");
inline const QString BLZFehlerMeldung = QStringLiteral("Bankleitzahlen konnten nicht installiert werden!");

// Looks at the file at `pfad` without importing it. Empty when it is a bank
// code list in one of the formats the import reads and holds at least one row
// with a bank code of eight digits; otherwise the German reason it is not
// (unreadable, empty, a web page, no bank code in it).
QString BLZListePruefen(const QString& pfad);

struct InstallErgebnis {
    bool ok = false;
    QString grund; // German reason of a failure; empty on success
};

// Checks the list and, when it passes, replaces the table BLZ with it. On any
// failure the table is exactly as it was.
// After a successful install: a downloaded list is removed (a file the user
// picked is the user's and stays) and the date goes to "LastUpdate" (dd.mm.yyyy).
void InstallationVermerken(EinstellungsSpeicher& einstellungen, const QString& pfad, bool heruntergeladen);

InstallErgebnis BLZListeInstallieren(const Programmdatenbank& programmdatenbank, const QString& pfad,
                                     Fortschritt* fortschritt);

// The list's download address: the setting "UpdateAdresse", or its default when it is blank.
QUrl BLZUpdateAdresse(const EinstellungsSpeicher& einstellungen);

// Number of different bank codes in the table BLZ; -1 when the program database is not open or unreadable.
int BankleitzahlenAnzahl(const Programmdatenbank& programmdatenbank);
