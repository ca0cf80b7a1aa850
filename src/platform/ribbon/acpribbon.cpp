/*
 * Builds a tabbed command bar from flat descriptions: tabs, categories keyed to a tab id, and
 * buttons keyed to a category id. The Add calls only record entries and mark the bar changed;
 * Refresh() turns them into pages of grouped tool buttons, keeps the tab that was shown, and
 * applies the theme's style sheet when needed. Clicking a tab switches the page and emits
 * TabClick; clicking a button emits ButtonClick and triggers its action. Lookups by id either read
 * the recorded lists or search the built buttons, so the latter find nothing before the first
 * Refresh().
 */
#include "acpribbon.h"

#include "platform/widgets/einheiten.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The nine colours of one theme, filled into the style sheet as its placeholders %1 to %9 in this
// order.
struct ThemaFarben {
    QColor grund;      // the control's background, also given to the client area
    QColor panelOben;  // top and bottom of the button panel's gradient
    QColor panelUnten;
    QColor text;       // button and tab captions
    QColor tabAktiv;   // background of the selected tab
    QColor hover;      // button under the mouse
    QColor gedrueckt;  // button pressed
    QColor rand;       // panel and group borders
    QColor gruppe;     // category captions
};

// The four themes are built once, on first use, and returned by reference.
const ThemaFarben& farben(int theme) {
    static const ThemaFarben themen[4] = {
        // 0 black
        {QColor(30, 30, 30), QColor(62, 62, 66), QColor(40, 40, 43), QColor(238, 238, 238), QColor(62, 62, 66),
         QColor(86, 86, 92), QColor(0, 122, 204), QColor(85, 85, 90), QColor(170, 170, 175)},
        // 1 blue
        {QColor(191, 219, 255), QColor(233, 242, 255), QColor(196, 221, 253), QColor(21, 66, 139),
         QColor(233, 242, 255), QColor(255, 231, 162), QColor(255, 189, 105), QColor(141, 178, 227),
         QColor(62, 106, 170)},
        // 2 silver
        {QColor(208, 212, 217), QColor(248, 249, 250), QColor(220, 223, 228), QColor(60, 66, 76),
         QColor(248, 249, 250), QColor(255, 231, 162), QColor(255, 189, 105), QColor(165, 170, 178),
         QColor(100, 106, 116)},
        // 3 green text on dark
        {QColor(64, 64, 64), QColor(78, 78, 78), QColor(50, 50, 50), QColor(126, 224, 126), QColor(78, 78, 78),
         QColor(70, 104, 70), QColor(46, 139, 87), QColor(100, 100, 100), QColor(150, 200, 150)},
    };
    // A theme outside 0 to 3 falls back to black, as in setTheme().
    return themen[theme < 0 || theme > 3 ? 0 : theme];
}

// A doubled "&&" stands for a literal ampersand and survives; single ones are dropped, so
// "Spei&chern && Schließen" becomes "Speichern & Schließen".
QString ohneMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// "#rrggbb", the form the style sheet takes; any alpha is dropped.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

} // namespace

// The bar is a tab row over a stack of pages, one page per tab in the same order, so tab index and
// page index always refer to the same tab.
ACPRibbon::ACPRibbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ACPRibbon1"));
    setAccessibleName(QStringLiteral("Befehlsleiste"));
    // Without this attribute a plain QWidget would not paint the background the style sheet gives
    // it.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_seiten = new QStackedWidget(this);
    m_seiten->setObjectName(QStringLiteral("ribbonSeiten"));
    layout->addWidget(m_tabBar);
    layout->addWidget(m_seiten, 1);
    // The index is checked because the tab row can have fewer entries than m_tabs, and a row
    // emptied by removal reports -1.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_seiten->setCurrentIndex(index);
        if (index >= 0 && index < m_tabs.size())
            Q_EMIT TabClick(m_tabs[index].id);
    });
    stilSetzen();
}

void ACPRibbon::setTheme(int theme) {
    // An out-of-range theme is stored as 0; stilSetzen() then applies it only if it differs from
    // the one last applied.
    m_theme = (theme < 0 || theme > 3) ? 0 : theme;
    stilSetzen();
}

// The images are looked up by button picture number at the next rebuild, so already built buttons
// keep their icons until Refresh().
void ACPRibbon::setImageList(const ImageList& liste) {
    m_bilder = liste;
    m_veraendert = true;
}

QColor ACPRibbon::hintergrundFarbe() const {
    return farben(m_theme).grund;
}

QColor ACPRibbon::textFarbe() const {
    return farben(m_theme).text;
}

// The theme's background colour as a number, through ZahlAusFarbe.
quint32 ACPRibbon::BackColor() const {
    return ZahlAusFarbe(hintergrundFarbe());
}

// Nothing is shown until Refresh(); the tabs appear in the order they were added, and duplicate
// ids are not checked.
void ACPRibbon::AddTab(const QString& zID, const QString& zCaption) {
    m_tabs.append({zID, zCaption});
    m_veraendert = true;
}

