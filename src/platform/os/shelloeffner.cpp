/*
 * Trims the text and lets Qt read it as URL, host or path.
 */
#include "shelloeffner.h"

QUrl ShellAdresse(const QString& adresse) {
    return QUrl::fromUserInput(adresse.trimmed());
}
