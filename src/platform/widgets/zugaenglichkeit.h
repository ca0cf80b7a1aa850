#pragma once
// Screen readers announce the program's dialog windows (frmAccount, frmUpdate,
// frmAbout, ...) as dialogs: a plain top-level QWidget would otherwise reach
// the accessibility bus as an anonymous filler.
void FensterZugaenglichkeitEinrichten();
