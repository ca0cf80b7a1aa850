/*
 * Runs the bank code update's two steps for any front end. The download takes its address and
 * limits from the settings. The installation changes the settings only after the list is in, so a
 * refused, failed or declined list leaves the file and "LastUpdate" as they were.
 */
#include "blzaktualisieren.h"

#include <utility>

bool BLZListeHerunterladen(Herunterlader& herunterlader, const EinstellungsSpeicher& einstellungen,
                           const QString& zieldatei, Herunterlader::Fortschritt fortschritt,
                           Herunterlader::Fertig fertig) {
    return herunterlader.herunterladen(BLZUpdateAdresse(einstellungen), zieldatei, BLZDownloadGrenzen(einstellungen),
                                       std::move(fortschritt), std::move(fertig));
}

InstallErgebnis BLZListeAktualisieren(const Programmdatenbank& programmdatenbank, EinstellungsSpeicher& einstellungen,
                                      const QString& pfad, bool heruntergeladen, Fortschritt* fortschritt,
                                      const std::function<bool(int neu, int installiert)>& kuerzerErlauben) {
    const InstallErgebnis e = BLZListeInstallieren(programmdatenbank, pfad, fortschritt, kuerzerErlauben);
    // Recording removes a downloaded file, so it runs only on success; after a failure the list
    // stays where it is for a look at it.
    if (e.ok)
        InstallationVermerken(einstellungen, pfad, heruntergeladen);
    return e;
}
