/*
 * Draws the gradient command button and keeps its colour numbers. Each colour setter stores the
 * number and asks for a repaint. paintEvent turns the numbers into colours through SevFarbe at
 * paint time, so system colours follow the palette. ButtonStyle 0 leaves painting to QPushButton.
 * Any other style draws the face, border, optional icon and caption itself, with colours chosen by
 * the enabled, pressed and hover state.
 */
#include "sevcommand.h"

#include "platform/widgets/einheiten.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

SevCommand::SevCommand(QWidget* parent) : SevCommand(QString(), parent) {}

SevCommand::SevCommand(const QString& caption, QWidget* parent) : QPushButton(caption, parent), SevHinweis(this) {
    SevZugaenglichkeitEinrichten();
    // A calm face until the window sets its own colours.
    m_rand = RGB(150, 160, 174);
    m_randFokus = RGB(0, 120, 215);
    m_von = RGB(252, 252, 251);
    m_bis = RGB(232, 234, 230);
    // WA_Hover makes Qt repaint the button when the mouse enters or leaves it, which the hover
    // shading in paintEvent needs.
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    // Return and keypad Enter press the focused button, as Space does; the
    // windows are plain widgets, where Qt would only take Space.
    setAutoDefault(true);
}

void SevCommand::SetButtonStyle(int stil) {
    m_stil = stil;
    update();
}

void SevCommand::SetBorderColor(uint farbe) {
    m_rand = farbe;
    update();
}

void SevCommand::SetBorderColorFocus(uint farbe) {
    m_randFokus = farbe;
    update();
}

void SevCommand::SetBackColorFrom(uint farbe) {
    m_von = farbe;
    update();
}

void SevCommand::SetBackColorTo(uint farbe) {
    m_bis = farbe;
    update();
}

void SevCommand::SetForeColor(uint farbe) {
    m_schrift = farbe;
    update();
}

QSize SevCommand::sizeHint() const {
    const QSize basis = QPushButton::sizeHint();
    // The width is the text width plus 28 px of padding, so a 60 px caption asks for at least 88
    // px. The height never drops below 24.
    return QSize(qMax(basis.width(), fontMetrics().horizontalAdvance(text()) + 28), qMax(basis.height(), 24));
}

void SevCommand::paintEvent(QPaintEvent* event) {
    if (m_stil == 0) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool aktiv = isEnabled();
    // A checked button is drawn as pressed, so a toggle button stays sunk.
    const bool gedrueckt = isDown() || isChecked();
    const bool schwebend = aktiv && underMouse() && !gedrueckt;
    // Style 5 rounds the corners by 3.5 px and every other drawn style by 1 px. The half-pixel
    // inset puts the 1 px border on pixel centres, so antialiasing keeps it sharp.
    const qreal radius = m_stil == 5 ? 3.5 : 1.0;
    const QRectF flaeche = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath form;
    form.addRoundedRect(flaeche, radius, radius);

    QColor oben = SevFarbe(m_von);
    QColor unten = SevFarbe(m_bis);
    if (!aktiv) {
        oben = QColor(246, 246, 246);
        unten = QColor(238, 238, 238);
    } else if (gedrueckt) {
        // Pressed: the gradient turns round and darkens a little.
        std::swap(oben, unten);
        oben = oben.darker(108);
        unten = unten.darker(104);
    } else if (schwebend) {
        // Under the mouse: a touch of blue light.
        auto mischen = [](const QColor& a, const QColor& b, qreal t) {
            return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                                    a.blueF() * (1 - t) + b.blueF() * t);
        };
        // Each channel moves 70 % of the way toward a light blue. A top red of 252 becomes 252 *
        // 0.3 + 229 * 0.7, about 236.
        oben = mischen(oben, QColor(229, 241, 251), 0.7);
        unten = mischen(unten, QColor(204, 228, 247), 0.7);
    }
    QLinearGradient verlauf(flaeche.topLeft(), flaeche.bottomLeft());
    verlauf.setColorAt(0, oben);
    verlauf.setColorAt(1, unten);
    p.fillPath(form, verlauf);

    // A thin light line inside the top edge gives the face some depth.
    if (aktiv && !gedrueckt) {
        p.setPen(QPen(QColor(255, 255, 255, 170), 1));
        p.drawLine(QPointF(flaeche.left() + radius, flaeche.top() + 1),
                   QPointF(flaeche.right() - radius, flaeche.top() + 1));
    }

    // Focus picks the border colour, but a disabled button always gets a fixed grey instead.
    QColor rand = SevFarbe(hasFocus() ? m_randFokus : m_rand);
    if (!aktiv)
        rand = QColor(200, 204, 210);
    p.setPen(QPen(rand, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(form);

    // The 6 px side margins and 2 px top and bottom margins keep icon and text off the border.
    // Pressing shifts them down one pixel.
    p.setRenderHint(QPainter::Antialiasing, false);
    QRect textFlaeche = rect().adjusted(6, 2, -6, -2);
    if (gedrueckt)
        textFlaeche.translate(0, 1);
    if (!icon().isNull()) {
        const QSize gross = iconSize();
        const int breite = gross.width() + 6 + fontMetrics().horizontalAdvance(text());
        const int x = textFlaeche.center().x() - breite / 2;
        // Icon and caption are centred as one block with 6 px between them. A 16 px icon and 50 px
        // of text make 72 px, starting 36 px left of centre. The text rectangle then begins just
        // after the icon and is exactly as wide as the text.
        icon().paint(&p, QRect(QPoint(x, textFlaeche.center().y() - gross.height() / 2), gross), Qt::AlignCenter,
                     aktiv ? QIcon::Normal : QIcon::Disabled);
        textFlaeche.setLeft(x + gross.width() + 6);
        textFlaeche.setWidth(breite - gross.width() - 6);
    }
    p.setPen(aktiv ? SevFarbe(m_schrift) : QColor(150, 154, 160));
    p.setFont(font());
    // Underline the accelerator letter like the platform does.
    p.drawText(textFlaeche, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
