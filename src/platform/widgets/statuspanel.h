#pragma once
// A panel of the status bar: a label that asks for a preferred width but can
// shrink to almost nothing, shortening its text with "…" instead of running
// into the next panel. text() keeps the whole text.
#include <QLabel>

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(const QString& text, QWidget* parent = nullptr);
    void setBevorzugteBreite(int pixel);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn in the current width.
    QString sichtbarerText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_breite = 0;
};
