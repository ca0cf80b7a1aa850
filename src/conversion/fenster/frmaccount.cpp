/*
 * Runs the account conversion window: the user picks a source kind, names a file, ODBC source or
 * connect string, connects to list its tables, picks a table with its source and target fields,
 * and then starts a conversion or undoes the last writing run. The connect button's caption, which
 * txtDaten_Change sets once all six boxes are filled, decides whether a click loads tables or
 * starts the run. oeffnen opens the source for each of these steps and asks for a login when the
 * source wants one. A run or an undo goes through a HintergrundLauf whose ausfuehren returns only
 * when the work has ended. Meanwhile an application-wide event filter drops input except for
 * cancelling, and the reporting methods fill the ErgebnisModell and the progress bar, which feed
 * the hint summary, the filter and the CSV export.
 */
#include "frmaccount.h"

#include "app/anwendungskontext.h"
#include "conversion/ergebnisexport.h"
#include "bankdata/banksuche.h"
#include "conversion/hintergrundlauf.h"
#include "conversion/hinweise.h"
#include "conversion/journal.h"
#include "conversion/rueckgaengig.h"
#include "conversion/quelle.h"
#include "dlganmeldung.h"
#include "ergebnismodell.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevbasis.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/dao/fehlernummern.h"
#include "platform/dao/odbcquellen.h"
#include "platform/konstanten.h"
#include "platform/msgbox/dateiauswahl.h"
#include "platform/msgbox/msgbox.h"
#include "platform/widgets/einheiten.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <cmath>
#include <utility>

namespace {

// The connect button's caption is the window's state: cmdVerbinden_Click compares it with these
// two strings. SetCaption in txtDaten_Change must use the same constants, or a click would do
// nothing.
const QString Verbinden = QStringLiteral("&Verbinden");
const QString Ausfuehren = QStringLiteral("&Ausführen");

// Starts from the widget's own font, so the family and the other attributes stay; only the point
// size and the boldness change.
QFont schrift(const QWidget* w, qreal punkte, bool fett = false) {
    QFont f = w->font();
    f.setPointSizeF(punkte);
    f.setBold(fett);
    return f;
}

// The look of the window's text boxes: MS Sans Serif 8.25 in the original
// design, the caption 9.75 bold; the platform's font at those sizes.
void textboxSchrift(SevText* box) {
    // The box text and its caption get separate fonts: 8.25 points plain for the text, 9.75 points
    // bold for the caption.
    box->setFont(schrift(box, 8.25));
    box->SetCaptionFont(schrift(box, 9.75, true));
}

// The caption, tooltip and source box settings of each source kind.
struct ArtEinstellung {
    int listStyle;
    bool knopf;
    int format;
    const char* caption;
};
// Indexed by the source kind that sOpt_Click receives (0 file, 1 ODBC, 2 connect string), so the
// order must match the order in which the option buttons are added to m_sOpt. Only kind 0 gets the
// file format, and kind 2 shows no button.
const ArtEinstellung ArtEinstellungen[3] = {
    {1, true, SevText::FormatDatei, "Datei"},
    {0, true, 0, "ODBC"},
    {1, false, 0, "C.-String"},
};

// Input events that a run drops (the cancel button excepted).
bool istEingabe(QEvent::Type t) {
    // eventFilter drops only these types while a run locks the window. Paints, timers and other
    // events not listed still arrive, so the window keeps repainting; Close is handled separately
    // in eventFilter.
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::InputMethod: return true;
    default: return false;
    }
}

// A wrapped label's font, made smaller until its text fits the label's box:
// the texts were laid out for a narrower system font than ours.
void umbruchEinpassen(QLabel* label) {
    // Needs the label's final geometry, so it is called after setGeometry. The size drops in steps
    // of 0.25 point while the wrapped text is taller than the label, and never below 6.5: a label
    // at 8.25 points takes at most 7 steps.
    QFont f = label->font();
    const QRect platz(0, 0, label->width(), label->height());
    while (f.pointSizeF() > 6.5 &&
           QFontMetrics(f).boundingRect(platz, Qt::TextWordWrap, label->text()).height() > platz.height())
        f.setPointSizeF(f.pointSizeF() - 0.25);
    label->setFont(f);
}

} // namespace

