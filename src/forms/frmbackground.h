#pragma once
// The background window: fills the main window's client area behind all
// other windows and shows the maker's logo in its top right corner.
#include <QWidget>

class QLabel;

class frmBackground : public QWidget {
    Q_OBJECT
public:
    explicit frmBackground(QWidget* parent = nullptr);
    void setHintergrundFarbe(const QColor& farbe);
    QColor hintergrundFarbe() const;
    QLabel* ImgTarvo() const { return m_logo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Resize();
    QLabel* m_logo;
};

// The maker's logo, 270 x 150 pixels.
QPixmap TarvoLogo();
