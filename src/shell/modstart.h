#pragma once
// The start routine: captures user and computer name, builds the application
// context, opens the program database, then creates and shows the main window.
#include <memory>

class AnwendungsKontext;
class frmMDI;
class EinzelInstanz;

// Names the application and loads Qt's German texts. Sets no display name:
// the desktop would add it to every window title ("Info über — ...").
void AnwendungEinrichten();

// Opens the program database of the context (telling the user when it
// cannot) and shows the main window. Returns it, or nullptr when another
// instance already runs (the refusal has been shown, nothing written).
// instanz: the single-instance guard; nullptr uses the user's own.
frmMDI* Starten(AnwendungsKontext& kontext, std::unique_ptr<EinzelInstanz> instanz = nullptr);
