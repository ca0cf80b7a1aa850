/*
 * Implements the labelled text box as a frame that owns a one-line editor, a multi-line editor
 * built on first need, an arrow button, a selection button, a check box and a popup list, and
 * paints the caption area, check area and border itself. Each setter stores its value and then
 * brings the children into line through knoepfeAnpassen (which buttons show), anordnen (geometry,
 * laid out from the right edge leftwards) and farbenAnwenden (palettes). Text passes through Text
 * and SetText, which turn line endings into carriage return plus line feed and back for the
 * multi-line editor. One event filter, installed on the editors, the selection button, the check
 * box and the list, tracks the focus for the border colour, opens the list on F4 or Alt+Down, and
 * handles Escape and arrow clicks while the list is open. Picks from the list or a chooser go
 * through SetText, so Change comes first and Picked follows.
 */
#include "sevtext.h"

#include "platform/widgets/qtdateiauswahl.h"
#include "platform/widgets/einheiten.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Small symbols for the box's buttons, drawn so they need no picture files.
QIcon pfeilSymbol() {
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 82, 98), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A downward chevron: from the left point down to its tip at (8, 10) and back up, centred in
    // the 16-pixel square.
    p.drawPolyline(QPolygonF{QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)});
    return QIcon(bild);
}

QIcon punkteSymbol() {
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 82, 98));
    // Three dots at x 4, 8 and 12 on the same height, each with a radius of 1.3 pixels.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(4 + i * 4, 9.5), 1.3, 1.3);
    return QIcon(bild);
}

// Caption area: a light grey that sets the caption apart from the white field.
const QColor CaptionOben(250, 251, 253);
const QColor CaptionUnten(232, 236, 242);
const QColor CaptionSchrift(30, 42, 58);
const QColor Trennlinie(214, 220, 228);

// The popup shows at most this many rows; with more entries the list scrolls.
constexpr int ListeMaxZeilen = 8;

} // namespace

// Filter groups are separated by double semicolons; the group that takes in every file comes last.
QString SevText::DatenbankFilter() {
    return QStringLiteral("Datenbanken und CSV-Dateien (*.db *.sqlite *.sqlite3 *.mdb *.accdb *.csv *.txt);;"
                          "Datenbanken (*.db *.sqlite *.sqlite3 *.mdb *.accdb);;CSV-Dateien (*.csv *.txt);;"
                          "Alle Dateien (*)");
}