frmAccount::frmAccount(AnwendungsKontext& kontext, const QWidget* klientbereich)
    : m_kontext(kontext), m_klientbereich(klientbereich) {
    DialogRahmenSetzen(this, QStringLiteral("frmAccount"), QStringLiteral("Accounts Konvertieren"), 13905, 7380);
    // A white Window colour. autoFillBackground makes the widget paint that colour itself instead
    // of leaving it to its parent.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    const QFont klein = schrift(this, 8.25);
    const QFont trebuchet(QStringLiteral("Trebuchet MS"), 9);

    // ---- source: frame, kinds, source box, button
    m_fFrame = new SevFrame(QStringLiteral("Datenbank auswählen"), this);
    m_fFrame->setObjectName(QStringLiteral("fFrame"));
    m_fFrame->setGeometry(TwipsRechteck(90, 30, 8070, 1320));
    m_fFrame->setFont(klein);

    m_chkTest = new SevCheck(QStringLiteral("Testen der Daten"), m_fFrame);
    m_chkTest->setObjectName(QStringLiteral("chkTest"));
    m_chkTest->setGeometry(TwipsRechteck(6225, 285, 1665, 255));
    m_chkTest->SetToolTip(QStringLiteral("Vor dem Schreiben der Daten, einen Test durchführen"));
    m_chkTest->setFont(SevSchriftEinpassen(klein, m_chkTest->text(), m_chkTest->width() - 22));
    // Hidden until txtDaten_Change finds all six boxes filled, which also ticks it.
    m_chkTest->hide();
    m_chkJournal = new SevCheck(QStringLiteral("Rückgängig möglich"), m_fFrame);
    m_chkJournal->setObjectName(QStringLiteral("chkJournal"));
    m_chkJournal->setGeometry(TwipsRechteck(6225, 1080, 1725, 225));
    m_chkJournal->SetToolTip(QStringLiteral("Hält die alten Werte der Zielfelder im Journal fest, damit sich der "
                                            "Lauf rückgängig machen lässt"));
    m_chkJournal->setFont(SevSchriftEinpassen(klein, m_chkJournal->text(), m_chkJournal->width() - 22));
    // Ticked by default so a writing run can be undone; shown and hidden together with the test
    // box.
    m_chkJournal->SetValue(1);
    m_chkJournal->hide();

    m_sOpt = new SevOptionGroup(this);
    m_sOpt->setObjectName(QStringLiteral("sOpt"));
    struct OptionDaten {
        const char* caption;
        const char* tooltip;
        QRect ort;
    };
    const OptionDaten optionen[3] = {
        {"Datei auswählen", "Aus Microsoft Access Datenbank", TwipsRechteck(180, 315, 1635, 285)},
        {"ODBC Datenquelle wählen", "Wählen Sie aus eine ODBC-Datenschnittstelle", TwipsRechteck(1875, 315, 2325, 285)},
        {"Connect-String", "Erzeugen Sie einen Connection-String und stellen so die Verbindung her",
         TwipsRechteck(4275, 315, 1650, 285)},
    };
    // Each option is a child of the frame but is added to the group m_sOpt, whose Index() is what
    // QuellArt returns.
    for (int i = 0; i < 3; ++i) {
        auto* o = new SevOption(QString::fromUtf8(optionen[i].caption), m_fFrame);
        o->setObjectName(QStringLiteral("sOpt_%1").arg(i));
        o->setGeometry(optionen[i].ort);
        o->SetToolTip(QString::fromUtf8(optionen[i].tooltip));
        o->setFont(SevSchriftEinpassen(klein, o->text(), o->width() - 22));
        if (i > 0)
            o->setFocusPolicy(Qt::ClickFocus); // no tab stop: the arrow keys move within the group
        m_sOpt->Add(o);
    }

    m_txt = new SevText(m_fFrame);
    m_txt->setObjectName(QStringLiteral("txt"));
    m_txt->setGeometry(TwipsRechteck(165, 765, 5940, 300));
    m_txt->SetCaptionWidth(100);
    textboxSchrift(m_txt);
    // The source box and the five field boxes share the context's file chooser.
    m_txt->setDateiAuswahl(m_kontext.dateiauswahl());

    // Starts in the "Verbinden" state; txtDaten_Change switches the caption.
    m_cmdVerbinden = new SevCommand(Verbinden, m_fFrame);
    m_cmdVerbinden->setObjectName(QStringLiteral("cmdVerbinden"));
    m_cmdVerbinden->setGeometry(TwipsRechteck(6180, 735, 1770, 345));
    m_cmdVerbinden->SetToolTip(QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
    m_cmdVerbinden->SetBalloonTip(true);
    m_cmdVerbinden->SetToolTipTitle(QStringLiteral("Hinweis"));
    m_cmdVerbinden->setFont(trebuchet);

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(TwipsRechteck(8205, 75, 5700, 1275));
    m_image1->setScaledContents(true);
    m_image1->setPixmap(QPixmap(QStringLiteral(":/bilder/banner.png")));
    m_image1->setAccessibleName(konst::FensterTitel);
    m_image1->setAccessibleDescription(QStringLiteral("Umstellung von Kontodaten auf IBAN und BIC"));

    // ---- tables
    m_sTab = new SevFrame(QStringLiteral("Verfügbare Tabellen"), this);
    m_sTab->setObjectName(QStringLiteral("sTab"));
    m_sTab->setGeometry(TwipsRechteck(105, 1380, 4050, 5880));
    m_sTab->setFont(klein);
    m_lstTabellen = new QListWidget(m_sTab);
    m_lstTabellen->setObjectName(QStringLiteral("lstTabellen"));
    m_lstTabellen->setGeometry(TwipsRechteck(120, 255, 3765, 5100));
    // Screen readers name the list after the frame's caption.
    m_lstTabellen->setAccessibleName(m_sTab->Caption());
    m_lstTabellen->setFont(klein);
    m_lblTabellenAnzahl = new QLabel(QStringLiteral("Anzahl der Tabellen:"), m_sTab);
    m_lblTabellenAnzahl->setObjectName(QStringLiteral("lblTabellenAnzahl"));
    m_lblTabellenAnzahl->setGeometry(TwipsRechteck(165, 5520, 3660, 255));
    m_lblTabellenAnzahl->setFont(klein);

    // ---- fields
    m_sFelder[0] = new SevFrame(QStringLiteral("Verfügbare Quell-Felder"), this);
    m_sFelder[0]->setObjectName(QStringLiteral("sFelder_0"));
    m_sFelder[0]->setGeometry(TwipsRechteck(4230, 1395, 4785, 2970));
    m_sFelder[1] = new SevFrame(QStringLiteral("IBAN und BIC Code eintragen in Felder"), this);
    m_sFelder[1]->setObjectName(QStringLiteral("sFelder_1"));
    m_sFelder[1]->setGeometry(TwipsRechteck(9060, 1395, 4785, 2985));
    for (SevFrame* f : m_sFelder)
        f->setFont(klein);
    struct FeldDaten {
        const char* caption;
        int rahmen;
        int oben;
    };
    // The index of each entry is the box's index in m_txtDaten, which KonvertierungAusfuehren
    // reads as FeldRolle(i) and as int(ziel) for IBAN, BIC and Bankname. This order must therefore
    // follow FeldRolle. rahmen 0 puts the box in the source frame, 1 in the target frame.
    const FeldDaten felder[5] = {{"Bankleitzahl", 0, 555}, {"Kontonummer", 0, 990}, {"IBAN", 1, 300},
                                 {"BIC Code", 1, 645},     {"Bankname", 1, 990}};
    for (int i = 0; i < 5; ++i) {
        auto* box = new SevText(m_sFelder[felder[i].rahmen]);
        box->setObjectName(QStringLiteral("txtDaten_%1").arg(i));
        box->setGeometry(TwipsRechteck(255, felder[i].oben, 4395, 300));
        box->SetCaption(QString::fromUtf8(felder[i].caption));
        box->SetCaptionWidth(100);
        box->SetFormat(SevText::FormatDatei);
        box->SetListStyle(0);
        box->SetShowButton(true);
        box->setDateiAuswahl(m_kontext.dateiauswahl());
        // Only the three targets (IBAN, BIC, Bankname) get a check box; its CheckValue decides per
        // target whether the run writes that field.
        if (i >= 2)
            box->SetShowCheckBox(true);
        textboxSchrift(box);
        m_txtDaten[i] = box;
    }
    // One caption area for the five boxes, wide enough for the longest
    // caption at its full size: no caption is drawn smaller than another.
    int captionBreite = 100;
    for (SevText* box : m_txtDaten) {
        // The caption's pixel width plus 12 is scaled to pixels at 96 dpi, the unit of the default
        // 100. A caption of 130 px on a 120-dpi screen gives ceil(130 × 96 / 120) = 104, so all
        // five boxes get 104.
        const int text = QFontMetrics(box->CaptionFont()).horizontalAdvance(box->Caption()) + 12;
        captionBreite = qMax(captionBreite, int(std::ceil(text * 96.0 / BildschirmDpi())));
    }
    for (SevText* box : m_txtDaten)
        box->SetCaptionWidth(captionBreite);
    m_lblAnzahlFelder0 = new QLabel(
        QStringLiteral("Wählen Sie die entsprechenden Felder aus, in denen die Bankleitzahl und Kontonummer "
                       "enthalten ist. "),
        m_sFelder[0]);
    m_lblAnzahlFelder0->setObjectName(QStringLiteral("lblAnzahlFelder_0"));
    m_lblAnzahlFelder0->setGeometry(TwipsRechteck(165, 1545, 4380, 480));
    m_lblAnzahlFelder2 = new QLabel(
        QStringLiteral("Wählen Sie die Felder aus, in denen der errechnete IBAN und der ermittelte BIC Code "
                       "eingetragen werden soll! Falls entsprechende Felder noch nicht vorhanden sind, ergänzen Sie "
                       "bitte Ihre Tabelle mit den entsprechenden Felder für IBAN und BIC Code jeweils vom Typ Text, "
                       "bzw. bei SQL Datenbanken vom Typ: Varchar / NVarchar(30), und wählen diese oben aus."),
        m_sFelder[1]);
    m_lblAnzahlFelder2->setObjectName(QStringLiteral("lblAnzahlFelder_2"));
    m_lblAnzahlFelder2->setGeometry(TwipsRechteck(210, 1380, 4380, 1380));
    // Both hint labels wrap and then shrink their font until the text fits the fixed box set just
    // above.
    for (QLabel* l : {m_lblAnzahlFelder0, m_lblAnzahlFelder2}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setFont(klein);
        umbruchEinpassen(l);
    }

    // The run's progress and its cancel button, below the source fields' hint; shown during a run.
    m_prgLauf = new SevProgress(m_sFelder[0]);
    m_prgLauf->setObjectName(QStringLiteral("prgLauf"));
    m_prgLauf->setGeometry(TwipsRechteck(255, 2175, 2940, 330));
    m_prgLauf->setFont(klein);
    m_prgLauf->setAccessibleDescription(QStringLiteral("Verarbeitete Datensätze"));
    m_prgLauf->hide();
    m_cmdAbbrechen = new SevCommand(QStringLiteral("Abbre&chen"), m_sFelder[0]);
    m_cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    m_cmdAbbrechen->setGeometry(TwipsRechteck(3300, 2160, 1350, 360));
    m_cmdAbbrechen->SetToolTip(QStringLiteral("Beendet die Konvertierung nach dem aktuellen Datensatz"));
    m_cmdAbbrechen->setFont(trebuchet);
    m_cmdAbbrechen->hide();
    // Off by default: every failing record asks. Ticked, each question is
    // answered No (go on); the failed records are named in the report and
    // marked in the list.
    m_chkOhneNachfrage = new SevCheck(QStringLiteral("Bei Fehlern ohne Nachfrage fortfahren"), m_sFelder[0]);
    m_chkOhneNachfrage->setObjectName(QStringLiteral("chkOhneNachfrage"));
    m_chkOhneNachfrage->setGeometry(TwipsRechteck(255, 2580, 4395, 285));
    m_chkOhneNachfrage->SetToolTip(
        QStringLiteral("Fehlerhafte Datensätze werden übergangen und am Ende gemeldet, ohne den Lauf anzuhalten"));
    m_chkOhneNachfrage->setFont(SevSchriftEinpassen(klein, m_chkOhneNachfrage->text(), m_chkOhneNachfrage->width() - 22));

    // ---- result
    m_sErg = new SevFrame(QStringLiteral("Ergebnis"), this);
    m_sErg->setObjectName(QStringLiteral("sErg"));
    m_sErg->setGeometry(TwipsRechteck(4230, 4380, 9585, 2895));
    m_sErg->setFont(klein);
    // The model belongs to the window, which deletes it; the result view only shows it.
    m_ergebnis = new ErgebnisModell(this);
    m_lvErg = new QTableView(m_sErg);
    m_lvErg->setObjectName(QStringLiteral("lvErg"));
    m_lvErg->setGeometry(TwipsRechteck(135, 285, 9315, 1770));
    m_lvErg->setAccessibleName(m_sErg->Caption());
    m_lvErg->setFont(trebuchet);
    m_lvErg->setModel(m_ergebnis);
    m_lvErg->setShowGrid(false);
    m_lvErg->setWordWrap(false);
    m_lvErg->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvErg->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvErg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvErg->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lvErg->verticalHeader()->hide();
    // Rows of one height: the view never measures a row, whatever their number.
    m_lvErg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height from the list's font plus 4 pixels; with a fixed section size the view never asks
    // the model for a size hint, however many rows there are.
    m_lvErg->verticalHeader()->setDefaultSectionSize(QFontMetrics(trebuchet).height() + 4);
    m_lvErg->horizontalHeader()->setHighlightSections(false);
    m_lvErg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint column takes what is left; an IBAN shows its 22 characters whole.
    m_lvErg->horizontalHeader()->setStretchLastSection(true);
    // Widths in twips, in the column order of ErgebnisSpalte (BLZ, Konto, Bankname, BIC, IBAN,
    // Hinweis); the last one is then stretched.
    const int breiten[ErgebnisSpaltenAnzahl] = {1200, 1440, 2500, 1440, 2000, 2000};
    for (int i = 0; i < ErgebnisSpaltenAnzahl; ++i)
        m_lvErg->setColumnWidth(i, TwipsZuPixel(breiten[i]));
    // The cell's padding: the style's focus-frame margin plus one on each side, and 8 more. The
    // IBAN column is widened to the 22-character sample plus this padding if its twips width is
    // smaller, never narrowed.
    const int zellRand = 2 * (m_lvErg->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_lvErg) + 1) + 8;
    m_lvErg->setColumnWidth(int(ErgebnisSpalte::IBAN),
                            qMax(m_lvErg->columnWidth(int(ErgebnisSpalte::IBAN)),
                                 QFontMetrics(trebuchet).horizontalAdvance(QStringLiteral("DE00000000000000000000")) +
                                     zellRand));
    // Tab leaves the list as it leaves every other list; the arrow keys move between cells.
    m_lvErg->setTabKeyNavigation(false);

    // Below the list: the hints counted, the filter, the export.
    m_lblHinweise = new QLabel(m_sErg);
    m_lblHinweise->setObjectName(QStringLiteral("lblHinweise"));
    // Three lines of the window's small font below the list, never under it.
    m_lblHinweise->setGeometry(TwipsRechteck(150, 2070, 4800, 795));
    m_lblHinweise->setWordWrap(true);
    m_lblHinweise->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblHinweise->setFont(klein);
    m_lblHinweise->setAccessibleName(QStringLiteral("Hinweise"));
    m_chkHinweise = new SevCheck(QStringLiteral("Nur Zeilen mit Hinweis"), m_sErg);
    m_chkHinweise->setObjectName(QStringLiteral("chkHinweise"));
    m_chkHinweise->setGeometry(TwipsRechteck(5490, 2085, 2280, 285));
    m_chkHinweise->SetToolTip(QStringLiteral("Zeigt nur die Zeilen, deren IBAN Sie vor dem Zahlen prüfen sollten"));
    m_chkHinweise->setFont(klein);
    // The caption in the window's small font; the box grows to the left into the summary's margin if it must.
    const int chkBreite = m_chkHinweise->sizeHint().width();
    if (chkBreite > m_chkHinweise->width())
        m_chkHinweise->setGeometry(m_chkHinweise->geometry().right() + 1 - chkBreite, m_chkHinweise->y(), chkBreite,
                                   m_chkHinweise->height());
    m_cmdExport = new SevCommand(QStringLiteral("CSV-E&xport"), m_sErg);
    m_cmdExport->setObjectName(QStringLiteral("cmdExport"));
    m_cmdExport->setGeometry(TwipsRechteck(7830, 2400, 1620, 375));
    m_cmdExport->SetToolTip(QStringLiteral("Speichert die angezeigten Zeilen als CSV-Datei für eine Tabellenkalkulation"));
    m_cmdExport->setFont(trebuchet);
    // hinweiseAnzeigen enables export once the model holds rows and no run is going.
    m_cmdExport->setEnabled(false);
    m_cmdRueckgaengig = new SevCommand(QStringLiteral("Letzten Lauf rückgängig machen"), m_sErg);
    m_cmdRueckgaengig->setObjectName(QStringLiteral("cmdRueckgaengig"));
    m_cmdRueckgaengig->setGeometry(TwipsRechteck(5040, 2400, 2730, 375));
    m_cmdRueckgaengig->SetToolTip(QStringLiteral(
        "Setzt die Zielfelder der Datensätze, die der letzte Schreiblauf auf dieser Tabelle geändert hat, auf ihre "
        "alten Werte zurück"));
    m_cmdRueckgaengig->setFont(SevSchriftEinpassen(trebuchet, m_cmdRueckgaengig->text(), m_cmdRueckgaengig->width() - 12));
    // rueckgaengigPruefen enables it only when the journal has an open run for the selected table.
    m_cmdRueckgaengig->setEnabled(false);

    // ---- tab order: source kind, source box, button, tables, fields, result, test box
    QWidget* reihe[] = {m_sOpt->Item(0), m_sOpt->Item(1), m_sOpt->Item(2), m_txt,         m_cmdVerbinden,
                        m_lstTabellen,   m_txtDaten[0],   m_txtDaten[1],   m_txtDaten[2], m_txtDaten[3],
                        m_txtDaten[4],   m_lvErg,         m_chkHinweise,   m_cmdRueckgaengig, m_cmdExport,
                        m_chkTest,       m_chkJournal,    m_chkOhneNachfrage, m_cmdAbbrechen};
    // Each widget is chained to the one before it, which gives tab the order listed in reihe.
    for (size_t i = 1; i < std::size(reihe); ++i)
        setTabOrder(reihe[i - 1], reihe[i]);

    connect(m_sOpt, &SevOptionGroup::Click, this, &frmAccount::sOpt_Click);
    connect(m_txt, &SevText::Picked, this, &frmAccount::txt_Picked);
    connect(m_cmdVerbinden, &QPushButton::clicked, this, &frmAccount::cmdVerbinden_Click);
    // currentRowChanged also fires with -1 when the list is cleared; lstTabellen_Click ignores
    // that.
    connect(m_lstTabellen, &QListWidget::currentRowChanged, this, &frmAccount::lstTabellen_Click);
    // Any change in a field box re-checks whether all six boxes are filled.
    for (SevText* box : m_txtDaten)
        connect(box, &SevText::Change, this, &frmAccount::txtDaten_Change);
    connect(m_chkTest, &SevCheck::Click, this, &frmAccount::chkTest_Click);
    connect(m_cmdAbbrechen, &QPushButton::clicked, this, &frmAccount::cmdAbbrechen_Click);
    connect(m_chkHinweise, &SevCheck::Click, this, &frmAccount::chkHinweise_Click);
    connect(m_cmdExport, &QPushButton::clicked, this, &frmAccount::cmdExport_Click);
    connect(m_cmdRueckgaengig, &QPushButton::clicked, this, &frmAccount::LaufRueckgaengigMachen);

    // Kind 0 is selected when the window opens.
    sOpt_Click(0);
    // Form_Load runs last, once every child has its geometry.
    Form_Load();
}

