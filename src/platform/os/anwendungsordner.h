#pragma once
#include <QString>

// The folder that holds the program's executable; DB/ and Hilfe/ live below it.
QString Anwendungsordner();
// Points the program at another folder (tests, and tools that build the folder).
void AnwendungsordnerSetzen(const QString& ordner);
