#pragma once
// Progress bar and wait indicator.
//
// - SevProgress: a bar between Min and Max with a caption ("Datensätze 42 %")
//   and a gradient fill. Long work runs on the user-interface thread without
//   letting events run, so the bar paints itself at once when what it shows
//   changes (fill edge or percent), at most about 25 times a second.
// - SevWaitBar: an animated indicator for work of unknown length; Start,
//   Stop, IsRunning.
#include "sevbasis.h"

#include <QElapsedTimer>
#include <QWidget>

class QTimer;

class SevProgress : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Value READ Value WRITE SetValue NOTIFY Change)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(uint FillColorFrom READ FillColorFrom WRITE SetFillColorFrom)
    Q_PROPERTY(uint FillColorTo READ FillColorTo WRITE SetFillColorTo)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)

public:
    explicit SevProgress(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    void SetMin(int wert);
    int Max() const { return m_max; }
    void SetMax(int wert);
    int Value() const { return m_wert; }
    // Values outside Min..Max are held at the nearer end.
    void SetValue(int wert);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool ShowPercent() const { return m_prozentZeigen; }
    void SetShowPercent(bool an);
    uint BackColor() const { return m_grund; }
    void SetBackColor(uint farbe);
    uint BorderColor() const { return m_rand; }
    void SetBorderColor(uint farbe);
    uint FillColorFrom() const { return m_von; }
    void SetFillColorFrom(uint farbe);
    uint FillColorTo() const { return m_bis; }
    void SetFillColorTo(uint farbe);
    uint ForeColor() const { return m_schrift; }
    void SetForeColor(uint farbe);

    // 0..100.
    int Prozent() const;
    // The text shown on the bar.
    QString anzeigeText() const;
    // How often the bar painted itself (for tests of the blocked loop).
    int malZaehler() const { return m_gemalt; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void Change(int Value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fuellBreite() const;
    void zeigen();

    int m_min = 0;
    int m_max = 100;
    int m_wert = 0;
    QString m_caption;
    bool m_prozentZeigen = true;
    uint m_grund = 0x80000005u;
    uint m_rand;
    uint m_von;
    uint m_bis;
    uint m_schrift;
    int m_gezeigtBreite = -1;
    int m_gezeigtProzent = -1;
    int m_gemalt = 0;
    QElapsedTimer m_seitMalen;
};

class SevWaitBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool IsRunning READ IsRunning)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(uint BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit SevWaitBar(QWidget* parent = nullptr);

    Q_INVOKABLE void Start();
    Q_INVOKABLE void Stop();
    bool IsRunning() const;
    uint BackColor() const { return m_grund; }
    void SetBackColor(uint farbe);
    uint BorderColor() const { return m_rand; }
    void SetBorderColor(uint farbe);
    uint BarColor() const { return m_balken; }
    void SetBarColor(uint farbe);
    // Milliseconds between two steps of the animation.
    int Interval() const;
    void SetInterval(int ms);
    // Name for the accessibility ("Bitte warten" unless set).
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // Position of the moving light, 0..1 of a cycle.
    qreal phase() const { return m_phase; }
    // Sets the phase directly (for screenshots).
    void setPhase(qreal phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void schritt();

    QTimer* m_uhr;
    qreal m_phase = 0;
    QString m_caption;
    uint m_grund = 0x80000005u;
    uint m_rand;
    uint m_balken;
};
