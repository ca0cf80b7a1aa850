#include "frmbackground.h"

#include "platform/os/einheiten.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap TarvoLogo() {
    QPixmap bild(270, 150);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath karte;
    karte.addRoundedRect(QRectF(1, 1, 268, 148), 14, 14);
    QLinearGradient grund(0, 0, 0, 150);
    grund.setColorAt(0, QColor(38, 52, 70));
    grund.setColorAt(1, QColor(16, 22, 32));
    p.fillPath(karte, grund);
    p.setPen(QPen(QColor(120, 170, 220, 160), 2));
    p.drawPath(karte);
    // Emblem: two arrows turning one account number into another.
    p.setPen(QPen(QColor(110, 200, 120), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(24, 40, 70, 70), 30 * 16, 150 * 16);
    p.setPen(QPen(QColor(84, 150, 220), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(24, 40, 70, 70), 210 * 16, 150 * 16);
    QFont titel(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(titel);
    p.setPen(QColor(240, 244, 248));
    p.drawText(QRectF(104, 30, 160, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarvo"));
    QFont unter(QStringLiteral("DejaVu Sans"), 11);
    p.setFont(unter);
    p.setPen(QColor(150, 200, 150));
    p.drawText(QRectF(106, 80, 160, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEPA-Kontoflux"));
    p.setPen(QColor(160, 175, 190));
    p.drawText(QRectF(106, 104, 160, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Software Entwicklung"));
    return bild;
}

frmBackground::frmBackground(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBackground"));
    setAccessibleName(QStringLiteral("Hintergrund"));
    setAutoFillBackground(true);
    setHintergrundFarbe(QColor(0, 0, 0));
    resize(TwipsZuPixel(9240), TwipsZuPixel(7380));
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("ImgTarvo"));
    m_logo->setAccessibleName(QStringLiteral("Tarvo Software Entwicklung"));
    const QPixmap logo = TarvoLogo();
    m_logo->setPixmap(logo);
    m_logo->setFixedSize(logo.size());
}

void frmBackground::setHintergrundFarbe(const QColor& farbe) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, farbe);
    setPalette(pal);
}

QColor frmBackground::hintergrundFarbe() const {
    return palette().color(QPalette::Window);
}

void frmBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmBackground::Form_Resize() {
    // The logo keeps 100 twips from the top and right edges; a window
    // narrower than the logo cuts it off at the left.
    const int abstand = TwipsZuPixel(100);
    m_logo->move(width() - m_logo->width() - abstand, abstand);
}