// The children are created before farbenAnwenden and knoepfeAnpassen run at the end, because both
// read them; the border colours get their defaults here, as their fields have no initialisers.
SevText::SevText(QWidget* parent) : QFrame(parent), SevHinweis(this) {
    SevZugaenglichkeitEinrichten();
    m_borderColor = RGB(166, 176, 190);
    m_borderColorFocus = RGB(0, 120, 215);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover, true);

    m_zeile = new QLineEdit(this);
    m_zeile->setObjectName(QStringLiteral("eingabe"));
    m_zeile->setFrame(false);
    // The filter on the line sees its focus changes and the keys that open the list.
    m_zeile->installEventFilter(this);
    // textChanged also fires on changes made by the program, so SetText raises Change as well.
    connect(m_zeile, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    connect(m_zeile, &QLineEdit::returnPressed, this, [this] { Q_EMIT Picked(); });
    setFocusPolicy(Qt::StrongFocus);
    // Focusing the box focuses the line; SetMultiLine moves this proxy to whichever editor is
    // shown.
    setFocusProxy(m_zeile);

    m_listenKnopf = new QToolButton(this);
    m_listenKnopf->setObjectName(QStringLiteral("listenKnopf"));
    m_listenKnopf->setIcon(pfeilSymbol());
    m_listenKnopf->setAutoRaise(true);
    // With no focus, a click on the arrow leaves the keyboard focus where it is.
    m_listenKnopf->setFocusPolicy(Qt::NoFocus);
    m_listenKnopf->setCursor(Qt::ArrowCursor);
    m_listenKnopf->hide();
    connect(m_listenKnopf, &QToolButton::clicked, this, [this] {
        if (ListeOffen())
            ListeSchliessen();
        else
            ListeOeffnen();
    });

    m_auswahlKnopf = new QToolButton(this);
    m_auswahlKnopf->setObjectName(QStringLiteral("auswahlKnopf"));
    m_auswahlKnopf->setIcon(punkteSymbol());
    m_auswahlKnopf->setAutoRaise(true);
    // Reachable by Tab, but a mouse click does not take the focus; the filter lets its focus count
    // as the box's focus.
    m_auswahlKnopf->setFocusPolicy(Qt::TabFocus);
    m_auswahlKnopf->setCursor(Qt::ArrowCursor);
    m_auswahlKnopf->installEventFilter(this);
    m_auswahlKnopf->hide();
    connect(m_auswahlKnopf, &QToolButton::clicked, this, &SevText::auswahlKnopfGedrueckt);

    m_pruef = new QCheckBox(this);
    m_pruef->setObjectName(QStringLiteral("pruefKaestchen"));
    m_pruef->installEventFilter(this);
    m_pruef->hide();
    connect(m_pruef, &QCheckBox::clicked, this, [this] { Q_EMIT CheckClick(); });

    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("liste"));
    // The Popup flag makes the list a window of its own above everything, which Qt closes when the
    // mouse is pressed outside it.
    m_liste->setWindowFlags(Qt::Popup);
    m_liste->setFocusPolicy(Qt::StrongFocus);
    m_liste->setUniformItemSizes(true);
    m_liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setStyleSheet(QStringLiteral(
        "QListWidget { background: white; border: 1px solid #8a97a8; outline: 0; }"
        "QListWidget::item { padding: 2px 6px; border: 0; color: #1e2a3a; }"
        "QListWidget::item:hover { padding: 2px 6px; border: 0; background: #e8f1fc; }"
        "QListWidget::item:selected { padding: 2px 6px; border: 0; background: #cde4fb; color: #0b2540; }"));
    m_liste->installEventFilter(this);
    m_liste->hide();
    // Clicked and activated both lead to eintragGewaehlt, which ignores the second one because the
    // list is hidden by then.
    connect(m_liste, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { eintragGewaehlt(m_liste->row(item)); });
    connect(m_liste, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { eintragGewaehlt(m_liste->row(item)); });

    // knoepfeAnpassen ends with anordnen, so the first layout happens here too.
    farbenAnwenden();
    knoepfeAnpassen();
}

SevText::~SevText() = default;

// Scales the 96-dpi width to the screen: 100 at 144 dpi gives 150 pixels. A width of 0 or below
// means no caption area at all.
int SevText::captionPixel() const {
    if (m_captionBreite <= 0)
        return 0;
    return qRound(m_captionBreite * BildschirmDpi() / 96.0);
}

// The check box's own width plus 10 pixels: anordnen puts it 6 pixels past the separator line and
// makes it 7 pixels narrower than this.
int SevText::pruefBreite() const {
    return m_pruef->sizeHint().width() + 10;
}

void SevText::SetCaption(const QString& caption) {
    m_caption = caption;
    // The caption also names the editors for accessibility, and the check box as long as it has no
    // caption of its own.
    setAccessibleName(caption);
    m_zeile->setAccessibleName(caption);
    if (m_feld)
        m_feld->setAccessibleName(caption);
    if (m_pruefCaption.isEmpty())
        m_pruef->setAccessibleName(caption);
    update();
}

void SevText::SetCaptionWidth(int breite) {
    m_captionBreite = breite;
    // The caption width moves the left edge of the text, hence the new layout.
    anordnen();
    update();
}

void SevText::SetCaptionFont(const QFont& font) {
    m_captionFont = font;
    m_captionFontGesetzt = true;
    update();
}

