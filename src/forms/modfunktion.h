#pragma once
// Routines every dialog window shares: placing it over the middle of the main
// window, the common look and hints of its buttons and text boxes, and the
// check for empty required fields.
#include "platform/widgets/einheiten.h"

#include <QList>
#include <QPointF>

class MessageBoxService;
class QString;
class QWidget;

namespace formular {
// Background of a field found empty, and the normal one (window background).
inline constexpr quint32 MarkierFarbe = RGB(255, 255, 132);
inline constexpr quint32 NormalFarbe = 0x80000005u;
// A placed dialog sits this far left of and above the exact middle (twips).
inline constexpr float VersatzLinks = 200.0f;
inline constexpr float VersatzOben = 300.0f;
// The common look of buttons and text boxes.
inline constexpr int KnopfStil = 5;
inline constexpr quint32 RandFarbe = 0;
inline constexpr quint32 RandFarbeFokus = 255;
inline constexpr quint32 VerlaufVon = 16514300; // RGB(252, 252, 251)
inline constexpr quint32 VerlaufBis = 15462640; // RGB(240, 240, 235)
} // namespace formular

// The frame every dialog window starts with: its object name, a title bar
// with the close box only (no minimise or maximise), its title, and its fixed
// size of `breite` x `hoehe` twips.
void DialogRahmenSetzen(QWidget* fenster, const QString& name, const QString& titel, int breite, int hoehe);

// Left and top (twips) of a dialog with the inner size w x h over a main
// window with the inner size W x H; single precision, nothing clamped.
QPointF FormularPosition(float w, float h, float W, float H);

// Places a freshly loaded dialog window over the middle of the main window's
// client area `klientbereich` (over the screen when there is none) and runs
// EingabeHinweiseSetzen on it.
void FormularEinrichten(QWidget* fenster, const QWidget* klientbereich = nullptr);

// Gives every command button and text box of the window the common look and
// a balloon hint titled "Hinweis"; text boxes with a selection button get a
// hint for the button that matches their Format.
void EingabeHinweiseSetzen(QWidget* fenster);

// Checks the controls for empty values: marks the empty ones yellow (and
// clears the mark of the filled ones), says how many are empty and puts the
// focus on the first of them. True when at least one is empty.
bool PflichtfelderPruefen(MessageBoxService& meldungen, const QList<QWidget*>& steuerelemente);
