#pragma once
// Units at the edge of the program: positions and sizes are twips
// (1/1440 inch) in the windows' logic and the settings store, pixels on the
// screen; colours are numbers blue*65536 + green*256 + red, where a number with
// the top bit set names a system colour (0x80000005 = window background).
#include <QColor>
#include <QRect>
#include <QtGlobal>

// Logical dots per inch of the primary screen (96 when there is no screen).
double BildschirmDpi();
// Twips (1440 an inch, 15 a pixel at 96 dpi) in whole pixels at the screen's
// logical dpi, rounded to the nearest; every conversion of twips goes here.
int TwipsZuPixel(double twips);
int PixelZuTwips(int pixel);
// A rectangle given in twips, in pixels.
inline QRect TwipsRechteck(int links, int oben, int breite, int hoehe) {
    return QRect(TwipsZuPixel(links), TwipsZuPixel(oben), TwipsZuPixel(breite), TwipsZuPixel(hoehe));
}

QColor FarbeAusZahl(quint32 zahl);
quint32 ZahlAusFarbe(const QColor& farbe);
inline constexpr quint32 RGB(int r, int g, int b) {
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}
