#pragma once
#include <QString>

// Names captured at start-up; they stay as captured for the whole run.
extern QString strAnwender;
extern QString strComputer;

// The logged-on user's name, or an empty text when it cannot be read.
QString UserErmitteln();
// The computer's name (at most 15 characters), or an empty text when it cannot be read.
QString ComputerErmitteln();
