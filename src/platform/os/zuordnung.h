#pragma once
// Associated programs: which program the desktop opens a document with, and
// starting a command line. The lookup follows the freedesktop.org rules
// (mimeapps.list in the configuration and data folders, defaults.list and
// mimeinfo.cache as fall-backs, the .desktop file's Exec key).
#include <QString>

// Full path of the program associated with the document's type, or empty.
QString AssoziiertesProgramm(const QString& dokumentPfad);
// Starts a command line (double quotes group arguments) as a new process
// without waiting for it. False when it could not be started.
bool KommandozeileStarten(const QString& kommandozeile);
