// kontoflux-bilder: draws the program's pictures and icons and writes them as
// PNG files into resources/. Run it by hand after changing a drawing here and
// commit the files it writes; the build only compiles them into the program.
//
//   kontoflux-bilder [ZIELORDNER]      (default: the source tree's resources/)
//
// Everything is drawn with QPainter from DejaVu fonts and simple shapes, so
// the pictures carry no third-party artwork.
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// The house colours: a deep blue-grey ground with the two arrow colours of
// the emblem, green for the old account data and blue for the IBAN.
const QColor Nacht(16, 25, 40);
const QColor Tinte(28, 43, 66);
const QColor Stahl(44, 66, 96);
const QColor Gruen(92, 194, 122);
const QColor Blau(64, 148, 222);
const QColor Hell(238, 243, 248);
const QColor Gedaempft(150, 167, 188);

const QString Schrift = QStringLiteral("DejaVu Sans");

QFont schrift(qreal pixel, int gewicht = QFont::Normal, const QString& familie = Schrift) {
    QFont f(familie);
    f.setPixelSize(int(std::lround(pixel)));
    f.setWeight(QFont::Weight(gewicht));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The largest font up to `pixel` in which `text` fits `breite`.
QFont passend(const QString& text, qreal pixel, qreal breite, int gewicht = QFont::Normal) {
    QFont f = schrift(pixel, gewicht);
    while (f.pixelSize() > 6 && QFontMetricsF(f).horizontalAdvance(text) > breite)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

QImage leer(int w, int h) {
    QImage bild(w, h, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    return bild;
}

void glatt(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A point on a circle; angles in degrees counter-clockwise from three o'clock,
// as QPainter's arcs count them.
QPointF aufKreis(QPointF mitte, qreal r, qreal grad) {
    const qreal b = qDegreesToRadians(grad);
    return mitte + QPointF(r * std::cos(b), -r * std::sin(b));
}

// One arrow of the emblem: an arc running clockwise from `von` to `bis`
// degrees, ending in a filled arrowhead.
void bogenPfeil(QPainter& p, QPointF mitte, qreal r, qreal von, qreal bis, qreal strich, const QColor& farbe) {
    const qreal kopf = strich * 2.1; // length of the head
    const qreal kopfGrad = qRadiansToDegrees(kopf / r);
    QRectF kreis(mitte.x() - r, mitte.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(farbe, strich, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Clockwise from `von` to the start of the head.
    const qreal ende = bis + kopfGrad * 0.6;
    p.drawArc(kreis, int(ende * 16), int((von - ende) * 16));
    // Head: tip a little past `bis`, base across the ring.
    const QPointF spitze = aufKreis(mitte, r, bis - kopfGrad * 0.55);
    const QPointF aussen = aufKreis(mitte, r + strich * 1.15, bis + kopfGrad * 0.7);
    const QPointF innen = aufKreis(mitte, r - strich * 1.15, bis + kopfGrad * 0.7);
    QPainterPath pfeil;
    pfeil.moveTo(spitze);
    pfeil.lineTo(aussen);
    pfeil.lineTo(innen);
    pfeil.closeSubpath();
    p.setPen(QPen(farbe, strich * 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(farbe);
    p.drawPath(pfeil);
}

// The emblem of the program: two arrows chasing each other round a circle,
// the old account data turning into the new. `mitteText` goes in the middle.
void emblem(QPainter& p, QPointF mitte, qreal r, qreal strich, const QColor& oben, const QColor& unten,
            const QString& mitteText = QString(), const QColor& textFarbe = Hell) {
    p.save();
    bogenPfeil(p, mitte, r, 165, 28, strich, oben);
    bogenPfeil(p, mitte, r, 345, 208, strich, unten);
    if (!mitteText.isEmpty()) {
        p.setPen(textFarbe);
        p.setFont(schrift(r * 0.62, QFont::Bold));
        p.drawText(QRectF(mitte.x() - r, mitte.y() - r, 2 * r, 2 * r), Qt::AlignCenter, mitteText);
    }
    p.restore();
}

// A rounded card with a vertical gradient and a fine rim.
void karte(QPainter& p, const QRectF& r, qreal radius, const QColor& oben, const QColor& unten, const QColor& rand) {
    QPainterPath pfad;
    pfad.addRoundedRect(r, radius, radius);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, oben);
    g.setColorAt(1, unten);
    p.fillPath(pfad, g);
    if (rand.isValid()) {
        p.setPen(QPen(rand, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(pfad);
    }
}

// A thin line that runs from the emblem's green into its blue.
void akzentLinie(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, Gruen);
    g.setColorAt(1, Blau);
    p.fillRect(r, g);
}

// ---- The maker's logo, 270 x 150 -------------------------------------------

QImage logo() {
    QImage bild = leer(270, 150);
    QPainter p(&bild);
    glatt(p);
    karte(p, QRectF(0.5, 0.5, 269, 149), 12, Stahl, Nacht, QColor(96, 124, 160));
    // A soft light behind the emblem.
    QRadialGradient licht(QPointF(62, 75), 70);
    licht.setColorAt(0, QColor(90, 150, 210, 70));
    licht.setColorAt(1, QColor(90, 150, 210, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(licht);
    p.drawEllipse(QPointF(62, 75), 70, 70);
    emblem(p, QPointF(62, 75), 36, 8.5, Gruen, Blau, QStringLiteral("DE"));

    const qreal x = 118, breite = 140;
    p.setPen(Hell);
    p.setFont(passend(QStringLiteral("Tarvo"), 44, breite, QFont::Bold));
    p.drawText(QRectF(x, 22, breite, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarvo"));
    p.setPen(Gedaempft);
    p.setFont(passend(QStringLiteral("Software Entwicklung"), 13, breite));
    p.drawText(QRectF(x + 1, 70, breite, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Software Entwicklung"));
    akzentLinie(p, QRectF(x + 1, 96, breite - 6, 2));
    p.setPen(Gruen);
    p.setFont(passend(QStringLiteral("SEPA-Kontoflux"), 16, breite, QFont::Bold));
    p.drawText(QRectF(x + 1, 104, breite, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEPA-Kontoflux"));
    return bild;
}

// ---- The about picture, 500 x 277 -------------------------------------------

QImage info(const QString& version) {
    QImage bild(500, 277, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&bild);
    glatt(p);
    QLinearGradient grund(0, 0, 0, 277);
    grund.setColorAt(0, Tinte);
    grund.setColorAt(1, Nacht);
    p.fillRect(bild.rect(), grund);
    QRadialGradient licht(QPointF(70, 70), 170);
    licht.setColorAt(0, QColor(80, 140, 205, 60));
    licht.setColorAt(1, QColor(80, 140, 205, 0));
    p.fillRect(bild.rect(), licht);

    // Program name with the emblem.
    emblem(p, QPointF(62, 66), 34, 8, Gruen, Blau, QStringLiteral("DE"));
    p.setPen(Hell);
    p.setFont(schrift(31, QFont::Bold));
    p.drawText(QRectF(116, 30, 370, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEPA-Kontoflux"));
    p.setPen(Gedaempft);
    p.setFont(schrift(13));
    p.drawText(QRectF(118, 70, 370, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("IBAN und BIC für Ihre Bestandsdaten"));
    p.setPen(Gruen);
    p.setFont(schrift(12, QFont::Bold));
    p.drawText(QRectF(118, 90, 370, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Version ") + version);
    akzentLinie(p, QRectF(24, 124, 452, 2));

    // The maker's name. Web site and contact address are the window's own
    // labels below it, since they come from the settings.
    p.setPen(Hell);
    p.setFont(schrift(14, QFont::Bold));
    p.drawText(QRectF(26, 138, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tarvo Software Entwicklung"));

    // Bottom line; the right part stays free for the window's link text.
    p.setPen(QColor(110, 126, 148));
    p.setFont(schrift(10));
    p.drawText(QRectF(26, 252, 280, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("© Tarvo Software Entwicklung. Alle Rechte vorbehalten."));
    return bild;
}

// ---- The conversion window's banner, 380 x 85 --------------------------------

QImage banner() {
    QImage bild(380, 85, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&bild);
    glatt(p);
    QLinearGradient grund(0, 0, 380, 0);
    grund.setColorAt(0, QColor(250, 252, 255));
    grund.setColorAt(1, QColor(226, 236, 247));
    p.fillRect(bild.rect(), grund);
    // A large faint emblem at the right edge as a watermark.
    p.setOpacity(0.10);
    emblem(p, QPointF(352, 44), 46, 11, Stahl, Stahl);
    p.setOpacity(1);
    emblem(p, QPointF(42, 42), 24, 6, Gruen, Blau);
    p.setPen(Tinte);
    p.setFont(schrift(19, QFont::Bold));
    p.drawText(QRectF(78, 10, 296, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Accounts Konvertieren"));
    p.setPen(QColor(84, 98, 118));
    p.setFont(schrift(11.5));
    p.drawText(QRectF(79, 36, 296, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Bankleitzahl + Kontonummer  →  IBAN + BIC"));
    p.setPen(QColor(46, 139, 87));
    p.setFont(schrift(11.5, QFont::Bold, QStringLiteral("DejaVu Sans Mono")));
    p.drawText(QRectF(79, 56, 296, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("DE89 3704 0044 0532 0130 00"));
    akzentLinie(p, QRectF(0, 82, 380, 3));
    return bild;
}

// ---- The update window's background, 542 x 300 -------------------------------

// A cloud outline for the update picture.
QPainterPath wolke(const QRectF& r) {
    QPainterPath pfad;
    pfad.setFillRule(Qt::WindingFill);
    const qreal w = r.width(), h = r.height();
    pfad.addEllipse(QRectF(r.left(), r.top() + h * 0.38, w * 0.42, h * 0.62));
    pfad.addEllipse(QRectF(r.left() + w * 0.22, r.top(), w * 0.5, h * 0.8));
    pfad.addEllipse(QRectF(r.left() + w * 0.55, r.top() + h * 0.28, w * 0.45, h * 0.72));
    pfad.addRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.6, w * 0.62, h * 0.4));
    return pfad.simplified();
}

// A database drum for the update picture.
void datenbank(QPainter& p, const QRectF& r, const QColor& rand, const QColor& fuellung) {
    const qreal deckel = r.height() * 0.22;
    QPainterPath koerper;
    koerper.moveTo(r.left(), r.top() + deckel / 2);
    koerper.lineTo(r.left(), r.bottom() - deckel / 2);
    koerper.arcTo(QRectF(r.left(), r.bottom() - deckel, r.width(), deckel), 180, 180);
    koerper.lineTo(r.right(), r.top() + deckel / 2);
    koerper.arcTo(QRectF(r.left(), r.top(), r.width(), deckel), 0, -180);
    p.setPen(QPen(rand, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fuellung);
    p.drawPath(koerper);
    p.setBrush(fuellung.lighter(108));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), deckel));
    p.setBrush(Qt::NoBrush);
    for (qreal t : {0.38, 0.66}) {
        const qreal y = r.top() + (r.height() - deckel) * t;
        p.drawArc(QRectF(r.left(), y, r.width(), deckel), 180 * 16, 180 * 16);
    }
}

QImage update() {
    QImage bild(542, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&bild);
    glatt(p);
    QLinearGradient grund(0, 0, 0, 300);
    grund.setColorAt(0, QColor(250, 252, 255));
    grund.setColorAt(1, QColor(232, 239, 247));
    p.fillRect(bild.rect(), grund);

    // Header band.
    QLinearGradient kopf(0, 0, 542, 0);
    kopf.setColorAt(0, Nacht);
    kopf.setColorAt(1, Stahl);
    p.fillRect(QRectF(0, 0, 542, 72), kopf);
    akzentLinie(p, QRectF(0, 72, 542, 3));
    emblem(p, QPointF(44, 36), 21, 5.5, Gruen, Blau);
    p.setPen(Hell);
    p.setFont(schrift(22, QFont::Bold));
    p.drawText(QRectF(80, 12, 440, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Bankleitzahlen aktualisieren"));
    p.setPen(Gedaempft);
    p.setFont(schrift(12));
    p.drawText(QRectF(81, 40, 440, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("SEPA-Kontoflux · Tarvo Software Entwicklung"));

    // Picture: from the maker's server into the program database.
    const QColor linie(62, 96, 140);
    p.setPen(QPen(linie, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(wolke(QRectF(40, 100, 96, 58)));
    p.setPen(QPen(Blau, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(88, 134), QPointF(88, 184));
    p.drawPolyline(QPolygonF({QPointF(76, 172), QPointF(88, 185), QPointF(100, 172)}));
    datenbank(p, QRectF(62, 190, 52, 40), linie, QColor(255, 255, 255));

    p.setPen(Tinte);
    p.setFont(schrift(15, QFont::Bold));
    p.drawText(QRectF(170, 100, 350, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Aktuelle Bankleitzahlen herunterladen"));
    p.setPen(QColor(70, 84, 104));
    p.setFont(schrift(12.5));
    QRectF absatz(170, 128, 350, 90);
    const QString text = QStringLiteral("Das Programm holt die aktuelle Bankleitzahlentabelle vom Server von "
                                        "Tarvo Software Entwicklung und übernimmt sie in die Programmdatenbank.");
    p.drawText(absatz, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &absatz);
    p.setPen(QColor(46, 139, 87));
    p.setFont(schrift(12.5, QFont::Bold));
    p.drawText(QRectF(170, absatz.bottom() + 10, 350, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Klicken Sie auf „Download“, um zu beginnen."));

    // A calm strip behind the progress bar and the button.
    p.fillRect(QRectF(0, 238, 542, 62), QColor(221, 230, 241));
    p.fillRect(QRectF(0, 238, 542, 1), QColor(196, 208, 224));
    return bild;
}

// ---- Command bar icons ---------------------------------------------------------

// The icons share one style: a rounded tile in the command's colour with a
// white line glyph, drawn on a 64 x 64 grid and scaled to the size wanted.
// The tile keeps the glyph readable on every theme of the command bar, light
// or dark.
struct Symbol {
    int nummer;
    QColor farbe;
    std::function<void(QPainter&)> glyphe;
};

QPen glyphenStift(qreal breite = 4.5) {
    return QPen(QColor(255, 255, 255), breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void kachel(QPainter& p, const QColor& farbe) {
    const QRectF r(2, 2, 60, 60);
    QPainterPath pfad;
    pfad.addRoundedRect(r, 14, 14);
    QLinearGradient g(0, 2, 0, 62);
    g.setColorAt(0, farbe.lighter(122));
    g.setColorAt(1, farbe.darker(112));
    p.fillPath(pfad, g);
    p.setPen(QPen(farbe.darker(150), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pfad);
    // A faint highlight along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.drawLine(QPointF(14, 4), QPointF(50, 4));
}

void glypheBrief(QPainter& p) {
    p.setPen(glyphenStift());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 19, 38, 27), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(14, 21), QPointF(32, 35), QPointF(50, 21)}));
}

void glypheHilfe(QPainter& p) {
    p.setPen(glyphenStift());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 19, 19);
    QPainterPath frage;
    frage.moveTo(25.5, 26.5);
    frage.arcTo(QRectF(25, 18, 14, 14), 170, -250);
    frage.quadTo(QPointF(32, 33), QPointF(32, 37));
    p.drawPath(frage);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(32, 44), 2.9, 2.9);
}

void glypheInfo(QPainter& p) {
    p.setPen(glyphenStift());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 19, 19);
    p.drawLine(QPointF(32, 30), QPointF(32, 43));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(32, 22.5), 2.9, 2.9);
}

void glypheBeenden(QPainter& p) {
    p.setPen(glyphenStift(5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(16, 18, 32, 32), 125 * 16, 290 * 16);
    p.drawLine(QPointF(32, 13), QPointF(32, 32));
}

void glypheDownload(QPainter& p) {
    p.setPen(glyphenStift());
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(32, 13), QPointF(32, 38));
    p.drawPolyline(QPolygonF({QPointF(22, 29), QPointF(32, 39), QPointF(42, 29)}));
    p.drawPolyline(QPolygonF({QPointF(14, 38), QPointF(14, 49), QPointF(50, 49), QPointF(50, 38)}));
}

void glypheKonvertieren(QPainter& p) {
    p.setPen(glyphenStift());
    p.setBrush(Qt::NoBrush);
    // Upper arrow to the right, lower arrow to the left.
    p.drawLine(QPointF(14, 24), QPointF(48, 24));
    p.drawPolyline(QPolygonF({QPointF(40, 16), QPointF(48, 24), QPointF(40, 32)}));
    p.drawLine(QPointF(50, 41), QPointF(16, 41));
    p.drawPolyline(QPolygonF({QPointF(24, 33), QPointF(16, 41), QPointF(24, 49)}));
}

// A small window with its title bar: the colour theme of the program.
void glypheThema(QPainter& p) {
    p.setPen(glyphenStift(4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 16, 38, 32), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(13, 16, 38, 9));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(19, 31, 14, 3.5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(19, 38, 22, 3.5), 1.5, 1.5);
}

const QList<Symbol>& symbole() {
    static const QList<Symbol> liste{
        {1, QColor(32, 150, 168), glypheBrief},        // Nachricht senden
        {8, QColor(52, 116, 206), glypheHilfe},        // Hilfe
        {15, QColor(104, 96, 196), glypheInfo},        // Info über
        {20, QColor(204, 68, 64), glypheBeenden},      // Beenden
        {35, QColor(222, 128, 40), glypheDownload},    // Update: Download
        {36, QColor(46, 150, 86), glypheKonvertieren}, // Accounts Konvertieren
        {58, QColor(44, 110, 204), glypheThema},       // Thema Blau
        {59, QColor(48, 48, 52), glypheThema},         // Thema Schwarz
        {60, QColor(52, 160, 80), glypheThema},        // Thema Grün
    };
    return liste;
}

QImage symbol(const Symbol& s, int groesse) {
    QImage bild = leer(groesse, groesse);
    QPainter p(&bild);
    glatt(p);
    p.scale(groesse / 64.0, groesse / 64.0);
    // The black tile needs a lighter rim to stand out on the black theme.
    kachel(p, s.farbe);
    if (s.farbe.lightness() < 60) {
        QPainterPath pfad;
        pfad.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        p.setPen(QPen(QColor(120, 120, 128), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(pfad);
    }
    s.glyphe(p);
    return bild;
}

// The program icon: the emblem on the house tile.
QImage programmSymbol(int groesse) {
    QImage bild = leer(groesse, groesse);
    QPainter p(&bild);
    glatt(p);
    p.scale(groesse / 64.0, groesse / 64.0);
    karte(p, QRectF(2, 2, 60, 60), 14, Stahl, Nacht, QColor(96, 124, 160));
    emblem(p, QPointF(32, 32), 19, 6, Gruen, Blau, groesse >= 48 ? QStringLiteral("DE") : QString());
    return bild;
}

bool speichern(const QImage& bild, const QString& pfad, QTextStream& aus) {
    if (!bild.save(pfad, "PNG", 9)) {
        aus << "Konnte " << pfad << " nicht schreiben.\n";
        return false;
    }
    aus << pfad << "  " << bild.width() << "x" << bild.height() << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream aus(stdout);
    const QStringList args = app.arguments();
    const QString ziel = args.size() > 1 ? args.at(1) : QStringLiteral(KONTOFLUX_SOURCE_DIR "/resources");
    QDir ordner(ziel);
    if (!ordner.mkpath(QStringLiteral("bilder")) || !ordner.mkpath(QStringLiteral("icons"))) {
        aus << "Konnte den Ordner " << ziel << " nicht anlegen.\n";
        return 1;
    }
    bool ok = true;
    ok &= speichern(logo(), ordner.filePath(QStringLiteral("bilder/logo.png")), aus);
    ok &= speichern(info(QStringLiteral(KONTOFLUX_VERSION)), ordner.filePath(QStringLiteral("bilder/info.png")), aus);
    ok &= speichern(banner(), ordner.filePath(QStringLiteral("bilder/banner.png")), aus);
    ok &= speichern(update(), ordner.filePath(QStringLiteral("bilder/update.png")), aus);
    for (const Symbol& s : symbole()) {
        ok &= speichern(symbol(s, 32), ordner.filePath(QStringLiteral("icons/%1.png").arg(s.nummer)), aus);
        ok &= speichern(symbol(s, 64), ordner.filePath(QStringLiteral("icons/%1@2x.png").arg(s.nummer)), aus);
    }
    for (int groesse : {16, 32, 48, 64, 256}) {
        const QString name = groesse == 256 ? QStringLiteral("icons/programm.png")
                                            : QStringLiteral("icons/programm-%1.png").arg(groesse);
        ok &= speichern(programmSymbol(groesse), ordner.filePath(name), aus);
    }
    return ok ? 0 : 1;
}
