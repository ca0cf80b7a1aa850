#pragma once
#include <QString>

// The start routine captures both names once and keeps them in the
// application context for the whole run.
// The logged-on user's name, or an empty text when it cannot be read.
QString UserErmitteln();
// The computer's name (at most 15 characters), or an empty text when it cannot be read.
QString ComputerErmitteln();
