/*
 * Sets up the black background window at 9240 x 7380 twips with the logo label, and moves the logo
 * back to the top right corner on every resize.
 */
#include "frmbackground.h"

#include "platform/widgets/einheiten.h"

#include <QLabel>
#include <QPixmap>

QPixmap TarvoLogo() {
    return QPixmap(QStringLiteral(":/bilder/logo.png"));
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
    // The label takes the pixmap's exact size, so Form_Resize can place it by its own width; a
    // logo that fails to load gives a zero-sized label.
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
    // Runs after the base handler, so width() already holds the new size.
    Form_Resize();
}

void frmBackground::Form_Resize() {
    // The logo keeps 100 twips from the top and right edges; a window
    // narrower than the logo cuts it off at the left.
    const int abstand = TwipsZuPixel(100);
    // Example: with a window 600 pixels wide and a 270-pixel logo, the logo's left edge sits at
    // 330 minus the margin.
    m_logo->move(width() - m_logo->width() - abstand, abstand);
}