// Bold applies only to the default font; a font set by SetCaptionFont is used as given. The width
// to fit into is that of the text area in paintEvent, which starts at x 7: a 100-pixel area leaves
// 89.
QFont SevText::GezeichneteCaptionSchrift() const {
    QFont f = m_captionFontGesetzt ? m_captionFont : font();
    if (!m_captionFontGesetzt)
        f.setBold(true);
    return SevSchriftEinpassen(f, m_caption, captionPixel() - 11);
}

QString SevText::Text() const {
    if (m_mehrzeilig) {
        // Lines are separated by carriage return and line feed, as the program expects.
        QString text = m_feld->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    return m_zeile->text();
}

// The plain text is only replaced when it differs, because setPlainText moves the cursor to the
// start and raises Change again.
void SevText::SetText(const QString& text) {
    if (m_mehrzeilig) {
        QString klar = text;
        klar.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (klar != m_feld->toPlainText())
            m_feld->setPlainText(klar);
        return;
    }
    m_zeile->setText(text);
}

void SevText::SetMaxLength(int laenge) {
    m_maxLaenge = qMax(0, laenge);
    m_zeile->setMaxLength(m_maxLaenge > 0 ? m_maxLaenge : 32767);
    if (m_feld)
        mehrzeiligGeaendert();
}

void SevText::SetMultiLine(bool an) {
    if (an == m_mehrzeilig)
        return;
    // The multi-line editor is made once and kept when the box turns back to one line.
    if (an && !m_feld) {
        m_feld = new QPlainTextEdit(this);
        m_feld->setObjectName(QStringLiteral("feld"));
        m_feld->setFrameShape(QFrame::NoFrame);
        m_feld->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_feld->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of inserting a tab character.
        m_feld->setTabChangesFocus(true);
        m_feld->setAccessibleName(m_caption);
        m_feld->installEventFilter(this);
        m_feld->document()->setDocumentMargin(2);
        connect(m_feld, &QPlainTextEdit::textChanged, this, &SevText::mehrzeiligGeaendert);
    }
    // Read before the flag flips, so the text comes from the editor that was shown until now.
    const QString text = Text();
    m_mehrzeilig = an;
    if (an) {
        QString klar = text;
        klar.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The blocker keeps the switch from raising Change, since the text itself stays the same.
        const QSignalBlocker sperre(m_feld);
        m_feld->setPlainText(klar);
        // Copies Locked, which may have been set before this editor existed.
        m_feld->setReadOnly(m_gesperrt);
        m_zeile->hide();
        m_feld->show();
        setFocusProxy(m_feld);
    } else {
        QString flach = text;
        // Lines are joined by a space: "a" and "b" on two lines become "a b".
        flach.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        const QSignalBlocker sperre(m_zeile);
        m_zeile->setText(flach);
        m_feld->hide();
        m_zeile->show();
        setFocusProxy(m_zeile);
    }
    // A new editor needs its colours, and the button sizes depend on the mode, hence colours and
    // layout again.
    farbenAnwenden();
    anordnen();
    update();
}

// setPlainText during the cut raises textChanged again; m_kuerzen makes that nested call return at
// once, so Change is raised only once.
void SevText::mehrzeiligGeaendert() {
    if (m_kuerzen)
        return;
    if (m_maxLaenge > 0 && m_feld->toPlainText().size() > m_maxLaenge) {
        // Typed or pasted past the limit: cut the surplus off, keep the cursor.
        m_kuerzen = true;
        const int position = m_feld->textCursor().position();
        const QString gekuerzt = m_feld->toPlainText().left(m_maxLaenge);
        m_feld->setPlainText(gekuerzt);
        QTextCursor c = m_feld->textCursor();
        // Example: limit 5, pasting makes "abcdefg" with the cursor at 7; the text becomes "abcde"
        // and the cursor stops at 5.
        c.setPosition(qMin(position, int(gekuerzt.size())));
        m_feld->setTextCursor(c);
        m_kuerzen = false;
    }
    Q_EMIT Change();
}

void SevText::SetLocked(bool an) {
    // Remembered so an editor made later by SetMultiLine is read-only too; a locked text can still
    // be focused and selected.
    m_gesperrt = an;
    m_zeile->setReadOnly(an);
    if (m_feld)
        m_feld->setReadOnly(an);
}

void SevText::SetBackColor(uint farbe) {
    m_backColor = farbe;
    farbenAnwenden();
    update();
}

void SevText::SetForeColor(uint farbe) {
    m_foreColor = farbe;
    farbenAnwenden();
}

void SevText::SetBorderColor(uint farbe) {
    m_borderColor = farbe;
    update();
}

void SevText::SetBorderColorFocus(uint farbe) {
    m_borderColorFocus = farbe;
    update();
}

void SevText::farbenAnwenden() {
    const QColor grund = SevFarbe(m_backColor);
    const QColor schrift = SevFarbe(m_foreColor);
    // Both editors get the colours; the multi-line one is skipped until it exists.
    for (QWidget* w : {static_cast<QWidget*>(m_zeile), static_cast<QWidget*>(m_feld)}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, grund);
        pal.setColor(QPalette::Text, schrift);
        w->setPalette(pal);
    }
    if (m_feld) {
        // The plain text editor paints its text area through its viewport, which gets the
        // background colour too.
        QPalette pal = m_feld->viewport()->palette();
        pal.setColor(QPalette::Base, grund);
        m_feld->viewport()->setPalette(pal);
    }
}

