/*
 * Paints the progress bar and the animated wait indicator, both inside the rounded frame from
 * rahmenForm. Every SevProgress setter keeps Min ≤ Value ≤ Max. Percent and fill width are worked
 * out in 64-bit arithmetic. On a new value, zeigen decides whether to paint at once or later, and
 * paintEvent records what it drew, so a value that changes nothing visible costs no paint.
 * SevWaitBar's own timer moves a phase through 0..1, and while the timer runs the bar and its
 * fading trail are painted at that phase.
 */
#include "sevfortschritt.h"

#include "platform/widgets/einheiten.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {
// Fastest the bar paints itself while its value runs: 25 times a second.
constexpr qint64 MalAbstandMs = 40;

// The half-pixel inset puts the 1 px border on pixel centres. Both controls fill and stroke this
// same path.
QPainterPath rahmenForm(const QRect& r) {
    QPainterPath form;
    form.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    return form;
}
} // namespace

// ---------------------------------------------------------------- SevProgress

SevProgress::SevProgress(QWidget* parent) : QWidget(parent) {
    SevZugaenglichkeitEinrichten();
    m_rand = RGB(28, 81, 128);
    m_von = RGB(53, 213, 56);
    m_bis = RGB(171, 237, 172);
    m_schrift = RGB(24, 40, 56);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SevProgress::SetMin(int wert) {
    m_min = wert;
    // Raising Min past Max drags Max along, and the value is clamped into the new range without
    // raising Change. For example, Min 0, Max 100, Value 40, then SetMin(150), gives Max 150 and
    // Value 150.
    if (m_max < m_min)
        m_max = m_min;
    m_wert = qBound(m_min, m_wert, m_max);
    update();
}

void SevProgress::SetMax(int wert) {
    m_max = wert;
    if (m_min > m_max)
        m_min = m_max;
    m_wert = qBound(m_min, m_wert, m_max);
    update();
}

void SevProgress::SetValue(int wert) {
    wert = qBound(m_min, wert, m_max);
    // A value that is unchanged after clamping stops here: no Change, no accessibility event, no
    // paint.
    if (wert == m_wert)
        return;
    m_wert = wert;
    Q_EMIT Change(m_wert);
    // The accessibility event is only built while an assistive client is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent ereignis(this, m_wert);
        QAccessible::updateAccessibility(&ereignis);
    }
    zeigen();
}

void SevProgress::SetCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void SevProgress::SetShowPercent(bool an) {
    m_prozentZeigen = an;
    update();
}

void SevProgress::SetBackColor(uint farbe) {
    m_grund = farbe;
    update();
}

void SevProgress::SetBorderColor(uint farbe) {
    m_rand = farbe;
    update();
}

void SevProgress::SetFillColorFrom(uint farbe) {
    m_von = farbe;
    update();
}

void SevProgress::SetFillColorTo(uint farbe) {
    m_bis = farbe;
    update();
}

void SevProgress::SetForeColor(uint farbe) {
    m_schrift = farbe;
    update();
}

int SevProgress::Prozent() const {
    // 64-bit arithmetic keeps the difference and the product from overflowing int, even for Min
    // -2e9 and Max 2e9. With Min 0, Max 200 and Value 50 the result is 25. An empty range, where
    // Min equals Max, gives 0.
    const qint64 spanne = qint64(m_max) - m_min;
    if (spanne <= 0)
        return 0;
    return int((qint64(m_wert) - m_min) * 100 / spanne);
}

int SevProgress::fuellBreite() const {
    const qint64 spanne = qint64(m_max) - m_min;
    // The fill sits inside a 2 px margin on each side. A 204 px bar has 200 px to fill, and Value
    // 50 of 0..200 fills 50 px. A bar narrower than 4 px fills nothing.
    const int innen = qMax(0, width() - 4);
    if (spanne <= 0)
        return 0;
    return int((qint64(m_wert) - m_min) * innen / spanne);
}

QString SevProgress::anzeigeText() const {
    // The non-breaking space keeps the number and the percent sign together, as in 42 %. With both
    // a caption and the percent shown, the caption comes first, then two spaces, then the percent.
    const QString prozent = QString::number(Prozent()) + QStringLiteral("\u00A0%");
    if (m_caption.isEmpty())
        return m_prozentZeigen ? prozent : QString();
    return m_prozentZeigen ? m_caption + QStringLiteral("  ") + prozent : m_caption;
}

void SevProgress::zeigen() {
    // Nothing the user could see has changed.
    if (fuellBreite() == m_gezeigtBreite && Prozent() == m_gezeigtProzent)
        return;
    // A hidden bar is not painted now; the repaint is only queued.
    if (!isVisible()) {
        update();
        return;
    }
    // The work that moves the bar usually keeps the event loop from running,
    // so paint right now; a throttle keeps a fast run from painting per value.
    const bool ende = m_wert == m_min || m_wert == m_max;
    // An immediate repaint happens on the very first paint (the clock is not yet started), at
    // either end of the range, or once 40 ms have passed since the last paint. In between, update
    // only queues a paint, so such a value shows with the next forced paint or when the event loop
    // runs.
    if (ende || !m_seitMalen.isValid() || m_seitMalen.elapsed() >= MalAbstandMs)
        repaint();
    else
        update();
}

