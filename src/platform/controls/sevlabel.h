#pragma once
// The link label: a text that acts like a link. It shows ForeColor, turns to
// HoverColor while the mouse is over it, may be underlined, and raises Click
// on a mouse click or on Enter/Space when it has the keyboard focus.
//
// LabelStyle 1 is the link (hand cursor, hover colour, takes the focus with
// Tab); LabelStyle 0 a plain label. BackStyle 0 lets the background through
// (the label sits on pictures); 1 fills it with BackColor.
// Alignment: 0 left, 1 right, 2 centre.
#include "sevbasis.h"

#include <QWidget>

class SevLabel : public QWidget, public SevHinweis {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(uint HoverColor READ HoverColor WRITE SetHoverColor)
    Q_PROPERTY(bool Underline READ Underline WRITE SetUnderline)
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int LabelStyle READ LabelStyle WRITE SetLabelStyle)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(int BackStyle READ BackStyle WRITE SetBackStyle)
    Q_PROPERTY(bool Hover READ Hover)
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE SetToolTip)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool BalloonTip READ BalloonTip WRITE SetBalloonTip)
    Q_PROPERTY(QString ToolTipTitle READ ToolTipTitle WRITE SetToolTipTitle)

public:
    explicit SevLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    uint ForeColor() const { return m_farbe; }
    void SetForeColor(uint farbe);
    uint HoverColor() const { return m_hoverFarbe; }
    void SetHoverColor(uint farbe);
    bool Underline() const { return m_unterstrichen; }
    void SetUnderline(bool an);
    int Alignment() const { return m_ausrichtung; }
    void SetAlignment(int ausrichtung);
    int LabelStyle() const { return m_stil; }
    void SetLabelStyle(int stil);
    uint BackColor() const { return m_grund; }
    void SetBackColor(uint farbe);
    int BackStyle() const { return m_grundStil; }
    void SetBackStyle(int stil);
    // The mouse is over the label.
    bool Hover() const { return m_hover; }
    // The colour the text is drawn in right now.
    QColor aktuelleFarbe() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stilAnwenden();

    QString m_caption;
    uint m_farbe;
    uint m_hoverFarbe;
    bool m_unterstrichen = false;
    int m_ausrichtung = 0;
    int m_stil = 1;
    uint m_grund = 0x80000005u;
    int m_grundStil = 0;
    bool m_hover = false;
    bool m_gedrueckt = false;
};
