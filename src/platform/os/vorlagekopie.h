#pragma once
#include <QString>

// Creates `ziel` as a copy of `vorlage` unless `ziel` already exists. The copy
// is written under a temporary name in the target's folder and then linked to
// its real name in one step, so nobody ever sees a half-written file, and two
// programs starting at once cannot replace each other's copy. The copy is
// writable by the user whatever the rights of the template. True when `ziel`
// exists afterwards; otherwise `fehler` (if given) says why.
bool VorlageKopieren(const QString& vorlage, const QString& ziel, QString* fehler = nullptr);
