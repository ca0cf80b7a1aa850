/*
 * Converts between twips and pixels at the primary screen's logical dpi, and between colour
 * numbers and QColor, where a number with the top bit set picks a colour from the application
 * palette.
 */
#include "einheiten.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

// Falls back to 96 when there is no application object, no primary screen, or a dpi of 0 or below.
double BildschirmDpi() {
    if (QGuiApplication::instance()) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const double dpi = s->logicalDotsPerInch();
            if (dpi > 0)
                return dpi;
        }
    }
    return 96.0;
}

// Example: 1440 twips at 96 dpi give 96 px, and at 144 dpi 144 px; 100 twips at 96 dpi give 6.67,
// rounded to 7.
int TwipsZuPixel(double twips) {
    return int(std::lround(twips * BildschirmDpi() / 1440.0));
}

// The inverse: 96 px at 96 dpi give 1440 twips.
int PixelZuTwips(int pixel) {
    return int(std::lround(double(pixel) * 1440.0 / BildschirmDpi()));
}

QColor FarbeAusZahl(quint32 zahl) {
    if (zahl & 0x80000000u) {
        // System colours by their index.
        const QPalette p = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
        switch (zahl & 0xFFu) {
        case 5: return p.color(QPalette::Base);           // window background
        case 8: return p.color(QPalette::Text);           // window text
        case 13: return p.color(QPalette::Highlight);     // selection
        case 14: return p.color(QPalette::HighlightedText);
        case 15: return p.color(QPalette::Button);        // button face
        case 18: return p.color(QPalette::ButtonText);    // button text
        default: return p.color(QPalette::Window);
        }
    }
    // The low byte is red, so 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(zahl & 0xFF), int((zahl >> 8) & 0xFF), int((zahl >> 16) & 0xFF));
}

// Alpha is dropped, and a system colour comes back as its plain RGB number, never with the top bit
// set.
quint32 ZahlAusFarbe(const QColor& farbe) {
    return RGB(farbe.red(), farbe.green(), farbe.blue());
}
