#pragma once
// Detects an instance of the program that is already running for the same
// user: a lock file in the user's runtime folder, held while the program runs.
// A lock left behind by a crashed instance is recognised as stale and taken over.
#include <QString>
#include <memory>

class QLockFile;

class EinzelInstanz {
public:
    // ordner empty: the user's runtime folder (XDG_RUNTIME_DIR).
    explicit EinzelInstanz(QString name = QStringLiteral("kontoflux"), QString ordner = QString());
    ~EinzelInstanz();
    // True when this process now holds the lock, false when another instance does.
    bool sichern();
    bool gesichert() const;
    QString sperrdatei() const { return m_pfad; }

private:
    QString m_pfad;
    std::unique_ptr<QLockFile> m_lock;
};
