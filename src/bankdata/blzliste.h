#pragma once
// What stands around the import when a bank code list is installed: a look at
// the file before the table is touched, the import itself, and the figures the
// update window shows of the installed list.
#include "platform/inet/herunterlader.h"

#include <QString>
#include <QUrl>

#include <functional>

class EinstellungsSpeicher;
class Fortschritt;
class Programmdatenbank;

// What the user reads after an installation: success, and the first line of a failure.
inline const QString BLZErfolgMeldung = QStringLiteral("Bankleitzahlen erfolgreich installiert!");
inline const QString BLZFehlerMeldung = QStringLiteral("Bankleitzahlen konnten nicht installiert werden!");

// What a look at a list file found, before anything is installed.
struct ListenBefund {
    QString grund; // German reason the file is no whole, valid list; empty when it is
    int banken = 0;  // different bank codes in it
    int saetze = 0;  // its records
    bool ok() const { return grund.isEmpty(); }
};

// Reads the file at `pfad` to its last byte without importing it. It passes
// when it is a bank code list in one of the formats the import reads, whole
// and valid: its last line ends with a line break, it holds at least one
// record and every record looks like a bank's (see BLZSatzPruefen). The
// first line that does not is named with its number.
ListenBefund BLZListePruefen(const QString& pfad);

struct InstallErgebnis {
    bool ok = false;
    bool verzichtet = false; // the user chose not to install a shorter list: nothing to report
    QString grund;           // German reason of a failure; empty on success
};

// The first sentence of the question before a list with markedly fewer banks
// than the installed one replaces it.
QString KuerzereListeText(int neu, int installiert);
// Whether a list of `neu` banks is markedly shorter than the `installiert` ones (under 90 %).
bool ListeMerklichKuerzer(int neu, int installiert);

// Checks the list and, when it passes, replaces the table BLZ with it. On any
// failure the table is exactly as it was. A list markedly shorter than the
// installed one is installed only when `kuerzerErlauben` says so (without it,
// never); when it says no, the result is `verzichtet`.
InstallErgebnis BLZListeInstallieren(const Programmdatenbank& programmdatenbank, const QString& pfad,
                                     Fortschritt* fortschritt,
                                     const std::function<bool(int neu, int installiert)>& kuerzerErlauben = {});

// After a successful install: a downloaded list is removed (a file the user
// picked is the user's and stays) and the date goes to "LastUpdate" (dd.mm.yyyy).
void InstallationVermerken(EinstellungsSpeicher& einstellungen, const QString& pfad, bool heruntergeladen);

// The list's download address: the setting "UpdateAdresse", or its default when it is blank.
QUrl BLZUpdateAdresse(const EinstellungsSpeicher& einstellungen);
// The limits of the list's download: the settings "UpdateZeitlimit" (silence),
// "UpdateGesamtzeitlimit" (seconds in all) and "UpdateHoechstgroesse" (MB).
Herunterlader::Grenzen BLZDownloadGrenzen(const EinstellungsSpeicher& einstellungen);

// Number of different bank codes in the table BLZ; -1 when the program database is not open or unreadable.
int BankleitzahlenAnzahl(const Programmdatenbank& programmdatenbank);
