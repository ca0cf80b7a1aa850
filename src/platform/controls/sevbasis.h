#pragma once
// Common parts of our control pack: the hint texts every control carries, the
// balloon hint with its bold title line, colour numbers and the accessibility
// of the controls that Qt does not know by their base class.
//
// Every control exposes its settings as Qt properties under the names the
// windows use (Text, Caption, BackColor, ToolTip ...), so the form helpers can
// treat the controls alike. Colours are colour numbers (blue*65536 +
// green*256 + red; top bit set = system colour), see platform/widgets/einheiten.h.
// Getters carry the property's name, setters "Set" in front of it.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// Colour number -> colour (system colours through the palette).
QColor SevFarbe(quint32 zahl);

// The hint texts of a control:
//  - ToolTip: the control's own hint text,
//  - ToolTipText: the general hint text of the platform,
//  - BalloonTip: show the hint as a balloon with a bold title line,
//  - ToolTipTitle: that title.
// A balloon shows ToolTip (ToolTipText when ToolTip is empty); a plain hint
// shows ToolTipText (ToolTip when ToolTipText is empty). An empty text shows
// no hint at all, title or not.
class SevHinweis {
public:
    QString ToolTip() const { return m_toolTip; }
    void SetToolTip(const QString& text);
    QString ToolTipText() const { return m_toolTipText; }
    void SetToolTipText(const QString& text);
    bool BalloonTip() const { return m_balloon; }
    void SetBalloonTip(bool an);
    QString ToolTipTitle() const { return m_titel; }
    void SetToolTipTitle(const QString& titel);

    // The hint as it is shown (plain text, without the title).
    QString angezeigterHinweis() const;

protected:
    explicit SevHinweis(QWidget* ziel) : m_ziel(ziel) {}
    ~SevHinweis() = default;
    SevHinweis(const SevHinweis&) = delete;
    SevHinweis& operator=(const SevHinweis&) = delete;

private:
    void anwenden();

    QWidget* m_ziel;
    QString m_toolTip;
    QString m_toolTipText;
    QString m_titel;
    bool m_balloon = false;
};

// The rich text of a balloon hint: the title bold on its own line, then the text.
QString SevBallonText(const QString& titel, const QString& text);

// A font in which the text fits the width: the font itself when the text
// fits, else a narrower cut of it, else a smaller size down to 80 %. Captions
// are laid out for a narrow system font; wider fonts must still show them whole.
QFont SevSchriftEinpassen(const QFont& font, const QString& text, int breite);

// Registers the accessibility of the pack's own widgets once (roles and
// values for the labelled text box, progress bar, wait indicator and link
// label). Every control calls it when it is made.
void SevZugaenglichkeitEinrichten();
