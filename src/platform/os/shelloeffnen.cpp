/*
 * Routes every open request through one replaceable opener pointer that starts at the desktop's.
 * The text is trimmed and parsed as user input, and an invalid address never reaches the opener.
 */
#include "shelloeffnen.h"

#include <QDesktopServices>

namespace {
class DesktopOeffner : public ShellOeffner {
public:
    bool oeffnen(const QUrl& adresse) override { return QDesktopServices::openUrl(adresse); }
};
DesktopOeffner g_desktop;
ShellOeffner* g_oeffner = &g_desktop;
} // namespace

bool ShellOeffnen(const QString& adresse) {
    const QUrl url = QUrl::fromUserInput(adresse.trimmed());
    if (!url.isValid())
        return false;
    return g_oeffner->oeffnen(url);
}

ShellOeffner* AktuellerShellOeffner() {
    return g_oeffner;
}

void ShellOeffnerSetzen(ShellOeffner* oeffner) {
    g_oeffner = oeffner ? oeffner : &g_desktop;
}
