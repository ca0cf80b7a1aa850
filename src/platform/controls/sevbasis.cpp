/*
 * Shared parts of the custom controls: colour conversion, a hint holder that decides which of its
 * texts a control shows as tooltip and accessible description, shrinking a font until a text fits
 * a width, and accessibility interfaces. SevZugaenglichkeitEinrichten registers a factory once; Qt
 * then asks it by class name, and it answers for SevText, SevProgress, SevWaitBar and SevLabel
 * while other classes get Qt's own interfaces.
 */
#include "sevbasis.h"

#include "platform/widgets/einheiten.h"
#include "sevfortschritt.h"
#include "sevlabel.h"
#include "sevtext.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QWidget>

QColor SevFarbe(quint32 zahl) {
    return FarbeAusZahl(zahl);
}

// ---------------------------------------------------------------- hints

void SevHinweis::SetToolTip(const QString& text) {
    m_toolTip = text;
    anwenden();
}

void SevHinweis::SetToolTipText(const QString& text) {
    m_toolTipText = text;
    anwenden();
}

void SevHinweis::SetBalloonTip(bool an) {
    m_balloon = an;
    anwenden();
}

void SevHinweis::SetToolTipTitle(const QString& titel) {
    m_titel = titel;
    anwenden();
}

// With the balloon on, ToolTip wins and ToolTipText is the fallback; with it off, the order is
// reversed. Example: ToolTip "A" and ToolTipText "B" show "A" as a balloon, otherwise "B".
QString SevHinweis::angezeigterHinweis() const {
    if (m_balloon)
        return m_toolTip.isEmpty() ? m_toolTipText : m_toolTip;
    return m_toolTipText.isEmpty() ? m_toolTip : m_toolTipText;
}

// Every setter calls this, so the order in which the four values are set does not matter; the
// result always reflects all of them.
void SevHinweis::anwenden() {
    const QString text = angezeigterHinweis();
    if (text.isEmpty())
        m_ziel->setToolTip(QString());
    else if (m_balloon && !m_titel.isEmpty())
        m_ziel->setToolTip(SevBallonText(m_titel, text));
    else
        m_ziel->setToolTip(text);
    // The accessible description gets the plain text, never the HTML balloon form.
    m_ziel->setAccessibleDescription(text);
}

QString SevBallonText(const QString& titel, const QString& text) {
    // Escaping comes first so the inserted <br> tags stay markup; CRLF is replaced before a lone
    // LF so "\r\n" becomes one break with no stray carriage return.
    QString inhalt = text.toHtmlEscaped();
    inhalt.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    inhalt.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style='margin:0; white-space:pre'><b>") + titel.toHtmlEscaped() +
           QStringLiteral("</b></p><p style='margin:3px 0 0 0'>") + inhalt + QStringLiteral("</p>");
}

QFont SevSchriftEinpassen(const QFont& font, const QString& text, int breite) {
    auto passt = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= breite; };
    QFont f = font;
    if (passt(f))
        return f;
    // The stretch stays at Condensed through the size steps below.
    for (int dehnung : {int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        f.setStretch(dehnung);
        if (passt(f))
            return f;
    }
    // A font sized in pixels reports a point size of -1, so for it the size steps are skipped and
    // the condensed font is returned.
    const qreal groesse = f.pointSizeF();
    if (groesse <= 0)
        return f;
    // Example: 10 pt is tried at 9.5, 9, 8.5 and 8 pt; if even 8 pt is too wide, that last font is
    // returned anyway.
    for (int prozent = 95; prozent >= 80; prozent -= 5) {
        f.setPointSizeF(groesse * prozent / 100.0);
        if (passt(f))
            return f;
    }
    return f;
}

// ---------------------------------------------------------------- accessibility

namespace {

// The labelled text box is a grouping named by its caption around its one
// editable text (the line or the multi-line field, named by the caption too)
// and its buttons: a screen reader meets one text field per box.
class SevTextZugang : public QAccessibleWidget {
public:
    explicit SevTextZugang(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
    SevText* box() const { return static_cast<SevText*>(widget()); }
    QString text(QAccessible::Text art) const override {
        if (art == QAccessible::Name && widget()->accessibleName().isEmpty())
            return box()->Caption();
        // An empty value keeps a screen reader from reading the text twice, since the inner field
        // already carries it.
        if (art == QAccessible::Value)
            return QString();
        return QAccessibleWidget::text(art);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The group itself never takes the focus, so a screen reader lands on the inner text
        // field.
        s.focusable = false;
        s.focused = false;
        return s;
    }
};

class SevProgressZugang : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SevProgressZugang(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
    SevProgress* balken() const { return static_cast<SevProgress*>(widget()); }
    void* interface_cast(QAccessible::InterfaceType art) override {
        if (art == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(art);
    }
    QString text(QAccessible::Text art) const override {
        if (art == QAccessible::Value)
            return balken()->anzeigeText();
        return QAccessibleWidget::text(art);
    }
    QVariant currentValue() const override { return balken()->Value(); }
    // Empty on purpose: the bar only shows progress and accepts no value from assistive tools.
    void setCurrentValue(const QVariant&) override {} // shows progress, takes no input
    QVariant maximumValue() const override { return balken()->Max(); }
    QVariant minimumValue() const override { return balken()->Min(); }
    QVariant minimumStepSize() const override { return 1; }
};

class SevWaitBarZugang : public QAccessibleWidget {
public:
    explicit SevWaitBarZugang(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = static_cast<SevWaitBar*>(widget())->IsRunning();
        return s;
    }
};

class SevLabelZugang : public QAccessibleWidget {
public:
    // The role is fixed when Qt creates the interface; a later change of LabelStyle changes the
    // linked state below but not this role.
    explicit SevLabelZugang(QWidget* w)
        : QAccessibleWidget(w, static_cast<SevLabel*>(w)->LabelStyle() == 1 ? QAccessible::Link
                                                                            : QAccessible::StaticText) {}
    SevLabel* label() const { return static_cast<SevLabel*>(widget()); }
    QString text(QAccessible::Text art) const override {
        if (art == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->Caption();
        return QAccessibleWidget::text(art);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = label()->LabelStyle() == 1;
        s.hotTracked = label()->Hover();
        return s;
    }
    QStringList actionNames() const override {
        return label()->LabelStyle() == 1 ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        // Only a label with style 1 reacts; pressing any other label through accessibility does
        // nothing.
        if (name == pressAction() && label()->LabelStyle() == 1)
            Q_EMIT label()->Click();
    }
};

QAccessibleInterface* zugangFabrik(const QString& klasse, QObject* objekt) {
    QWidget* w = qobject_cast<QWidget*>(objekt);
    if (!w)
        return nullptr;
    if (klasse == QLatin1String("SevText"))
        return new SevTextZugang(w);
    if (klasse == QLatin1String("SevProgress"))
        return new SevProgressZugang(w);
    if (klasse == QLatin1String("SevWaitBar"))
        return new SevWaitBarZugang(w);
    if (klasse == QLatin1String("SevLabel"))
        return new SevLabelZugang(w);
    return nullptr;
}

} // namespace

void SevZugaenglichkeitEinrichten() {
    // A function-local static is initialised only once, even across threads, so repeated calls
    // never register the factory twice.
    static const bool eingerichtet = [] {
        QAccessible::installFactory(zugangFabrik);
        return true;
    }();
    Q_UNUSED(eingerichtet);
}
