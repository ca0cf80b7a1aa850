/*
 * Paints the link label itself and turns mouse and keys into Click. The setters store a value and
 * repaint. SetLabelStyle also switches cursor and focus through stilAnwenden. Enter and leave
 * events track hover, and a left press tracks the pressed state. paintEvent takes the text colour
 * from the enabled and hover state through aktuelleFarbe, and shrinks the font to the width with
 * SevSchriftEinpassen.
 */
#include "sevlabel.h"

#include "platform/widgets/einheiten.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SevLabel::SevLabel(const QString& caption, QWidget* parent) : QWidget(parent), SevHinweis(this) {
    SevZugaenglichkeitEinrichten();
    m_farbe = RGB(0, 102, 204);
    m_hoverFarbe = RGB(255, 0, 0);
    setAttribute(Qt::WA_Hover, true);
    SetCaption(caption);
    // The default style 1 needs the hand cursor and the focus before any setter runs, so the
    // constructor applies the style itself.
    stilAnwenden();
}

void SevLabel::SetCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void SevLabel::SetForeColor(uint farbe) {
    m_farbe = farbe;
    update();
}

void SevLabel::SetHoverColor(uint farbe) {
    m_hoverFarbe = farbe;
    update();
}

void SevLabel::SetUnderline(bool an) {
    m_unterstrichen = an;
    update();
}

void SevLabel::SetAlignment(int ausrichtung) {
    m_ausrichtung = ausrichtung;
    update();
}

void SevLabel::SetLabelStyle(int stil) {
    m_stil = stil;
    stilAnwenden();
    update();
}

void SevLabel::SetBackColor(uint farbe) {
    m_grund = farbe;
    update();
}

void SevLabel::SetBackStyle(int stil) {
    m_grundStil = stil;
    update();
}

void SevLabel::stilAnwenden() {
    const bool link = m_stil == 1;
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Only the link takes the focus; a plain label stays out of the Tab order.
    setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
}

QColor SevLabel::aktuelleFarbe() const {
    if (!isEnabled())
        return QColor(150, 154, 160);
    // The hover colour applies only in style 1, and a disabled label is always grey.
    return SevFarbe(m_hover && m_stil == 1 ? m_hoverFarbe : m_farbe);
}

QSize SevLabel::sizeHint() const {
    // Caption width plus 6 px, and font height plus 2 px. paintEvent keeps 2 px free at each side.
    return QSize(fontMetrics().horizontalAdvance(m_caption) + 6, fontMetrics().height() + 2);
}

void SevLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_grundStil == 1)
        p.fillRect(rect(), SevFarbe(m_grund));
    const QRect flaeche = rect().adjusted(2, 0, -2, 0);
    QFont f = SevSchriftEinpassen(font(), m_caption, flaeche.width());
    f.setUnderline(m_unterstrichen);
    p.setFont(f);
    p.setPen(aktuelleFarbe());
    const Qt::Alignment waagrecht = m_ausrichtung == 1   ? Qt::AlignRight
                                    : m_ausrichtung == 2 ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    QRect belegt;
    p.drawText(flaeche, int(waagrecht | Qt::AlignVCenter), m_caption, &belegt);
    if (hasFocus()) {
        // A quiet focus mark around the text for keyboard users.
        QPen stift(aktuelleFarbe());
        stift.setStyle(Qt::DotLine);
        p.setPen(stift);
        // The dotted frame wraps the area the text really took. It is cut to the widget's last
        // pixel row and column, so it never runs outside the widget.
        p.drawRect(belegt.adjusted(-2, 0, 1, -1).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}

void SevLabel::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void SevLabel::leaveEvent(QEvent* event) {
    m_hover = false;
    // Leaving cancels a press. Pressing, dragging out and back in, then releasing gives no Click.
    m_gedrueckt = false;
    update();
    QWidget::leaveEvent(event);
}

void SevLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_gedrueckt = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SevLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A mouse click raises Click in every LabelStyle, but only when a left press on the label is
    // released inside it.
    if (event->button() == Qt::LeftButton && m_gedrueckt) {
        m_gedrueckt = false;
        if (rect().contains(event->position().toPoint()))
            Q_EMIT Click();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SevLabel::keyPressEvent(QKeyEvent* event) {
    if (m_stil == 1 &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT Click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SevLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters sizeHint. Any change, such as being disabled, can alter the colour, so
    // the label always repaints.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    update();
}