void SevText::SetButtonToolTip(const QString& text) {
    m_buttonToolTip = text;
    knoepfeAnpassen();
}

void SevText::SetFormat(int format) {
    // The button's hint is set by whoever sets up the window, not by the format.
    m_format = format;
    knoepfeAnpassen();
}

void SevText::SetShowButton(bool an) {
    m_knopfSichtbar = an;
    knoepfeAnpassen();
}

void SevText::SetListStyle(int stil) {
    m_listStyle = stil;
    // Any style other than 0 shuts an open list, since the box no longer offers it.
    if (stil != 0)
        ListeSchliessen();
    knoepfeAnpassen();
}

// Cases: list and format 0 with ShowButton show only the arrow, which then carries ButtonToolTip;
// list and format 10 or 11 show both buttons; no list with ShowButton shows only the selection
// button; ShowButton off with a list shows only the arrow.
void SevText::knoepfeAnpassen() {
    const bool liste = m_listStyle == 0;
    const bool waehler = m_format == FormatDatei || m_format == FormatOrdner;
    // A button without a chooser of its own is the list's arrow when the box has a list.
    const bool auswahl = m_knopfSichtbar && (waehler || !liste);
    m_listenKnopf->setVisible(liste);
    m_auswahlKnopf->setVisible(auswahl);

    // The selection button is wanted but the arrow stands in for it, so the arrow takes its hint.
    const bool verschmolzen = m_knopfSichtbar && !auswahl;
    const QString listenHinweis =
        verschmolzen && !m_buttonToolTip.isEmpty() ? m_buttonToolTip : QStringLiteral("Liste öffnen");
    m_listenKnopf->setToolTip(listenHinweis);
    m_listenKnopf->setAccessibleName(listenHinweis);
    m_auswahlKnopf->setToolTip(m_buttonToolTip);
    QString auswahlName = m_buttonToolTip;
    // Without a hint the accessible name follows the format.
    if (auswahlName.isEmpty())
        auswahlName = m_format == FormatDatei    ? QStringLiteral("Datei auswählen")
                      : m_format == FormatOrdner ? QStringLiteral("Ordner auswählen")
                                                 : QStringLiteral("Auswählen");
    m_auswahlKnopf->setAccessibleName(auswahlName);
    anordnen();
}

int SevText::ListIndex() const {
    return m_liste->currentRow();
}

void SevText::SetListIndex(int index) {
    // -1 clears the selection; any index outside the list is ignored. The text is not changed.
    if (index < -1 || index >= m_liste->count())
        return;
    m_liste->setCurrentRow(index);
}