frmAccount::~frmAccount() {
    // The filter is installed on the whole application only while m_sperren holds. Removing it
    // here keeps qApp from calling a window that is gone, and any login kept in memory is dropped
    // with the window.
    if (m_sperren)
        qApp->removeEventFilter(this);
    anmeldungVergessen();
}

void frmAccount::Form_Load() {
    FormularEinrichten(this, m_klientbereich);
    // The command bar stays in sight: the window moves down to the top of the
    // main window's client area when the screen has room for it there.
    if (m_klientbereich && m_klientbereich->isVisible()) {
        // The window moves down only if its top is above the client area and its whole frame
        // height still fits on the screen's free area below that point. With the client top at
        // 120, a height of 600 and a free bottom at 1039, 720 ≤ 1040 holds and the window moves.
        const int klientOben = m_klientbereich->mapToGlobal(QPoint(0, 0)).y();
        const QScreen* schirm = m_klientbereich->screen();
        const QRect rahmen = frameGeometry();
        if (schirm && rahmen.top() < klientOben &&
            klientOben + rahmen.height() <= schirm->availableGeometry().bottom() + 1)
            move(x(), klientOben);
    }
}

SevOption* frmAccount::sOpt(int index) const {
    return m_sOpt->Item(index);
}

int frmAccount::QuellArt() const {
    return m_sOpt->Index();
}