void SevProgress::paintEvent(QPaintEvent*) {
    // Every paint, immediate or queued, is counted and restarts the throttle clock. It also stores
    // the fill width and percent that zeigen compares against. Their start values of -1 never
    // match, so the first value change always paints.
    ++m_gemalt;
    m_seitMalen.restart();
    m_gezeigtBreite = fuellBreite();
    m_gezeigtProzent = Prozent();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath form = rahmenForm(rect());
    p.fillPath(form, SevFarbe(m_grund));

    if (m_gezeigtBreite > 0) {
        const QRectF fuellung(2, 2, m_gezeigtBreite, height() - 4);
        QPainterPath balken;
        balken.addRoundedRect(fuellung, 2, 2);
        // Strong colour at the bottom, shading to the light one at the top.
        QLinearGradient verlauf(fuellung.topLeft(), fuellung.bottomLeft());
        // Position 0 is the top edge. FillColorTo therefore lies at the top, and FillColorFrom at
        // the bottom, lightened to 112 % at the 55 % mark.
        verlauf.setColorAt(0, SevFarbe(m_bis));
        verlauf.setColorAt(0.55, SevFarbe(m_von).lighter(112));
        verlauf.setColorAt(1, SevFarbe(m_von));
        p.fillPath(balken, verlauf);
    }

    // The border is stroked after the fill, so it lies over the ends of the bar.
    p.setPen(QPen(isEnabled() ? SevFarbe(m_rand) : QColor(200, 204, 210), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(form);

    const QString text = anzeigeText();
    if (!text.isEmpty()) {
        p.setPen(SevFarbe(m_schrift));
        p.drawText(rect(), Qt::AlignCenter, text);
    }
}

QSize SevProgress::sizeHint() const {
    return QSize(200, qMax(20, fontMetrics().height() + 8));
}

// ---------------------------------------------------------------- SevWaitBar

SevWaitBar::SevWaitBar(QWidget* parent) : QWidget(parent), m_uhr(new QTimer(this)) {
    SevZugaenglichkeitEinrichten();
    m_rand = RGB(28, 81, 128);
    m_balken = RGB(40, 140, 225);
    // Steps come every 30 ms; SetInterval accepts no less than 10 ms.
    m_uhr->setInterval(30);
    connect(m_uhr, &QTimer::timeout, this, &SevWaitBar::schritt);
    SetCaption(QStringLiteral("Bitte warten"));
}

void SevWaitBar::Start() {
    // Starting a running bar keeps its timer and phase. Stop leaves the phase as it is, so the
    // light resumes where it stopped.
    if (!m_uhr->isActive())
        m_uhr->start();
    update();
}

void SevWaitBar::Stop() {
    m_uhr->stop();
    update();
}

bool SevWaitBar::IsRunning() const {
    return m_uhr->isActive();
}

void SevWaitBar::SetBackColor(uint farbe) {
    m_grund = farbe;
    update();
}

void SevWaitBar::SetBorderColor(uint farbe) {
    m_rand = farbe;
    update();
}

void SevWaitBar::SetBarColor(uint farbe) {
    m_balken = farbe;
    update();
}

int SevWaitBar::Interval() const {
    return m_uhr->interval();
}

void SevWaitBar::SetInterval(int ms) {
    m_uhr->setInterval(qMax(10, ms));
}

void SevWaitBar::SetCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
}

void SevWaitBar::setPhase(qreal phase) {
    // Only the fractional part is kept: 1.2 becomes 0.2, and -0.25 becomes 0.75.
    m_phase = phase - std::floor(phase);
    update();
}

// Each tick adds the interval's share of 2000 ms. A 30 ms interval steps 0.015, so one pass needs
// about 67 ticks.
void SevWaitBar::schritt() {
    // One pass of the light takes about two seconds.
    setPhase(m_phase + m_uhr->interval() / 2000.0);
}

void SevWaitBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath form = rahmenForm(rect());
    p.fillPath(form, SevFarbe(m_grund));

    const QRectF innen = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (IsRunning() && innen.width() > 0) {
        // A bar that travels from left to right, drawing a fading trail.
        const QColor farbe = SevFarbe(m_balken);
        // The bar is 28 % of the inner width, but at least 24 px. At phase 0 it sits just left of
        // the track, and at phase 1 just right of it. With 196 px inside, the bar is about 54.9 px
        // long, and phase 0.5 puts its left edge near x 72.6.
        const qreal laenge = qMax<qreal>(innen.width() * 0.28, 24);
        const qreal x = innen.left() - laenge + m_phase * (innen.width() + laenge);
        const QRectF balken = QRectF(x, innen.top(), laenge, innen.height()).adjusted(0, 1, 0, -1);
        p.save();
        QPainterPath spur;
        spur.addRoundedRect(innen, 2, 2);
        // Clipping to the rounded inner track hides whatever part of the bar and trail lies beyond
        // it, so the light slides in and out at the edges.
        p.setClipPath(spur);
        QColor schweif = farbe;
        schweif.setAlpha(0);
        QColor schweifEnde = farbe;
        schweifEnde.setAlpha(70);
        // The trail is one bar length long behind the bar. It rises from fully transparent to
        // alpha 70 at the bar's left edge.
        QLinearGradient nachzug(QPointF(balken.left() - laenge, 0), QPointF(balken.left(), 0));
        nachzug.setColorAt(0, schweif);
        nachzug.setColorAt(1, schweifEnde);
        p.fillRect(QRectF(balken.left() - laenge, balken.top(), laenge, balken.height()), nachzug);
        QLinearGradient koerper(balken.topLeft(), balken.bottomLeft());
        koerper.setColorAt(0, farbe.lighter(135));
        koerper.setColorAt(1, farbe);
        QPainterPath form;
        form.addRoundedRect(balken, 2, 2);
        p.fillPath(form, koerper);
        p.restore();
    }

    p.setPen(QPen(isEnabled() ? SevFarbe(m_rand) : QColor(200, 204, 210), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(form);
}

QSize SevWaitBar::sizeHint() const {
    return QSize(200, 20);
}