int SevText::ListCount() const {
    return m_liste->count();
}

void SevText::Clear() {
    // Closed first so an open popup does not stay on screen empty; the text is kept.
    ListeSchliessen();
    m_liste->clear();
}

void SevText::AddItem(const QString& eintrag) {
    m_liste->addItem(eintrag);
}

QString SevText::List(int index) const {
    // An index outside the list gives an empty string.
    const QListWidgetItem* item = m_liste->item(index);
    return item ? item->text() : QString();
}

void SevText::SetShowCheckBox(bool an) {
    m_pruefSichtbar = an;
    m_pruef->setVisible(an);
    anordnen();
    update();
}

int SevText::CheckValue() const {
    return m_pruef->isChecked() ? 1 : 0;
}

void SevText::SetCheckValue(int wert) {
    m_pruef->setChecked(wert != 0);
}

void SevText::SetCheckCaption(const QString& caption) {
    m_pruefCaption = caption;
    m_pruef->setText(caption);
    m_pruef->setAccessibleName(caption.isEmpty() ? m_caption : caption);
    anordnen();
    update();
}

QWidget* SevText::eingabe() const {
    return m_mehrzeilig ? static_cast<QWidget*>(m_feld) : static_cast<QWidget*>(m_zeile);
}

void SevText::SetFocus() {
    eingabe()->setFocus(Qt::OtherFocusReason);
}

void SevText::Click() {
    if (m_mehrzeilig)
        m_feld->selectAll();
    else
        m_zeile->selectAll();
    Q_EMIT Clicked();
}

void SevText::auswahlKnopfGedrueckt() {
    // ButtonClick is raised for every format, before any chooser opens.
    Q_EMIT ButtonClick();
    QString gewaehlt;
    QtDateiAuswahl qtDialoge;
    // Without a service set, Qt's dialogs are used through a chooser that lives only during this
    // call.
    DateiAuswahlService* auswahl = m_dateiauswahl ? m_dateiauswahl : &qtDialoge;
    if (m_format == FormatDatei) {
        // The file chooser starts in the folder of the current path; an empty text gives no start
        // folder.
        const QString start = Text().isEmpty() ? QString() : QFileInfo(Text()).absolutePath();
        gewaehlt =
            auswahl->dateiOeffnen(window(), QStringLiteral("Datei auswählen"), start, DatenbankFilter());
    } else if (m_format == FormatOrdner) {
        gewaehlt = auswahl->ordnerWaehlen(window(), QStringLiteral("Ordner auswählen"), Text());
    } else {
        if (m_listStyle == 0)
            ListeOeffnen();
        return;
    }
    if (gewaehlt.isEmpty())
        return; // cancelled: the text stays
    SetText(gewaehlt);
    Q_EMIT Picked();
}

void SevText::ListeOeffnen() {
    // The list opens only with style 0, at least one entry and a visible box.
    if (m_listStyle != 0 || m_liste->count() == 0 || !isVisible())
        return;
    const int links = captionPixel();
    // Placed below the box from the caption's right edge, as wide as the rest of the box but at
    // least 120 pixels.
    const int breite = qMax(width() - links, 120);
    const int zeilen = qMin(m_liste->count(), ListeMaxZeilen);
    const int zeilenHoehe = qMax(m_liste->sizeHintForRow(0), fontMetrics().height() + 4);
    // Example: 20 entries, row height 20 and a frame width of 1 give 8 × 20 + 2 + 2 = 164 pixels.
    const int hoehe = zeilen * zeilenHoehe + 2 * m_liste->frameWidth() + 2;
    QPoint ort = mapToGlobal(QPoint(links, height()));
    // Open upwards when the screen has no room below.
    if (const QScreen* s = screen()) {
        const QRect frei = s->availableGeometry();
        // Opens upwards only when the list does not fit below and does fit above; ort.y() -
        // height() is the box's top edge.
        if (ort.y() + hoehe > frei.bottom() && ort.y() - height() - hoehe >= frei.top())
            ort.setY(ort.y() - height() - hoehe);
    }
    m_liste->setGeometry(QRect(ort, QSize(breite, hoehe)));
    if (m_liste->currentRow() < 0) {
        // Show the entry that matches the text, if any.
        const QList<QListWidgetItem*> gleich = m_liste->findItems(Text(), Qt::MatchExactly);
        if (!gleich.isEmpty())
            m_liste->setCurrentItem(gleich.first());
    }
    if (QListWidgetItem* aktuell = m_liste->currentItem())
        m_liste->scrollToItem(aktuell);
    m_liste->show();
    // The list takes the keys for moving and choosing; the popup reason keeps the box's focus
    // border on.
    m_liste->setFocus(Qt::PopupFocusReason);
}

