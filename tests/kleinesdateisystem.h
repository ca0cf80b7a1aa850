#pragma once
// Real disk faults for tests: a small tmpfs of its own that a test fills to
// the last byte, and a device that takes no byte (like /dev/full). Mounting
// and making device nodes need root; without it the test skips and says why.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class KleinesDateisystem {
public:
    // Mounts a tmpfs of `kilobyte` KiB on the folder `ordner` (made if missing).
    KleinesDateisystem(const QString& ordner, int kilobyte) : m_ordner(ordner) {
        QDir().mkpath(ordner);
        const QByteArray optionen = "size=" + QByteArray::number(kilobyte) + "k,mode=0777";
        if (::mount("tmpfs", QFile::encodeName(ordner).constData(), "tmpfs", 0, optionen.constData()) == 0)
            m_eingehaengt = true;
        else
            m_grund = QStringLiteral("Hier lässt sich kein tmpfs einhängen (%1%2)")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)),
                               geteuid() == 0 ? QString() : QStringLiteral(", nicht root"));
    }
    ~KleinesDateisystem() {
        if (m_eingehaengt)
            ::umount2(QFile::encodeName(m_ordner).constData(), MNT_DETACH);
    }
    KleinesDateisystem(const KleinesDateisystem&) = delete;
    KleinesDateisystem& operator=(const KleinesDateisystem&) = delete;

    bool bereit() const { return m_eingehaengt; }
    QString grund() const { return m_grund; }
    QString pfad(const QString& name) const { return m_ordner + QLatin1Char('/') + name; }

    // Fills what is free with a file of its own, then frees `frei` bytes of it
    // again (tmpfs counts whole pages). True when the disk was full.
    bool fuellen(qint64 frei = 0) {
        const QString fueller = pfad(QStringLiteral(".fueller"));
        const int fd = ::open(QFile::encodeName(fueller).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool voll = false;
        qint64 geschrieben = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0) {
                voll = errno == ENOSPC;
                break;
            }
            geschrieben += n;
        }
        if (frei > 0 && ::ftruncate(fd, qMax<qint64>(0, geschrieben - frei)) != 0)
            voll = false;
        ::close(fd);
        return voll;
    }
    // Frees the disk again.
    void leeren() { QFile::remove(pfad(QStringLiteral(".fueller"))); }

private:
    QString m_ordner;
    bool m_eingehaengt = false;
    QString m_grund;
};

// A character device that fails every write with "no space left": a node of
// its own for /dev/full (1, 7) in `ordner` where the test may make one, so a
// fault in the code under test can never replace the system's /dev/full;
// otherwise /dev/full itself (which a user without root cannot replace).
inline QString VollesGeraet(const QString& ordner) {
    const QString knoten = ordner + QStringLiteral("/voll");
    if (::mknod(QFile::encodeName(knoten).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0 || errno == EEXIST)
        return knoten;
    return QStringLiteral("/dev/full");
}

// Whether `pfad` is a character device.
inline bool IstGeraet(const QString& pfad) {
    struct stat st {};
    return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}