// ---------------------------------------------------------------- source kind and source box

void frmAccount::sOpt_Click(int index) {
    // Any index other than 0, 1 or 2 (such as -1 for no option) changes nothing.
    if (index < 0 || index > 2)
        return;
    const ArtEinstellung& e = ArtEinstellungen[index];
    m_txt->SetListStyle(e.listStyle);
    m_txt->SetShowButton(e.knopf);
    m_txt->SetFormat(e.format);
    m_txt->SetCaption(QString::fromUtf8(e.caption));
    // The button says what it does in this kind: the file chooser, or the list of data sources.
    m_txt->SetButtonToolTip(index == 0   ? QStringLiteral("Datei auswählen")
                            : index == 1 ? QStringLiteral("ODBC-Datenquelle auswählen")
                                         : QString());
    // In the ODBC kind the box lists the data sources to pick from; in the other kinds it starts
    // empty.
    if (index == 1)
        OdbcQuellenLaden(m_txt);
    else
        m_txt->Clear();
    // A new kind discards the fields, tables and results of the old source. The summary is
    // emptied, and the undo button turns off because no table is selected now.
    for (SevText* box : m_txtDaten)
        box->Clear();
    m_lstTabellen->clear();
    m_ergebnis->leeren();
    hinweiseAnzeigen();
    rueckgaengigPruefen();
}

void frmAccount::OdbcQuellenLaden(SevText* box) {
    // Cleared first: on a failure the message shows and the box keeps the names read before it.
    box->Clear();
    try {
        for (const QString& name : dao::OdbcDatenquellen())
            box->AddItem(name);
    } catch (const Fehler& f) {
        m_kontext.MsgBox(f.Description(), vb::OKOnly, konst::ProgrammTitel);
    }
}

