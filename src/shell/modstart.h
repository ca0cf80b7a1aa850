#pragma once
// The start routine: captures user and computer name, opens the program
// database, then creates and shows the main window.
#include <memory>

class frmMDI;
class EinzelInstanz;

// Steps 1 to 5 of the start. Returns the shown main window, or nullptr when
// another instance already runs (the refusal has been shown, nothing written).
// instanz: the single-instance guard; nullptr uses the user's own.
frmMDI* Starten(std::unique_ptr<EinzelInstanz> instanz = nullptr);
