#include "einzelinstanz.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

EinzelInstanz::EinzelInstanz(QString name, QString ordner) {
    if (ordner.isEmpty())
        ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty())
        ordner = QDir::tempPath();
    QDir().mkpath(ordner);
    m_pfad = QDir(ordner).filePath(name + QStringLiteral(".lock"));
}

EinzelInstanz::~EinzelInstanz() = default;

bool EinzelInstanz::sichern() {
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(m_pfad);
    // A running program never lets its lock go stale; only a dead process's lock may be taken over.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

bool EinzelInstanz::gesichert() const {
    return m_lock && m_lock->isLocked();
}
