#pragma once
// Frame, option buttons with their group, check box.
//
// - SevFrame: a frame with a caption; the window places its controls inside
//   at fixed positions.
// - SevOption / SevOptionGroup: option buttons that belong together like a
//   control array; the group numbers them by Index in the order they were
//   added, keeps exactly one of them selected and reports the selected Index
//   by Click(Index), on the user's click as well as on a change by the program.
// - SevCheck: a check box whose Value is 1 (ticked) or 0; Click is raised
//   when the user ticks or unticks it.
#include "sevbasis.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QRadioButton>

class QButtonGroup;

class SevFrame : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)

public:
    explicit SevFrame(QWidget* parent = nullptr);
    explicit SevFrame(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption);
    uint BackColor() const { return m_grund; }
    void SetBackColor(uint farbe);
    uint BorderColor() const { return m_rand; }
    void SetBorderColor(uint farbe);
    // Colour of the caption.
    uint ForeColor() const { return m_schrift; }
    void SetForeColor(uint farbe);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint m_grund = 0x80000005u;
    uint m_rand;
    uint m_schrift;
};

class SevOptionGroup;

class SevOption : public QRadioButton, public SevHinweis {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Value READ Value WRITE SetValue)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE SetToolTip)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool BalloonTip READ BalloonTip WRITE SetBalloonTip)
    Q_PROPERTY(QString ToolTipTitle READ ToolTipTitle WRITE SetToolTipTitle)

public:
    explicit SevOption(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    bool Value() const { return isChecked(); }
    // Selecting an option of a group selects it through the group; unselecting
    // the selected one is refused, one option stays selected.
    void SetValue(bool an);
    // Position in its group, -1 outside a group.
    int Index() const { return m_index; }
    uint ForeColor() const { return m_schrift; }
    void SetForeColor(uint farbe);
    SevOptionGroup* gruppe() const { return m_gruppe; }

private:
    friend class SevOptionGroup;
    int m_index = -1;
    uint m_schrift = 0x80000008u;
    QPointer<SevOptionGroup> m_gruppe;
};

class SevOptionGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Index READ Index WRITE SetIndex NOTIFY Click)
    Q_PROPERTY(int Count READ Count)

public:
    explicit SevOptionGroup(QObject* parent = nullptr);

    // Adds the option as the next index. The first option is selected when
    // nothing else is.
    void Add(SevOption* option);
    SevOption* Item(int index) const;
    SevOption* operator()(int index) const { return Item(index); }
    int Count() const { return int(m_optionen.size()); }
    // The selected option's index (-1 only while the group is empty).
    int Index() const;
    // Selects the option; raises Click when the selection changes.
    void SetIndex(int index);

Q_SIGNALS:
    void Click(int Index);

private:
    QButtonGroup* m_knoepfe;
    QList<SevOption*> m_optionen;
};

class SevCheck : public QCheckBox, public SevHinweis {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE SetToolTip)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool BalloonTip READ BalloonTip WRITE SetBalloonTip)
    Q_PROPERTY(QString ToolTipTitle READ ToolTipTitle WRITE SetToolTipTitle)

public:
    explicit SevCheck(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // 1 = ticked, 0 = not ticked.
    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int wert) { setChecked(wert != 0); }
    uint ForeColor() const { return m_schrift; }
    void SetForeColor(uint farbe);

Q_SIGNALS:
    // The user ticked or unticked the box.
    void Click();

private:
    uint m_schrift = 0x80000008u;
};
