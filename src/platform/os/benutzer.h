#pragma once
#include <QString>

// Name of the user running the program, or an empty text when it cannot be read.
QString PlattformBenutzername();
// Name of this computer as a 15-character machine name, see benutzer.cpp;
// ok is false when the name cannot be read.
QString PlattformComputername(bool* ok);
