#include "vorlagekopie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

bool scheitern(QString* fehler, const QString& text) {
    if (fehler)
        *fehler = text;
    return false;
}

// Gives the finished temporary file its real name, never replacing a file
// that is there already. A hard link does exactly that; file systems without
// hard links get a rename after a last look.
bool ohneErsetzenUmbenennen(const QString& temp, const QString& ziel, QString* fehler) {
    const QByteArray von = QFile::encodeName(temp);
    const QByteArray nach = QFile::encodeName(ziel);
    if (::link(von.constData(), nach.constData()) == 0 || errno == EEXIST)
        return true; // EEXIST: another start made the copy first; it is as good as ours
    const int linkFehler = errno;
    if (linkFehler == EPERM || linkFehler == EOPNOTSUPP || linkFehler == EMLINK) {
        if (QFileInfo::exists(ziel))
            return true;
        if (std::rename(von.constData(), nach.constData()) == 0)
            return true;
    }
    return scheitern(fehler, QStringLiteral("%1 kann nicht angelegt werden: %2")
                                 .arg(ziel, QString::fromLocal8Bit(std::strerror(linkFehler))));
}

} // namespace

bool VorlageKopieren(const QString& vorlage, const QString& ziel, QString* fehler) {
    if (QFileInfo::exists(ziel))
        return true;
    QFile quelle(vorlage);
    if (!quelle.open(QIODevice::ReadOnly))
        return scheitern(fehler, QStringLiteral("%1: %2").arg(vorlage, quelle.errorString()));
    const QString ordner = QFileInfo(ziel).absolutePath();
    if (!QDir().mkpath(ordner))
        return scheitern(fehler, QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(ordner));

    // A hidden name in the same folder: the link at the end stays on one file system.
    QTemporaryFile temp(ordner + QStringLiteral("/.") + QFileInfo(ziel).fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return scheitern(fehler, QStringLiteral("%1: %2").arg(ordner, temp.errorString()));
    char puffer[64 * 1024];
    for (;;) {
        const qint64 gelesen = quelle.read(puffer, sizeof puffer);
        if (gelesen < 0)
            return scheitern(fehler, QStringLiteral("%1: %2").arg(vorlage, quelle.errorString()));
        if (gelesen == 0)
            break;
        if (temp.write(puffer, gelesen) != gelesen)
            return scheitern(fehler, QStringLiteral("%1: %2").arg(ziel, temp.errorString()));
    }
    // On disk before it gets its name, so a crash leaves no empty database behind.
    if (!temp.flush() || ::fsync(temp.handle()) != 0)
        return scheitern(fehler, QStringLiteral("%1: %2").arg(ziel, temp.errorString()));
    // The temporary file is the user's own (mode 0600); after the link it
    // goes with `temp`, the linked name stays.
    return ohneErsetzenUmbenennen(temp.fileName(), ziel, fehler);
}
