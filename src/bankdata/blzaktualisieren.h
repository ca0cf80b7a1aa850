#pragma once
// The bank code update as the update window and kontoflux-cli both run it:
// the list is downloaded from the address of the settings into the program
// folder, installed into the program database, and the installation is
// recorded in the settings. The download stays asynchronous: the front end
// starts it, waits for its outcome its own way (the window on its event loop,
// the command line in a local loop), reports a failed transfer and hands a
// complete list on to BLZListeAktualisieren, as it does a file the user picked.
#include "bankdata/blzliste.h"
#include "platform/inet/herunterlader.h"

#include <QString>

#include <functional>

class EinstellungsSpeicher;
class Fortschritt;
class Programmdatenbank;

// Starts the download of the list from the settings' address ("UpdateAdresse")
// within their limits into `zieldatei` and returns at once; false, and nothing
// started, while the client runs another transfer.
bool BLZListeHerunterladen(Herunterlader& herunterlader, const EinstellungsSpeicher& einstellungen,
                           const QString& zieldatei, Herunterlader::Fortschritt fortschritt,
                           Herunterlader::Fertig fertig);

// Installs the list at `pfad` (see BLZListeInstallieren) and, only when it is
// in, records the installation (see InstallationVermerken): a downloaded list
// is removed, a file the user picked stays, the date goes to "LastUpdate".
// A refused list, a failed import or a shorter list the user declines leaves
// table, file and settings as they were.
InstallErgebnis BLZListeAktualisieren(const Programmdatenbank& programmdatenbank, EinstellungsSpeicher& einstellungen,
                                      const QString& pfad, bool heruntergeladen, Fortschritt* fortschritt,
                                      const std::function<bool(int neu, int installiert)>& kuerzerErlauben);