void frmAccount::txt_Picked() {
    // In the file kind a pick is a file path; no connect text is made from it.
    if (QuellArt() == 0)
        return;
    // The placeholder entry is refused with a message, and the connect text stays as it was.
    if (m_txt->Text() == QStringLiteral("Datenbank wählen...")) {
        m_kontext.MsgBox(QStringLiteral("Bitte wählen Sie erst eine Datenbank aus!"), vb::OKOnly + vb::Critical,
                         konst::MeldungsTitel);
        return;
    }
    m_verbindungstext = VerbindungstextFuerDsn(m_txt->Text());
}

// ---------------------------------------------------------------- opening the source

Quelle frmAccount::aktuelleQuelle() const {
    Quelle q;
    q.art = static_cast<::QuellArt>(QuellArt());
    q.text = m_txt->Text();
    q.verbindungstext = m_verbindungstext;
    // The login is added only when it was given for this very connect text. After the source
    // changes, the stored login is no longer used without any step to drop it.
    if (!m_anmeldung.leer() && m_anmeldungFuer == m_verbindungstext)
        q.verbindungstext = VerbindungstextMitAnmeldung(m_verbindungstext, m_anmeldung);
    return q;
}

void frmAccount::anmeldungVergessen() {
    m_anmeldung.vergessen();
    m_anmeldungFuer.clear();
}

std::unique_ptr<dao::Database> frmAccount::oeffnen(OeffnenZweck zweck, bool anmeldenFragen) {
    Quelle q = aktuelleQuelle();
    try {
        // The first attempt never asks. The error is passed on unless asking is allowed, the
        // source is not a file and the error says a login is missing.
        return QuelleOeffnen(q, zweck);
    } catch (const Fehler& f) {
        if (!anmeldenFragen || q.art == ::QuellArt::Datei || !f.AnmeldungFehlt())
            throw;
    }
    // The source wants a login the connect text does not carry: ask for one,
    // use it for this source only, keep it in memory only.
    const QString gezeigt = dao::PasswortVerbergen(m_verbindungstext);
    // The user typed last for this source is offered again (also after a
    // refused password), else the one the connect text names.
    QString vorschlag = m_benutzerFuer == m_verbindungstext ? m_benutzer : QString();
    if (vorschlag.isEmpty())
        vorschlag = BenutzerImVerbindungstext(m_verbindungstext);
    // The old login is dropped before asking, so a refused one is never sent again.
    anmeldungVergessen();
    std::optional<Anmeldung> a = dlgAnmeldung::Abfragen(this, gezeigt, vorschlag);
    // Cancelling the dialog becomes a BenutzerAbbruch error, which the callers handle like any
    // other failure to open.
    if (!a)
        throw Fehler(dao::nr::BenutzerAbbruch, QStringLiteral("Vorgang vom Benutzer abgebrochen."));
    m_benutzer = a->benutzer;
    m_benutzerFuer = m_verbindungstext;
    m_anmeldung = std::move(*a);
    m_anmeldungFuer = m_verbindungstext;
    q = aktuelleQuelle();
    try {
        return QuelleOeffnen(q, zweck);
    } catch (const Fehler&) {
        anmeldungVergessen();
        throw;
    }
}

// ---------------------------------------------------------------- connect, tables, fields

void frmAccount::cmdVerbinden_Click() {
    if (m_laeuft)
        return;
    // The caption decides the action: "Verbinden" loads the tables, "&Ausführen" starts the run,
    // and any other caption does nothing.
    const QString caption = m_cmdVerbinden->Caption();
    if (caption == Verbinden) {
        // Tables load only when PflichtfelderPruefen returns false for the source box. The tooltip
        // changes either way.
        if (!PflichtfelderPruefen(m_kontext.meldungen(), {m_txt}))
            TabellenLaden();
        m_cmdVerbinden->SetToolTip(QStringLiteral("Wählen Sie Ausführen, um die Daten zu konvertieren!"));
    } else if (caption == Ausfuehren) {
        KonvertierungAusfuehren();
    }
}

void frmAccount::TabellenLaden() {
    m_lstTabellen->clear();
    const int art = QuellArt();
    // In the connect-string kind the typed text is the connect text; in the ODBC kind txt_Picked
    // has set it.
    if (art == 2)
        m_verbindungstext = m_txt->Text();
    try {
        std::unique_ptr<dao::Database> db = oeffnen(OeffnenZweck::Tabellen, true);
        const QStringList namen = TabellenNamen(*db, static_cast<::QuellArt>(art));
        m_lstTabellen->addItems(namen);
        // An empty list leaves the label with its earlier text.
        if (!namen.isEmpty())
            m_lblTabellenAnzahl->setText(QStringLiteral("Anzahl der Tabellen: ") + QString::number(namen.size()));
        db->Close();
    } catch (const Fehler& f) {
        // TabellenFehlerMeldung decides whether this error is shown at all; the details carry its
        // number and description.
        if (const std::optional<Meldung> m = TabellenFehlerMeldung(f, m_verbindungstext))
            m_kontext.MsgBox(m->text, m->style, m->titel,
                             QStringLiteral("Fehler %1: %2").arg(f.Number()).arg(f.Description()));
    }
}

void frmAccount::lstTabellen_Click(int zeile) {
    // -1 comes from clearing the list; during a run the fields stay as they are.
    if (zeile < 0 || m_laeuft)
        return;
    FelderLaden(m_lstTabellen->item(zeile)->text());
    rueckgaengigPruefen();
}

void frmAccount::FelderLaden(const QString& tabelle) {
    // No message in any case: a table that cannot be opened leaves the lists as they are.
    try {
        // false: loading fields never asks for a login; it works only when the connect text or the
        // stored login is enough.
        std::unique_ptr<dao::Database> db = oeffnen(OeffnenZweck::Felder, false);
        const QStringList felder = FeldNamen(*db, tabelle);
        for (SevText* box : m_txtDaten) {
            box->Clear();
            for (const QString& feld : felder)
                box->AddItem(feld);
        }
        db->Close();
        // Each box gets the same field list and selects its first entry, set only after the
        // connection is closed.
        for (SevText* box : m_txtDaten)
            box->SetListIndex(0);
    } catch (const Fehler&) {
    }
}

// ---------------------------------------------------------------- completeness and test box

void frmAccount::txtDaten_Change() {
    // The source box counts as one, the five field boxes as five more: 6 means everything is
    // filled. Every time that state is reached, the test box is shown and ticked again, even if
    // the user had cleared it.
    int gefuellt = m_txt->Text().isEmpty() ? 0 : 1;
    for (SevText* box : m_txtDaten)
        if (!box->Text().isEmpty())
            ++gefuellt;
    if (gefuellt == 6) {
        m_cmdVerbinden->SetCaption(Ausfuehren);
        m_chkTest->show();
        m_chkTest->SetValue(1);
        m_chkJournal->show();
    } else {
        m_cmdVerbinden->SetCaption(Verbinden);
        m_chkTest->hide();
        m_chkJournal->hide();
    }
    // Keeps the journal box and the test tooltip in step with the test box after each change.
    chkTest_Click();
}

