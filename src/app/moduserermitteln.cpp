/*
 * Reads user and computer names from the platform; an unreadable computer name becomes empty.
 */
#include "moduserermitteln.h"

#include "platform/os/benutzer.h"

QString UserErmitteln() {
    return PlattformBenutzername();
}

QString ComputerErmitteln() {
    bool ok = false;
    const QString name = PlattformComputername(&ok);
    return ok ? name : QString();
}
