#pragma once
// The command button with a gradient: a push button whose face shades from
// BackColorFrom at the top to BackColorTo at the bottom, with a border that
// takes BorderColorFocus while the button has the keyboard focus. The caption
// may carry an "&" accelerator ("&Verbinden" reacts to Alt+V).
//
// ButtonStyle 0 draws the platform's own button; every other style draws the
// gradient face (style 5, the one the program uses, with rounded corners).
#include "sevbasis.h"

#include <QPushButton>

class SevCommand : public QPushButton, public SevHinweis {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(uint BorderColorFocus READ BorderColorFocus WRITE SetBorderColorFocus)
    Q_PROPERTY(uint BackColorFrom READ BackColorFrom WRITE SetBackColorFrom)
    Q_PROPERTY(uint BackColorTo READ BackColorTo WRITE SetBackColorTo)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE SetToolTip)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool BalloonTip READ BalloonTip WRITE SetBalloonTip)
    Q_PROPERTY(QString ToolTipTitle READ ToolTipTitle WRITE SetToolTipTitle)

public:
    explicit SevCommand(QWidget* parent = nullptr);
    explicit SevCommand(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int ButtonStyle() const { return m_stil; }
    void SetButtonStyle(int stil);
    uint BorderColor() const { return m_rand; }
    void SetBorderColor(uint farbe);
    uint BorderColorFocus() const { return m_randFokus; }
    void SetBorderColorFocus(uint farbe);
    uint BackColorFrom() const { return m_von; }
    void SetBackColorFrom(uint farbe);
    uint BackColorTo() const { return m_bis; }
    void SetBackColorTo(uint farbe);
    uint ForeColor() const { return m_schrift; }
    void SetForeColor(uint farbe);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_stil = 5;
    uint m_rand;
    uint m_randFokus;
    uint m_von;
    uint m_bis;
    uint m_schrift = 0x80000012u; // button text
};