void SevText::ListeSchliessen() {
    if (m_liste->isVisible())
        m_liste->hide();
}

bool SevText::ListeOffen() const {
    return m_liste->isVisible();
}

// The list is closed before SetText, so Change fires with the list already shut; the row comes
// from the list, so its item exists.
void SevText::eintragGewaehlt(int zeile) {
    // A click may report both "clicked" and "activated": only the first one counts.
    if (!m_liste->isVisible() || zeile < 0)
        return;
    ListeSchliessen();
    m_liste->setCurrentRow(zeile);
    SetText(m_liste->item(zeile)->text());
    eingabe()->setFocus(Qt::PopupFocusReason);
    Q_EMIT Picked();
}

bool SevText::eventFilter(QObject* obj, QEvent* event) {
    // The list is handled apart and never reaches the focus cases below.
    if (obj == m_liste) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ListeSchliessen();
            eingabe()->setFocus(Qt::PopupFocusReason);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on the arrow closes the open list; it must not open it again.
            const auto* maus = static_cast<QMouseEvent*>(event);
            const QPoint global = maus->globalPosition().toPoint();
            const QRect pfeil(m_listenKnopf->mapToGlobal(QPoint(0, 0)), m_listenKnopf->size());
            // Qt replays the press that closed a popup to the widget under the mouse; on the arrow
            // that replay would toggle the list open again, so it is dropped there only.
            m_liste->setAttribute(Qt::WA_NoMouseReplay, pfeil.contains(global));
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        m_fokus = true;
        update();
        break;
    case QEvent::FocusOut: {
        const QWidget* neu = QApplication::focusWidget();
        // The box keeps its focus look when the focus moves to another of its parts or into the
        // popup list.
        m_fokus = (neu && (isAncestorOf(neu) || neu == m_liste)) ||
                  static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
        update();
        break;
    }
    case QEvent::KeyPress: {
        // Only the editor now shown opens the list; the key is consumed only when the list is
        // offered.
        if (obj != eingabe())
            break;
        const auto* taste = static_cast<QKeyEvent*>(event);
        const bool oeffnen =
            taste->key() == Qt::Key_F4 || (taste->key() == Qt::Key_Down && (taste->modifiers() & Qt::AltModifier));
        if (oeffnen && m_listStyle == 0) {
            ListeOeffnen();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(obj, event);
}

void SevText::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    // A new font changes the check box's width and the line heights, so the parts are placed anew.
    if (event->type() == QEvent::FontChange)
        anordnen();
}

void SevText::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    anordnen();
}

