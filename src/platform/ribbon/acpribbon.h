#pragma once
// The command bar: tabs of categories of large buttons, drawn in one of four
// themes (0 black, 1 blue, 2 silver, 3 green on dark). The program adds tabs,
// categories and buttons, sets the theme and listens to ButtonClick.
#include "imagelist.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QAction;
class QStackedWidget;
class QTabBar;
class QToolButton;

class ACPRibbon : public QWidget {
    Q_OBJECT
public:
    explicit ACPRibbon(QWidget* parent = nullptr);

    // 0 black, 1 blue, 2 silver, 3 green; a value below 0 or above 3 selects 0.
    int Theme() const { return m_theme; }
    void setTheme(int theme);
    void setImageList(const ImageList& liste);
    // Background colour of the current theme, as a colour number.
    quint32 BackColor() const;
    QColor hintergrundFarbe() const;
    // Colour of the captions in the current theme.
    QColor textFarbe() const;

    void AddTab(const QString& zID, const QString& zCaption);
    void AddCat(const QString& zID, const QString& zTab, const QString& zCaption, bool zDlgButton);
    // aktion: triggered after the button's ButtonClick; without one the button only raises ButtonClick.
    void AddButton(const QString& zID, const QString& zSubCat, const QString& zCaption, int zPicture, bool zMore,
                   const QString& zToolTip = QString(), QAction* aktion = nullptr);
    // Fits the control to its current size.
    void Resize();
    // Lays out and redraws all tabs, categories and buttons.
    void Refresh();

    // Inspection for the program and its tests.
    QStringList tabIds() const;
    QStringList catIds(const QString& tabId) const;
    QStringList buttonIds(const QString& catId) const;
    QToolButton* button(const QString& id) const;
    QString aktuellerTab() const;
    void tabWaehlen(const QString& tabId);

Q_SIGNALS:
    void ButtonClick(const QString& ID, const QString& Caption);
    void TabClick(const QString& ID);
    void CatClick(const QString& ID);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    struct Tab {
        QString id, caption;
    };
    struct Cat {
        QString id, tab, caption;
        bool dlgButton = false;
    };
    struct Knopf {
        QString id, cat, caption, tooltip;
        int bild = 0;
        bool mehr = false;
        QAction* aktion = nullptr;
    };

    void neuAufbauen();
    void stilSetzen();

    int m_theme = 0;
    int m_angewandtesThema = -1; // theme whose style sheet is set

    ImageList m_bilder;
    QList<Tab> m_tabs;
    QList<Cat> m_cats;
    QList<Knopf> m_knoepfe;
    bool m_veraendert = true;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_seiten = nullptr;
};
