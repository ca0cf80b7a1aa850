#pragma once
// The labelled text box: a caption area at the left, the text to the right of
// it, and on demand a selection button, a drop-down list and a check box.
//
//  [ Caption  | text ...................... | v | … | [x] CheckCaption ]
//
// - The selection button (ShowButton) acts by Format: 10 opens a file chooser
//   for database files, 11 a folder chooser (both through the chooser service
//   of dateiauswahl.h); a chosen path becomes the text. With another format
//   the button opens the drop-down list when the box offers one, otherwise it
//   only reports ButtonClick.
// - ListStyle 0 offers the drop-down list (arrow button, Alt+Down or F4). The
//   list is emptied with Clear and filled with AddItem; a pick becomes the text.
//   Setting ListIndex moves the list's selection and leaves the text alone.
// - Change is raised on every change of the text, by the user or the program.
//   Picked is raised when a value has been picked or confirmed: a pick from the
//   list, a path from a chooser, or Enter in a one-line box.
#include "sevbasis.h"

#include <QFont>
#include <QFrame>
#include <QStringList>

class DateiAuswahlService;

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

class SevText : public QFrame, public SevHinweis {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int CaptionWidth READ CaptionWidth WRITE SetCaptionWidth)
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY Change USER true)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(uint BorderColorFocus READ BorderColorFocus WRITE SetBorderColorFocus)
    Q_PROPERTY(QString ToolTip READ ToolTip WRITE SetToolTip)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool BalloonTip READ BalloonTip WRITE SetBalloonTip)
    Q_PROPERTY(QString ToolTipTitle READ ToolTipTitle WRITE SetToolTipTitle)
    Q_PROPERTY(QString ButtonToolTip READ ButtonToolTip WRITE SetButtonToolTip)
    Q_PROPERTY(int Format READ Format WRITE SetFormat)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)
    Q_PROPERTY(int ListStyle READ ListStyle WRITE SetListStyle)
    Q_PROPERTY(int ListIndex READ ListIndex WRITE SetListIndex)
    Q_PROPERTY(int ListCount READ ListCount)
    Q_PROPERTY(bool ShowCheckBox READ ShowCheckBox WRITE SetShowCheckBox)
    Q_PROPERTY(int CheckValue READ CheckValue WRITE SetCheckValue)
    Q_PROPERTY(QString CheckCaption READ CheckCaption WRITE SetCheckCaption)

public:
    // Formats with a meaning for the selection button.
    static constexpr int FormatDatei = 10;
    static constexpr int FormatOrdner = 11;
    // The filter of the file chooser.
    static QString DatenbankFilter();
    // Who answers the selection button of the file and folder formats: the
    // window passes its context's service; without one Qt's dialogs open.
    void setDateiAuswahl(DateiAuswahlService* dienst) { m_dateiauswahl = dienst; }

    explicit SevText(QWidget* parent = nullptr);
    ~SevText() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // Width of the caption area in pixels at 96 dpi (scaled with the screen).
    int CaptionWidth() const { return m_captionBreite; }
    void SetCaptionWidth(int breite);
    // Font of the caption; bold by default.
    QFont CaptionFont() const { return m_captionFont; }
    void SetCaptionFont(const QFont& font);
    // The caption's font as drawn: made smaller where the caption would not fit its area.
    QFont GezeichneteCaptionSchrift() const;

    QString Text() const;
    void SetText(const QString& text);
    // 0 = no limit.
    int MaxLength() const { return m_maxLaenge; }
    void SetMaxLength(int laenge);
    // Several lines with a vertical scroll bar; Enter starts a new line.
    bool MultiLine() const { return m_mehrzeilig; }
    void SetMultiLine(bool an);
    bool Locked() const { return m_gesperrt; }
    void SetLocked(bool an);

    uint BackColor() const { return m_backColor; }
    void SetBackColor(uint farbe);
    uint ForeColor() const { return m_foreColor; }
    void SetForeColor(uint farbe);
    uint BorderColor() const { return m_borderColor; }
    void SetBorderColor(uint farbe);
    uint BorderColorFocus() const { return m_borderColorFocus; }
    void SetBorderColorFocus(uint farbe);

    QString ButtonToolTip() const { return m_buttonToolTip; }
    void SetButtonToolTip(const QString& text);
    int Format() const { return m_format; }
    void SetFormat(int format);
    bool ShowButton() const { return m_knopfSichtbar; }
    void SetShowButton(bool an);

    // 0 = the box offers its drop-down list; any other value = no list.
    int ListStyle() const { return m_listStyle; }
    void SetListStyle(int stil);
    int ListIndex() const;
    void SetListIndex(int index);
    int ListCount() const;
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void AddItem(const QString& eintrag);
    Q_INVOKABLE QString List(int index) const;

    bool ShowCheckBox() const { return m_pruefSichtbar; }
    void SetShowCheckBox(bool an);
    // 1 = ticked, 0 = not ticked.
    int CheckValue() const;
    void SetCheckValue(int wert);
    QString CheckCaption() const { return m_pruefCaption; }
    void SetCheckCaption(const QString& caption);

    // Puts the keyboard focus into the text.
    Q_INVOKABLE void SetFocus();
    // Selects the whole text so typing replaces it, and raises Clicked.
    Q_INVOKABLE void Click();

    // Opens and closes the drop-down list (nothing happens without list or entries).
    void ListeOeffnen();
    void ListeSchliessen();
    bool ListeOffen() const;

    // The parts, for the windows' tests and the accessibility.
    QWidget* eingabe() const; // the widget that takes the typed text
    QToolButton* auswahlKnopf() const { return m_auswahlKnopf; }
    QToolButton* listenKnopf() const { return m_listenKnopf; }
    QListWidget* liste() const { return m_liste; }
    QCheckBox* pruefKaestchen() const { return m_pruef; }
    bool hatFokus() const { return m_fokus; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void Change();
    void Picked();
    void ButtonClick();
    void CheckClick();
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void anordnen();
    void farbenAnwenden();
    void knoepfeAnpassen();
    void auswahlKnopfGedrueckt();
    void eintragGewaehlt(int zeile);
    void mehrzeiligGeaendert();
    int captionPixel() const;
    int pruefBreite() const;

    QString m_caption;
    int m_captionBreite = 100;
    QFont m_captionFont;
    bool m_captionFontGesetzt = false;
    int m_maxLaenge = 0;
    bool m_mehrzeilig = false;
    bool m_gesperrt = false;
    uint m_backColor = 0x80000005u;
    uint m_foreColor = 0x80000008u;
    uint m_borderColor;
    uint m_borderColorFocus;
    QString m_buttonToolTip;
    int m_format = 0;
    DateiAuswahlService* m_dateiauswahl = nullptr;
    bool m_knopfSichtbar = false;
    int m_listStyle = 1;
    bool m_pruefSichtbar = false;
    QString m_pruefCaption;
    bool m_fokus = false;
    bool m_kuerzen = false;

    QLineEdit* m_zeile = nullptr;
    QPlainTextEdit* m_feld = nullptr;
    QToolButton* m_listenKnopf = nullptr;
    QToolButton* m_auswahlKnopf = nullptr;
    QCheckBox* m_pruef = nullptr;
    QListWidget* m_liste = nullptr;
};