void SevText::anordnen() {
    // Guards against layout before the constructor has made the parts.
    if (!m_zeile)
        return;
    // Example: width 300, height 24, caption 100 at 96 dpi, only the arrow shown, one line:
    // buttons 22 wide, arrow at x 277, text from x 105 and 172 pixels wide.
    const int h = height();
    const int innen = qMax(0, h - 2);
    const int cap = captionPixel();
    const int pruef = m_pruefSichtbar ? pruefBreite() : 0;
    int rechts = width() - 1 - pruef;
    // One-line buttons are as wide as the inner height, within 16 to 22; multi-line buttons sit at
    // the top, 22 wide and at most 22 high.
    const int knopfBreite = qBound(16, m_mehrzeilig ? 22 : innen, 22);
    const int knopfHoehe = m_mehrzeilig ? qMin(22, innen) : innen;
    if (m_auswahlKnopf->isVisibleTo(this)) {
        rechts -= knopfBreite;
        m_auswahlKnopf->setGeometry(rechts, 1, knopfBreite, knopfHoehe);
    }
    if (m_listenKnopf->isVisibleTo(this)) {
        rechts -= knopfBreite;
        m_listenKnopf->setGeometry(rechts, 1, knopfBreite, knopfHoehe);
    }
    const int links = cap > 0 ? cap + 1 : 1;
    const int einzug = m_mehrzeilig ? 1 : 4;
    const QRect feld(links + einzug, 1, qMax(0, rechts - links - einzug), innen);
    if (m_mehrzeilig && m_feld)
        m_feld->setGeometry(feld.adjusted(-einzug + 1, 0, 0, 0));
    else
        m_zeile->setGeometry(feld);
    if (pruef > 0)
        m_pruef->setGeometry(width() - 1 - pruef + 6, 1, pruef - 7, innen);
}

void SevText::paintEvent(QPaintEvent*) {
    // Drawn in layers: background, grey areas, caption, and the border last so it lies on top.
    QPainter p(this);
    const QRect r = rect();
    if (r.width() < 2 || r.height() < 2)
        return;
    const int cap = captionPixel();
    const int pruef = m_pruefSichtbar ? pruefBreite() : 0;
    const bool aktiv = isEnabled();

    // Field background.
    p.fillRect(r.adjusted(1, 1, -1, -1), aktiv ? SevFarbe(m_backColor) : QColor(240, 241, 243));

    // Caption area and check area in a soft grey.
    auto grauFlaeche = [&](const QRect& flaeche) {
        QLinearGradient verlauf(flaeche.topLeft(), flaeche.bottomLeft());
        verlauf.setColorAt(0, CaptionOben);
        verlauf.setColorAt(1, CaptionUnten);
        p.fillRect(flaeche, verlauf);
    };
    if (cap > 0) {
        grauFlaeche(QRect(1, 1, cap - 1, r.height() - 2));
        p.setPen(Trennlinie);
        p.drawLine(cap, 1, cap, r.height() - 2);
    }
    if (pruef > 0) {
        const int x = r.width() - 1 - pruef;
        grauFlaeche(QRect(x + 1, 1, pruef - 1, r.height() - 2));
        p.setPen(Trennlinie);
        p.drawLine(x, 1, x, r.height() - 2);
    }

    // Caption text.
    if (cap > 0 && !m_caption.isEmpty()) {
        const QFont f = GezeichneteCaptionSchrift();
        const int breite = cap - 11;
        p.setFont(f);
        p.setPen(aktiv ? CaptionSchrift : QColor(140, 146, 156));
        // In multi-line mode the caption sits in one line at the top; otherwise it is centred in
        // the whole height.
        const QRect textFlaeche(7, 1, breite, m_mehrzeilig ? QFontMetrics(f).height() + 6 : r.height() - 2);
        // A caption still too wide after the font was fitted is cut off with an ellipsis.
        const QString text = QFontMetrics(f).elidedText(m_caption, Qt::ElideRight, textFlaeche.width());
        p.drawText(textFlaeche, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Border: the focus colour while the box has the keyboard focus.
    const QColor rand = !aktiv ? QColor(200, 205, 212) : SevFarbe(m_fokus ? m_borderColorFocus : m_borderColor);
    p.setPen(rand);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

QSize SevText::sizeHint() const {
    // One line is at least 20 pixels high; the multi-line hint is four such lines.
    const int zeile = qMax(20, fontMetrics().height() + 8);
    return QSize(captionPixel() + 200, m_mehrzeilig ? zeile * 4 : zeile);
}

QSize SevText::minimumSizeHint() const {
    return QSize(captionPixel() + 40, qMax(16, fontMetrics().height() + 2));
}
