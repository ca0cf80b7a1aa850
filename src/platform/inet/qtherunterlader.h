/*
 * Runs the download client on QtNetwork. Each transfer lives in its own Lauf, and the reply's
 * signals drive datenLesen and antwortFertig. The Netz context outlives single transfers, and
 * laeuft reports whether a Lauf is set.
 */
#pragma once
// The download client on QtNetwork.
#include "herunterlader.h"

#include <memory>

class QtHerunterlader : public Herunterlader {
public:
    QtHerunterlader();
    ~QtHerunterlader() override;
    QtHerunterlader(const QtHerunterlader&) = delete;
    QtHerunterlader& operator=(const QtHerunterlader&) = delete;

    bool herunterladen(const QUrl& adresse, const QString& zieldatei, const Grenzen& grenzen, Fortschritt fortschritt,
                       Fertig fertig) override;
    void abbrechen() override;
    bool laeuft() const override;

private:
    struct Lauf;
    // Takes the Lauf out and releases it before calling fertig, so the callback may start a new
    // transfer at once.
    void beenden(Ergebnis ergebnis);
    void antwortFertig();
    void datenLesen();

    struct Netz;
    std::unique_ptr<Netz> m_netz; // made on the first transfer
    std::unique_ptr<Lauf> m_lauf; // the running transfer
};
