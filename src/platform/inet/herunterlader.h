#pragma once
// The download client the bank code update uses: fetches one address into a
// file, asynchronously, and reports the outcome as an error value on the
// thread that started the transfer. Nothing is thrown.
#include <QString>
#include <QUrl>
#include <functional>

class Herunterlader {
public:
    struct Ergebnis {
        bool ok = false;
        int httpStatus = 0;   // 0 when no response arrived
        QString beschreibung; // German text of what went wrong, empty on success
    };
    using Fortschritt = std::function<void(qint64 empfangen, qint64 gesamt)>; // gesamt -1 = unknown
    using Fertig = std::function<void(const Ergebnis&)>;

    virtual ~Herunterlader() = default;
    // Starts the transfer of `adresse` into `zieldatei` and returns at once.
    // `fertig` is called exactly once, unless the transfer is aborted.
    virtual void herunterladen(const QUrl& adresse, const QString& zieldatei, int zeitlimitSekunden,
                               Fortschritt fortschritt, Fertig fertig) = 0;
    // Aborts a running transfer; `fertig` is not called for it.
    virtual void abbrechen() = 0;
    virtual bool laeuft() const = 0;
};
