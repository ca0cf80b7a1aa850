#pragma once
// The download client the bank code update uses: fetches one address into a
// file, asynchronously, and reports the outcome as an error value on the
// thread that started the transfer. Nothing is thrown.
//
// The body is streamed into a temporary file beside the target as it
// arrives. Only a transfer that completed in full with a successful HTTP
// status replaces the target; on every other way out (a failure, a time-out,
// an abort) the temporary file is removed and an older target stays as it was.
#include <QString>
#include <QUrl>
#include <functional>

class Herunterlader {
public:
    struct Ergebnis {
        enum Art {
            Erfolg,
            Adresse,        // not an http or https address
            Verbindung,     // no connection: host unknown, refused, network down, TLS failed
            Zeitlimit,      // nothing received for the time allowed, or the whole transfer took too long
            HttpStatus,     // the server answered with a status outside 200..299
            Unvollstaendig, // the body ended before its announced length, or its compression ended early
            Datei,          // the target could not be written
            ZuGross,        // the body grew past the size allowed
        };
        Art art = Verbindung;
        int httpStatus = 0;   // 0 when no response arrived
        qint64 bytes = 0;     // bytes of the body received
        QString beschreibung; // German text of what went wrong, empty on success
        bool ok() const { return art == Erfolg; }
    };
    // What a transfer may take. Each limit ends the transfer when it is reached.
    struct Grenzen {
        int stilleSekunden = 30;                  // nothing received for this long
        int gesamtSekunden = 300;                 // the whole transfer, from the request on
        qint64 hoechstBytes = 50LL * 1024 * 1024; // the body as saved, after decompression
    };
    using Fortschritt = std::function<void(qint64 empfangen, qint64 gesamt)>; // gesamt -1 = unknown
    using Fertig = std::function<void(const Ergebnis&)>;

    virtual ~Herunterlader() = default;
    // Starts the transfer of `adresse` into `zieldatei` and returns at once;
    // false (and nothing started) while another transfer runs. `fertig` is
    // called exactly once, later, from the event loop, unless the transfer is
    // aborted. The transfer gives up at the first of its `grenzen` it reaches.
    virtual bool herunterladen(const QUrl& adresse, const QString& zieldatei, const Grenzen& grenzen,
                               Fortschritt fortschritt, Fertig fertig) = 0;
    // Aborts a running transfer at once, closes its connection and removes
    // what it wrote; `fertig` is not called for it.
    virtual void abbrechen() = 0;
    virtual bool laeuft() const = 0;
};