void frmAccount::chkTest_Click() {
    // A test writes nothing, so there is nothing to keep for undoing it.
    m_chkJournal->setEnabled(m_chkTest->Value() != 1);
    m_chkTest->SetToolTip(m_chkTest->Value() == 1 ? QStringLiteral("Vor dem Schreiben der Daten einen Test durchführen!")
                                                  : QStringLiteral("Die Daten werden ermittelt und zugleich geschrieben!"));
}

// ---------------------------------------------------------------- the run

void frmAccount::KonvertierungAusfuehren() {
    if (m_laeuft)
        return;
    KonvertierungsAuftrag auftrag;
    auftrag.quelle = aktuelleQuelle();
    if (QListWidgetItem* eintrag = m_lstTabellen->currentItem())
        auftrag.tabelle = eintrag->text();
    for (int i = 0; i < FeldRollenAnzahl; ++i)
        auftrag.felder[FeldRolle(i)] = m_txtDaten[i]->Text();
    // testen takes any non-zero value, ohneNachfrage only a value of exactly 1.
    auftrag.testen = m_chkTest->Value() != 0;
    auftrag.ohneNachfrage = m_chkOhneNachfrage->Value() == 1;
    if (m_chkJournal->Value() == 1) {
        // The journal path and the number of runs it keeps come from the context only when undo is
        // wanted; otherwise the job carries none.
        auftrag.journal = m_kontext.journaldatei();
        auftrag.journalLaeufe = m_kontext.einstellungen().lesenZahl(einstellung::JournalLaeufe);
    }
    // Each target field is written only if its box's check box is ticked.
    for (const FeldRolle ziel : {FeldRolle::IBAN, FeldRolle::BIC, FeldRolle::Bankname})
        auftrag.setZielSchreiben(ziel, m_txtDaten[int(ziel)]->CheckValue() == 1);

    // Results of an earlier run are cleared before the new one fills the model.
    m_ergebnis->leeren();
    arbeitBeginnen();

    // The bank table is read here, once: the run on its own thread never
    // touches the program database, which stays the window's.
    const auto banken = std::make_shared<const Bankverzeichnis>(m_kontext.programmdatenbank());
    // The run lives on this stack frame; m_lauf points at it only while ausfuehren works, so
    // abbruchAnfordern can reach it and finds nullptr before and after.
    HintergrundLauf lauf(*this);
    m_lauf = &lauf;
    const KonvertierungsErgebnis e = lauf.ausfuehren(auftrag, banken);
    m_lauf = nullptr;
    arbeitBeenden();
    // Only a cancel the user asked for reports how many records were gone through; the count is
    // formatted German-style, as in 1.234.
    if (m_abbruch && e.art == KonvertierungsErgebnis::Abgebrochen) {
        const QLocale de(QLocale::German, QLocale::Germany);
        m_kontext.MsgBox(QStringLiteral("Die Konvertierung wurde abgebrochen.") + konst::CRLF + QStringLiteral("Es wurden ") +
                             de.toString(qlonglong(e.datensaetze)) + QStringLiteral(" Datensätze durchlaufen."),
                         vb::OKOnly + vb::Information, konst::MeldungsTitel);
    }
    // Reset after each run so a cancel from this run cannot affect the next one.
    m_abbruch = false;
}

void frmAccount::arbeitBeginnen() {
    m_fehlerDetails.clear();
    // m_laeuft is set before hinweiseAnzeigen so the export button turns off for the run.
    m_laeuft = true;
    hinweiseAnzeigen();
    m_cmdRueckgaengig->setEnabled(false);
    m_abbruch = false;
    // -1 means the total is not known yet; fortschrittText then shows only the count until
    // gesamt() reports it.
    m_gesamt = -1;
    m_besucht = 0;
    fortschrittText();
    m_prgLauf->show();
    m_cmdAbbrechen->show();
    // The cancel button gets the focus, so Space on it cancels while other input is dropped.
    m_cmdAbbrechen->setFocus();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The event filter and m_sperren start the lock; arbeitBeenden ends both, in the same pairing
    // as the override cursor.
    qApp->installEventFilter(this);
    m_sperren = true;
    // The clock behind fortschritt's throttling of repaints.
    m_seitAnzeige.start();
}

void frmAccount::arbeitBeenden() {
    // Rows still unpublished are shown first, so the list is complete when input returns.
    m_ergebnis->veroeffentlichen();
    qApp->removeEventFilter(this);
    m_sperren = false;
    QApplication::restoreOverrideCursor();
    m_prgLauf->hide();
    m_cmdAbbrechen->hide();
    // m_laeuft is cleared before hinweiseAnzeigen and rueckgaengigPruefen, which both enable their
    // buttons only when no run is going.
    m_laeuft = false;
    hinweiseAnzeigen();
    rueckgaengigPruefen();
}

void frmAccount::rueckgaengigPruefen() {
    // 0 means nothing to undo; LaufRueckgaengigMachen refuses any number ≤ 0.
    m_rueckgaengigLauf = 0;
    const QListWidgetItem* tabelle = m_lstTabellen->currentItem();
    const QString pfad = m_kontext.journaldatei();
    // The journal is asked only when no run is going, a table is selected and the journal file
    // exists.
    if (!m_laeuft && tabelle && QFileInfo::exists(pfad)) {
        try {
            const Quelle q = aktuelleQuelle();
            // Looks up the last open run for the same source, kind and table; its number is kept
            // for the button.
            if (const auto lauf = Journal(pfad).letzterOffener(JournalQuelle(q), q.art, tabelle->text()))
                m_rueckgaengigLauf = lauf->nr;
        } catch (const Fehler&) {
            // a journal that cannot be read offers nothing to undo
        }
    }
    m_cmdRueckgaengig->setEnabled(m_rueckgaengigLauf > 0);
}