void ACPRibbon::AddCat(const QString& zID, const QString& zTab, const QString& zCaption, bool zDlgButton) {
    m_cats.append({zID, zTab, zCaption, zDlgButton});
    m_veraendert = true;
}

// A picture of 0 or less means a button without icon; `aktion` may be null, in which case a click
// only emits ButtonClick.
void ACPRibbon::AddButton(const QString& zID, const QString& zSubCat, const QString& zCaption, int zPicture,
                          bool zMore, const QString& zToolTip, QAction* aktion) {
    m_knoepfe.append({zID, zSubCat, zCaption, zToolTip, zPicture, zMore, aktion});
    m_veraendert = true;
}

// Takes the parent's width and keeps the own height; without a parent only the layout is told to
// recalculate.
void ACPRibbon::Resize() {
    if (parentWidget())
        resize(parentWidget()->width(), height());
    updateGeometry();
}

// Rebuilds only after an Add call or a new image list; the style sheet is then reapplied because
// the rebuild cleared the applied theme.
void ACPRibbon::Refresh() {
    if (m_veraendert)
        neuAufbauen();
    stilSetzen();
    update();
}

// Every page and button is thrown away and made again from the recorded lists, in the order the
// tabs, categories and buttons were added.
void ACPRibbon::neuAufbauen() {
    m_veraendert = false;
    // Rebuilt buttons take the theme's style sheet only when it is set again.
    m_angewandtesThema = -1;
    // Read before the tabs are removed, so the same tab can be shown again afterwards.
    const QString vorher = aktuellerTab();
    // Signals are blocked, so removing and re-adding tabs emits no TabClick; this is also why the
    // stack's page is set by hand at the end.
    QSignalBlocker sperre(m_tabBar);
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(0);
    // Deleting each page also deletes its groups, buttons and their click connections.
    while (m_seiten->count() > 0) {
        QWidget* w = m_seiten->widget(0);
        m_seiten->removeWidget(w);
        delete w;
    }
    for (const Tab& tab : std::as_const(m_tabs)) {
        m_tabBar->addTab(tab.caption);
        m_tabBar->setAccessibleTabName(m_tabBar->count() - 1, ohneMnemonic(tab.caption));
        auto* seite = new QWidget(m_seiten);
        seite->setObjectName(QStringLiteral("seite_") + tab.id);
        auto* zeile = new QHBoxLayout(seite);
        zeile->setContentsMargins(4, 3, 4, 3);
        zeile->setSpacing(4);
        // A category whose tab id matches no tab is never shown, nor are its buttons.
        for (const Cat& cat : std::as_const(m_cats)) {
            if (cat.tab != tab.id)
                continue;
            auto* gruppe = new QFrame(seite);
            gruppe->setObjectName(QStringLiteral("kategorie_") + cat.id);
            gruppe->setProperty("ribbonGruppe", true);
            gruppe->setAccessibleName(cat.caption);
            auto* spalte = new QVBoxLayout(gruppe);
            spalte->setContentsMargins(4, 2, 4, 1);
            spalte->setSpacing(0);
            auto* knopfZeile = new QHBoxLayout;
            knopfZeile->setSpacing(2);
            // Buttons are matched to categories by id, so a button with an unknown category stays
            // unbuilt and button() will not find it.
            for (const Knopf& k : std::as_const(m_knoepfe)) {
                if (k.cat != cat.id)
                    continue;
                auto* b = new QToolButton(gruppe);
                b->setObjectName(k.id);
                b->setProperty("ribbonId", k.id);
                // An "&" in the caption marks the mnemonic; names and tips show the plain caption.
                const QString klartext = ohneMnemonic(k.caption);
                b->setText(k.caption);
                b->setAccessibleName(klartext);
                b->setToolTip(k.tooltip.isEmpty() ? klartext : k.tooltip);
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                b->setAutoRaise(true);
                b->setIconSize(QSize(32, 32));
                b->setMinimumWidth(64);
                b->setFocusPolicy(Qt::TabFocus);
                // Pictures of 0 or less leave the button without icon.
                if (k.bild > 0)
                    b->setIcon(m_bilder.Bild(k.bild));
                // The ribbon filters each button's keys so that Return and Enter press it, see
                // eventFilter().
                b->installEventFilter(this);
                const QString id = k.id;
                // A QPointer, so an action deleted after the build is noticed and not triggered.
                const QPointer<QAction> aktion = k.aktion;
                // ButtonClick goes out first, then the action runs.
                connect(b, &QToolButton::clicked, this, [this, id, klartext, aktion] {
                    Q_EMIT ButtonClick(id, klartext);
                    if (aktion)
                        aktion->trigger();
                });
                knopfZeile->addWidget(b);
            }
            // The button row is packed to the left, the caption label sits under it.
            knopfZeile->addStretch(0);
            spalte->addLayout(knopfZeile, 1);
            auto* titel = new QLabel(cat.caption, gruppe);
            titel->setObjectName(QStringLiteral("kategorieTitel"));
            titel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            spalte->addWidget(titel);
            zeile->addWidget(gruppe);
        }
        // The stretch at the end keeps the groups packed to the left of the page.
        zeile->addStretch(1);
        m_seiten->addWidget(seite);
    }
    // The first tab added is the one shown, unless one was already chosen.
    int index = 0;
    // When several tabs share the remembered id, the last of them is chosen.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].id == vorher)
            index = i;
    // With no tabs there is nothing to select, and the row stays empty.
    if (!m_tabs.isEmpty()) {
        m_tabBar->setCurrentIndex(index);
        m_seiten->setCurrentIndex(index);
    }
}

