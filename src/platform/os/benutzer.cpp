#include "benutzer.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

QString PlattformBenutzername() {
    std::vector<char> puffer(16384);
    passwd pw{};
    passwd* ergebnis = nullptr;
    if (getpwuid_r(geteuid(), &pw, puffer.data(), puffer.size(), &ergebnis) == 0 && ergebnis && pw.pw_name)
        return QString::fromLocal8Bit(pw.pw_name);
    return qEnvironmentVariable("USER");
}

// The program shows and sends a computer name of at most 15 characters, the
// size of a NetBIOS machine name. Linux host names are often longer and may be
// fully qualified. We take the host's first label (up to the first dot) and,
// when it is longer than 15 characters, its first 15 characters: that is the
// machine name Windows itself derives from such a host name, and it keeps the
// status bar panel and the contact message readable. Only a failing
// gethostname() gives an empty name.
QString PlattformComputername(bool* ok) {
    char puffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(puffer, sizeof(puffer) - 1) != 0) {
        if (ok)
            *ok = false;
        return QString();
    }
    QString name = QString::fromLocal8Bit(puffer);
    const qsizetype punkt = name.indexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    name.truncate(15);
    if (ok)
        *ok = !name.isEmpty();
    return name;
}
