/*
 * Hands a valid URL to the desktop's opener; an invalid one returns false without asking.
 */
#include "shelloeffnen.h"

#include <QDesktopServices>

bool DesktopShellOeffner::oeffnen(const QUrl& adresse) {
    return adresse.isValid() && QDesktopServices::openUrl(adresse);
}