void frmAccount::LaufRueckgaengigMachen() {
    if (m_laeuft || m_rueckgaengigLauf <= 0)
        return;
    const QString pfad = m_kontext.journaldatei();
    std::optional<JournalLauf> lauf;
    try {
        // The run is read again by number so the question shows its time, record count and table;
        // a read error is shown, and nothing happens after it.
        lauf = Journal(pfad).lauf(m_rueckgaengigLauf);
    } catch (const Fehler& f) {
        m_kontext.MsgBox(f.Description(), vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
    }
    if (!lauf)
        return;
    const QLocale de(QLocale::German, QLocale::Germany);
    // The time is shown as day.month.year "um" hour:minute, the record count German-style.
    const QString frage =
        QStringLiteral("Soll der Lauf Nr. %1 vom %2 rückgängig gemacht werden?")
            .arg(lauf->nr)
            .arg(lauf->zeit.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm"))) +
        konst::CRLF +
        QStringLiteral("Die %1 Datensätze, die er in der Tabelle %2 geschrieben hat, erhalten ihre alten Werte zurück, "
                       "soweit sie seitdem nicht geändert wurden.")
            .arg(de.toString(qlonglong(lauf->datensaetze)), lauf->tabelle);
    if (m_kontext.MsgBox(frage, vb::YesNo + vb::Question, konst::MeldungsTitel) != vb::Yes)
        return;
    const Quelle quelle = aktuelleQuelle();
    // The number and the source are copied before the work starts; the lambda takes them by
    // reference, which holds because ausfuehren returns only when the work is done.
    const long nr = lauf->nr;
    arbeitBeginnen();
    HintergrundLauf arbeit(*this);
    m_lauf = &arbeit;
    // The undo runs under the same lock and cancel handling as a conversion. Its errors become a
    // message through the run's interface, not a thrown error.
    arbeit.ausfuehren([&](KonvertierungsOberflaeche& ui) {
        try {
            Journal journal(pfad);
            ::LaufRueckgaengigMachen(journal, nr, quelle, ui, BerichtZeilenHoechstens);
        } catch (const Fehler& f) {
            ui.meldung(f.Description(), vb::OKOnly + vb::Exclamation);
        }
    });
    m_lauf = nullptr;
    arbeitBeenden();
    // A cancelled undo reports nothing of its own; the flag is reset for the next run.
    m_abbruch = false;
}

void frmAccount::zeileBeginnen() {
    // The run adds rows one after another; zelleSetzen, kontoRotMarkieren and hinweiseSetzen
    // always act on the row begun last.
    m_ergebnis->zeileBeginnen();
}

void frmAccount::zelleSetzen(ErgebnisSpalte spalte, std::string_view text) {
    m_ergebnis->zelleSetzen(int(spalte), text);
}

void frmAccount::kontoRotMarkieren() {
    m_ergebnis->kontoRotMarkieren();
}

void frmAccount::hinweiseSetzen(const Hinweise& hinweise) {
    m_ergebnis->hinweiseSetzen(hinweise);
}

void frmAccount::datensatzFehlgeschlagen(long datensatz, const QString& grund) {
    // Records are numbered from 1, rows from 0: record 1 marks row 0. Numbers beyond the int range
    // are capped at INT_MAX.
    m_ergebnis->fehlerMarkieren(int(qMin<long>(datensatz - 1, INT_MAX)), grund);
}

void frmAccount::datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) {
    // A message box stays readable: a long list ends in "… und N weitere";
    // every record is marked in the list, which the filter shows.
    meldung(kopf + konst::CRLF + DatensatzListenText(nummern, BerichtZeilenHoechstens), style);
}

void frmAccount::fehlerAufgetreten(const Fehler& fehler) {
    // Kept until the next question or message takes it with std::exchange, so a failure's details
    // appear once.
    m_fehlerDetails = QStringLiteral("Fehler %1: %2").arg(fehler.Number()).arg(fehler.Description());
}

QString frmAccount::datensatzBeschreibung() const {
    // The last row added is the record the run is on; its number counts from 1 and its BLZ and
    // account come from the model. No rows give an empty text.
    const int zeile = m_ergebnis->zeilenGesamt() - 1;
    if (zeile < 0)
        return QString();
    return QStringLiteral("Datensatz %1: Bankleitzahl \"%2\", Kontonummer \"%3\"")
        .arg(zeile + 1)
        .arg(m_ergebnis->text(zeile, int(ErgebnisSpalte::BLZ)), m_ergebnis->text(zeile, int(ErgebnisSpalte::Konto)));
}

bool frmAccount::frage(const QString& text, int style) {
    // Without questions every failure is gone on from, as No would; the
    // record is then named in the report and marked in the list.
    if (m_chkOhneNachfrage->Value() == 1) {
        // Details are dropped so they do not turn up with a later message; false stands for No.
        m_fehlerDetails.clear();
        return false;
    }
    // The rows so far are shown with the question; the message box itself
    // lets the window repaint while it waits.
    m_ergebnis->veroeffentlichen();
    fortschrittText();
    // The details name the record the question is about, then the engine's failure.
    QString details = datensatzBeschreibung();
    // Taking the details also clears them, so the next question does not show them again.
    const QString fehler = std::exchange(m_fehlerDetails, QString());
    if (!fehler.isEmpty())
        details += (details.isEmpty() ? QString() : konst::CRLF) + fehler;
    // The message box takes input of its own.
    const bool gesperrt = m_sperren;
    // While the message box is open the filter lets input through; the earlier value is put back
    // afterwards, since frage can also be called outside a lock.
    m_sperren = false;
    // The answer counts as true only when it is Yes; any other button gives false.
    const bool ja = m_kontext.MsgBox(text, style, konst::MeldungsTitel, details) == vb::Yes;
    m_sperren = gesperrt;
    return ja;
}

void frmAccount::meldung(const QString& text, int style) {
    m_ergebnis->veroeffentlichen();
    fortschrittText();
    // Rows, progress and the hint summary are brought up to date before the report is shown.
    hinweiseAnzeigen(); // the hints counted stand beside the report
    const bool gesperrt = m_sperren;
    // Same lock handling as in frage: the message box must take clicks and keys.
    m_sperren = false;
    m_kontext.MsgBox(text, style, konst::MeldungsTitel, std::exchange(m_fehlerDetails, QString()));
    m_sperren = gesperrt;
}

void frmAccount::gesamt(long anzahl) {
    // The total becomes known once; from now on the bar shows a percentage.
    m_gesamt = anzahl;
    laufAnzeigen(); // the run has begun: the window shows it at once
    Q_EMIT laufBegonnen();
}

void frmAccount::fortschritt(long anzahl) {
    m_besucht = anzahl;
    // Comes once per batch of rows; the window shows them five times a
    // second (a repaint lays out the window's texts anew).
    if (m_seitAnzeige.elapsed() >= 200)
        laufAnzeigen();
}

QString frmAccount::FortschrittText(long besucht, long gesamt) {
    // Short enough for the bar at the window's fixed size, with the percentage
    // beside it; the bar's accessible description says what is counted.
    const QLocale de(QLocale::German, QLocale::Germany);
    if (gesamt >= 0)
        return QStringLiteral("%1 von %2").arg(de.toString(qlonglong(besucht)), de.toString(qlonglong(gesamt)));
    return QStringLiteral("%1 Datensätze").arg(de.toString(qlonglong(besucht)));
}

void frmAccount::fortschrittText() {
    m_prgLauf->SetCaption(FortschrittText(m_besucht, m_gesamt));
    if (m_gesamt >= 0) {
        // The bar takes int: the total is clamped to 1..INT_MAX, so a total of 0 gives a range of
        // 1 with value 0 (0 %), and the count is capped at INT_MAX.
        m_prgLauf->SetMax(int(qMin<long>(qMax<long>(m_gesamt, 1), INT_MAX)));
        m_prgLauf->SetValue(int(qMin<long>(m_besucht, INT_MAX)));
        m_prgLauf->SetShowPercent(true);
    } else {
        // An unknown total shows an empty bar without a percentage, with the count only in the
        // caption.
        m_prgLauf->SetMax(1);
        m_prgLauf->SetValue(0);
        m_prgLauf->SetShowPercent(false);
    }
}

void frmAccount::laufAnzeigen() {
    m_ergebnis->veroeffentlichen();
    fortschrittText();
    // The throttle counts from this update, so the next one comes at least 200 ms later.
    m_seitAnzeige.restart();
}

void frmAccount::hinweiseAnzeigen() {
    // An empty model gives an empty summary; export needs rows and no running work.
    const bool zeilen = m_ergebnis->zeilenGesamt() > 0;
    m_lblHinweise->setText(zeilen ? hinweis::Zusammenfassung(m_ergebnis->hinweisZaehler()) : QString());
    m_lblHinweise->setToolTip(m_lblHinweise->text());
    m_lblHinweise->setAccessibleDescription(m_lblHinweise->text());
    m_cmdExport->setEnabled(zeilen && !m_laeuft);
}

void frmAccount::chkHinweise_Click() {
    // The filter changes only what the views show; the rows added and their counts stay.
    m_ergebnis->setNurHinweise(m_chkHinweise->Value() == 1);
}

void frmAccount::cmdExport_Click() {
    if (m_laeuft || m_ergebnis->zeilenGesamt() == 0)
        return;
    // The default name sits in the home folder, or beside the database file in the file kind.
    QString start = QDir::home().filePath(QStringLiteral("Ergebnisliste.csv"));
    if (QuellArt() == 0 && !m_txt->Text().isEmpty())
        start = QFileInfo(m_txt->Text()).absoluteDir().filePath(QStringLiteral("Ergebnisliste.csv"));
    // The chooser adds ".csv" to a name without suffix before it asks about
    // replacing a file. Should a chooser not do so, the suffix is added here,
    // and a file of that name is asked about here.
    QString pfad = m_kontext.dateiauswahl()->dateiSpeichern(this, QStringLiteral("Ergebnisliste speichern"), start,
                                                           QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral("csv"));
    if (pfad.isEmpty())
        return;
    // Only a name without any suffix gets ".csv"; a name such as "liste.txt" stays as it is.
    if (QFileInfo(pfad).suffix().isEmpty()) {
        pfad += QStringLiteral(".csv");
        if (QFileInfo::exists(pfad) &&
            m_kontext.MsgBox(QStringLiteral("Die Datei %1 ist bereits vorhanden.").arg(QDir::toNativeSeparators(pfad)) +
                                 konst::CRLF + QStringLiteral("Möchten Sie sie ersetzen?"),
                             vb::YesNo + vb::Exclamation, konst::MeldungsTitel) != vb::Yes)
            return;
    }
    ErgebnisExportieren(pfad);
}

bool frmAccount::ErgebnisExportieren(const QString& pfad) {
    // Publishing first makes rowCount cover every row added; rows are exported as the view shows
    // them, so the hint filter applies.
    m_ergebnis->veroeffentlichen();
    ErgebnisCsv csv;
    bool ok = csv.oeffnen(pfad);
    const int anzahl = m_ergebnis->rowCount();
    if (ok) {
        QString zellen[ErgebnisSpaltenAnzahl];
        for (int z = 0; z < anzahl; ++z) {
            // Rows of the view are turned into store rows, since text reads the store; one array
            // of cells is reused for each row.
            const int nr = m_ergebnis->zeileImSpeicher(z);
            for (int s = 0; s < ErgebnisSpaltenAnzahl; ++s)
                zellen[s] = m_ergebnis->text(nr, s);
            csv.zeile(zellen);
        }
        ok = csv.abschliessen();
    }
    if (!ok) {
        QString text = QStringLiteral("Die Ergebnisliste konnte nicht gespeichert werden:") + konst::CRLF +
                       QDir::toNativeSeparators(pfad) + konst::CRLF + csv.fehler();
        // This sentence is added whenever a file is at the path.
        if (QFileInfo(pfad).isFile())
            text += konst::CRLF + QStringLiteral("Die vorhandene Datei wurde nicht verändert.");
        m_kontext.MsgBox(text,
                         vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        return false;
    }
    const QLocale de(QLocale::German, QLocale::Germany);
    m_kontext.MsgBox(QStringLiteral("Die Ergebnisliste wurde gespeichert (%1 Zeilen):").arg(de.toString(anzahl)) + konst::CRLF +
                         QDir::toNativeSeparators(pfad),
                     vb::OKOnly + vb::Information, konst::MeldungsTitel);
    // true only when opening, writing and closing the CSV all succeeded.
    return true;
}

void frmAccount::cmdAbbrechen_Click() {
    // Outside a run the button does nothing.
    if (m_laeuft)
        abbruchAnfordern();
}

void frmAccount::abbruchAnfordern() {
    // m_abbruch tells KonvertierungAusfuehren that the user asked to stop; the run itself hears of
    // it through m_lauf, which is null when no run exists.
    m_abbruch = true;
    if (m_lauf)
        m_lauf->abbrechen();
}

bool frmAccount::eventFilter(QObject* obj, QEvent* event) {
    // The filter sees every object of the application. Unlocked, or for objects that are not
    // widgets, events go on as usual.
    if (!m_sperren || !obj->isWidgetType())
        return QWidget::eventFilter(obj, event);
    const QEvent::Type t = event->type();
    if (t == QEvent::Close && static_cast<QWidget*>(obj)->isWindow()) {
        // Nothing closes while the run works: the program database is in use.
        event->ignore();
        return true;
    }
    // Returning false passes on events that are not input.
    if (!istEingabe(t))
        return false;
    auto* w = static_cast<QWidget*>(obj);
    // Escape and the cancel button's mnemonic (Alt+C) end the run like the cancel button.
    if (t == QEvent::Shortcut && w == m_cmdAbbrechen) {
        abbruchAnfordern();
        return true;
    }
    if (t == QEvent::KeyPress && w->window() == this) {
        const auto* taste = static_cast<QKeyEvent*>(event);
        // The keypad modifier is removed so a key pressed on the keypad matches the mnemonic like
        // the main keyboard.
        const QKeyCombination gedrueckt(taste->modifiers() & ~Qt::KeypadModifier, Qt::Key(taste->key()));
        if (taste->key() == Qt::Key_Escape ||
            QKeySequence(gedrueckt) == QKeySequence::mnemonic(m_cmdAbbrechen->text())) {
            abbruchAnfordern();
            return true;
        }
    }
    // The cancel button takes clicks and, with the focus, Space.
    if ((w == m_cmdAbbrechen || m_cmdAbbrechen->isAncestorOf(w)) && t != QEvent::Shortcut &&
        t != QEvent::ShortcutOverride)
        return false;
    return true;
}

void frmAccount::closeEvent(QCloseEvent* event) {
    // A close during a run is refused, like the one the event filter catches.
    if (m_laeuft) {
        event->ignore();
        return;
    }
    // Closing drops the login kept in memory.
    anmeldungVergessen();
    QWidget::closeEvent(event);
}
