#pragma once
#include <QString>

// The folder that holds the program's executable; DB/ and Hilfe/ live below it.
// The start routine hands it to the application context; tests and tools
// build their context on a folder of their own.
QString Anwendungsordner();
