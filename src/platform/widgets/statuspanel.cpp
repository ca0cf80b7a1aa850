/*
 * A status-bar label whose width hint is the larger of its preferred width and the label's own,
 * whose minimum is a frame plus "…", and which paints its text itself, shortened to fit.
 */
#include "statuspanel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

StatusPanel::StatusPanel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusPanel::setBevorzugteBreite(int pixel) {
    m_breite = pixel;
    updateGeometry();
}

QSize StatusPanel::sizeHint() const {
    const QSize s = QLabel::sizeHint();
    // Never narrower than the label's natural hint, so a long text can still ask for more room.
    return QSize(std::max(m_breite, s.width()), s.height());
}

QSize StatusPanel::minimumSizeHint() const {
    // Room for the frame and the ellipsis, nothing more.
    const QMargins m = contentsMargins();
    const int rahmen = 2 * frameWidth() + m.left() + m.right();
    return QSize(rahmen + fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
}

QString StatusPanel::sichtbarerText() const {
    // A width below zero while the layout is shrinking is clamped to 0.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width()));
}

// Replaces QLabel's own painting, so the elided text is drawn in place of the full text() it
// keeps.
void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawFrame(&p);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), opt.palette, isEnabled(), sichtbarerText(),
                          foregroundRole());
}