void ACPRibbon::stilSetzen() {
    // A style sheet re-polishes every child: set it only when the theme
    // changed or the buttons were rebuilt (rebuilt buttons did not reliably
    // take the colours on by themselves), not on every refresh.
    if (m_angewandtesThema == m_theme)
        return;
    m_angewandtesThema = m_theme;
    // The placeholders follow the member order: %1 grund, %2 and %3 the panel gradient, %4 text,
    // %5 tabAktiv, %6 hover, %7 gedrueckt, %8 rand, %9 gruppe.
    const ThemaFarben& f = farben(m_theme);
    setStyleSheet(QStringLiteral(
        "ACPRibbon { background: %1; }"
        "QTabBar { background: %1; }"
        "QTabBar::tab { color: %4; background: transparent; padding: 4px 16px; margin: 2px 1px 0 1px;"
        "  border: 1px solid transparent; border-bottom: none; border-top-left-radius: 4px;"
        "  border-top-right-radius: 4px; font-weight: 600; }"
        "QTabBar::tab:selected { background: %5; border-color: %8; }"
        "QTabBar::tab:hover:!selected { background: %6; }"
        "QStackedWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);"
        "  border: 1px solid %8; border-radius: 3px; margin: 0 2px 2px 2px; }"
        "QStackedWidget > QWidget { background: transparent; border: none; }"
        "QFrame[ribbonGruppe=\"true\"] { background: transparent; border: none; border-right: 1px solid %8;"
        "  margin: 0; }"
        "QLabel#kategorieTitel { color: %9; background: transparent; border: none; font-size: 8pt; }"
        "QToolButton { color: %4; background: transparent; border: 1px solid transparent; border-radius: 3px;"
        "  padding: 2px 4px; }"
        "QToolButton:hover { background: %6; border-color: %7; }"
        "QToolButton:pressed { background: %7; }"
        "QToolButton:focus { border-color: %7; }")
                      .arg(css(f.grund), css(f.panelOben), css(f.panelUnten), css(f.text), css(f.tabAktiv),
                           css(f.hover), css(f.gedrueckt), css(f.rand), css(f.gruppe)));
}

// Return and keypad Enter press the focused button, as Space does.
bool ACPRibbon::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* taste = static_cast<QKeyEvent*>(event);
        auto* b = qobject_cast<QToolButton*>(obj);
        // Key_Enter is the keypad's key; it carries the keypad modifier, which the test below
        // ignores.
        const bool eingabe = taste->key() == Qt::Key_Return || taste->key() == Qt::Key_Enter;
        // Held keys repeat, so a repeated press is passed on and a held key clicks once; with
        // Shift, Ctrl or Alt held the key is also left alone.
        if (b && eingabe && !taste->isAutoRepeat() &&
            (taste->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            b->click();
            return true;
        }
    }
    // Every other event, and every key not handled above, goes on unchanged.
    return QWidget::eventFilter(obj, event);
}

// Read from the recorded tabs, so these lists reflect Add calls at once, before any Refresh().
QStringList ACPRibbon::tabIds() const {
    QStringList ids;
    for (const Tab& t : m_tabs)
        ids << t.id;
    return ids;
}

QStringList ACPRibbon::catIds(const QString& tabId) const {
    QStringList ids;
    for (const Cat& c : m_cats)
        if (c.tab == tabId)
            ids << c.id;
    return ids;
}

QStringList ACPRibbon::buttonIds(const QString& catId) const {
    QStringList ids;
    for (const Knopf& k : m_knoepfe)
        if (k.cat == catId)
            ids << k.id;
    return ids;
}

// Searches the built buttons, so it is null before the first Refresh() and for buttons not yet
// built; with duplicate ids the first one found is returned.
QToolButton* ACPRibbon::button(const QString& id) const {
    const auto knoepfe = m_seiten->findChildren<QToolButton*>();
    for (QToolButton* b : knoepfe)
        if (b->property("ribbonId").toString() == id)
            return b;
    return nullptr;
}

QString ACPRibbon::aktuellerTab() const {
    const int i = m_tabBar->currentIndex();
    // Empty when no tab is selected, or when the selected index has no entry in the tab row yet.
    return (i >= 0 && i < m_tabs.size() && i < m_tabBar->count()) ? m_tabs[i].id : QString();
}

// Only selects tabs already in the tab row; a change of index switches the page and emits TabClick
// through the connection made in the constructor, and with duplicate ids the last match ends up
// selected.
void ACPRibbon::tabWaehlen(const QString& tabId) {
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].id == tabId)
            m_tabBar->setCurrentIndex(i);
}
