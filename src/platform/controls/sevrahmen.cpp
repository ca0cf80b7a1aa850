/*
 * Provides the frame, option button, option group and check box. SevFrame paints a rounded box
 * with a bold caption set into its top border. SevOption and SevOptionGroup work as a pair. Add
 * numbers each option by its position, puts it into an exclusive QButtonGroup under that number,
 * and links the option back to the group, so SetValue on a grouped option goes through the group's
 * SetIndex. The text colour of option and check box is set through the widget palette.
 */
#include "sevrahmen.h"

#include "platform/widgets/einheiten.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPainterPath>

namespace {
void schriftFarbeSetzen(QWidget* w, uint farbe) {
    QPalette pal = w->palette();
    // Only WindowText is changed; the rest of the palette stays as it was.
    pal.setColor(QPalette::WindowText, SevFarbe(farbe));
    w->setPalette(pal);
}
} // namespace

// ---------------------------------------------------------------- SevFrame

SevFrame::SevFrame(QWidget* parent) : SevFrame(QString(), parent) {}

SevFrame::SevFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    SevZugaenglichkeitEinrichten();
    m_rand = RGB(196, 205, 216);
    m_schrift = RGB(32, 74, 135);
}

void SevFrame::SetCaption(const QString& caption) {
    setTitle(caption);
    update();
}

void SevFrame::SetBackColor(uint farbe) {
    m_grund = farbe;
    update();
}

void SevFrame::SetBorderColor(uint farbe) {
    m_rand = farbe;
    update();
}

void SevFrame::SetForeColor(uint farbe) {
    m_schrift = farbe;
    update();
}

void SevFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont titelFont = font();
    titelFont.setBold(true);
    const QFontMetrics fm(titelFont);
    const bool mitTitel = !title().isEmpty();
    const int titelHoehe = mitTitel ? fm.height() : 0;
    // With a caption, the border starts at half the bold caption's height, so its top line runs
    // through the middle of the text. A 16 px high font puts it at y 8.
    const qreal oben = mitTitel ? titelHoehe / 2.0 : 0.5;
    const QRectF rahmen = QRectF(rect()).adjusted(0.5, oben, -0.5, -0.5);
    QPainterPath form;
    form.addRoundedRect(rahmen, 4, 4);
    p.fillPath(form, SevFarbe(m_grund));

    QRect titel;
    if (mitTitel) {
        // The caption is cut short with an ellipsis so 12 px stay free on each side. Its rectangle
        // starts 10 px in and adds 4 px of gap on either side of the text.
        const QString text = fm.elidedText(title(), Qt::ElideRight, width() - 24);
        titel = QRect(10, 0, fm.horizontalAdvance(text) + 8, titelHoehe);
        // The border stops short of the caption.
        p.save();
        // Clipping out the caption rectangle breaks the border line behind the text.
        p.setClipRegion(QRegion(rect()) - QRegion(titel));
        p.setPen(QPen(isEnabled() ? SevFarbe(m_rand) : QColor(214, 218, 224), 1));
        p.drawPath(form);
        p.restore();
        p.setFont(titelFont);
        p.setPen(isEnabled() ? SevFarbe(m_schrift) : QColor(150, 154, 160));
        p.drawText(titel, Qt::AlignCenter, text);
    } else {
        p.setPen(QPen(SevFarbe(m_rand), 1));
        p.drawPath(form);
    }
}

// ---------------------------------------------------------------- SevOption

SevOption::SevOption(const QString& caption, QWidget* parent) : QRadioButton(caption, parent), SevHinweis(this) {
    SevZugaenglichkeitEinrichten();
    setCursor(Qt::PointingHandCursor);
}

void SevOption::SetValue(bool an) {
    if (m_gruppe) {
        // In a group only true has an effect. It selects this option through SetIndex, which also
        // raises the group's Click. False leaves the choice as it is.
        if (an)
            m_gruppe->SetIndex(m_index);
        return;
    }
    setChecked(an);
}

void SevOption::SetForeColor(uint farbe) {
    m_schrift = farbe;
    schriftFarbeSetzen(this, farbe);
}

// ---------------------------------------------------------------- SevOptionGroup

SevOptionGroup::SevOptionGroup(QObject* parent) : QObject(parent), m_knoepfe(new QButtonGroup(this)) {
    m_knoepfe->setExclusive(true);
    // User clicks reach Click with the button id, which is the option's index.
    connect(m_knoepfe, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT Click(id); });
}

void SevOptionGroup::Add(SevOption* option) {
    if (!option || m_optionen.contains(option))
        return;
    // The index is the option's position in the group. A null option or one added before is
    // ignored.
    option->m_index = int(m_optionen.size());
    option->m_gruppe = this;
    m_optionen.append(option);
    m_knoepfe->addButton(option, option->m_index);
    // An option added while nothing is chosen becomes the chosen one. The first option added to a
    // group is therefore checked at once.
    if (!m_knoepfe->checkedButton())
        option->setChecked(true);
}

SevOption* SevOptionGroup::Item(int index) const {
    return index >= 0 && index < m_optionen.size() ? m_optionen[index] : nullptr;
}

int SevOptionGroup::Index() const {
    // -1 while no option is checked.
    return m_knoepfe->checkedId();
}

void SevOptionGroup::SetIndex(int index) {
    SevOption* option = Item(index);
    // An index out of range, or the option already chosen, changes nothing and raises no Click.
    // setChecked does not emit the group's click signal, so Click is raised here by hand.
    if (!option || option->isChecked())
        return;
    option->setChecked(true);
    Q_EMIT Click(index);
}

// ---------------------------------------------------------------- SevCheck

SevCheck::SevCheck(const QString& caption, QWidget* parent) : QCheckBox(caption, parent), SevHinweis(this) {
    SevZugaenglichkeitEinrichten();
    setCursor(Qt::PointingHandCursor);
    // clicked follows user action, not setChecked, so setting the state in code raises no Click.
    connect(this, &QCheckBox::clicked, this, [this] { Q_EMIT Click(); });
}

void SevCheck::SetForeColor(uint farbe) {
    m_schrift = farbe;
    schriftFarbeSetzen(this, farbe);
}
