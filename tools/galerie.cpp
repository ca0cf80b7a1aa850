// kontoflux-galerie: shows every control of the dialog toolkit in its states,
// the balloon hint, an open drop-down list and the about window, and saves it
// all as one PNG picture (path as the first argument). For looking at the
// controls after a change:
//   xvfb-run -a -s '-screen 0 1280x900x24' build/tools/kontoflux-galerie galerie.png
#include "app/anwendungskontext.h"
#include "forms/frmabout.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevlabel.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/widgets/einheiten.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolTip>

namespace {

// Runs the event loop for about `ms` milliseconds, so that layout, painting and timers catch up
// before a grab. Each pass handles events for at most 20 ms and then sleeps 5 ms. With `ms` of 0
// or less the loop body never runs.
void warten(int ms) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Creates a bold heading label, one point larger than the inherited font, owned by `eltern`.
// adjustSize comes after the font change, so the label is sized for the larger bold text; a moved
// label outside a layout would otherwise keep its default size.
QLabel* ueberschrift(const QString& text, QWidget* eltern, int x, int y) {
    auto* l = new QLabel(text, eltern);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #44505e;"));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Creates a grey side note that names the state shown by the control next to it. adjustSize gives
// the unmanaged label room for its text.
QLabel* notiz(const QString& text, QWidget* eltern, int x, int y) {
    auto* l = new QLabel(text, eltern);
    l->setStyleSheet(QStringLiteral("color: #7a8594;"));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Places a SevText with caption and text at x, y. The width defaults to 300 px, and the height is
// converted from twips by TwipsZuPixel.
SevText* textfeld(QWidget* eltern, const QString& caption, const QString& text, int x, int y, int breite = 300) {
    auto* t = new SevText(eltern);
    t->SetCaption(caption);
    t->SetText(text);
    t->setGeometry(x, y, breite, TwipsZuPixel(300));
    return t;
}

void mausDarueber(QWidget* w) {
    // Pretend the mouse rests on the widget, for the hover look.
    w->setAttribute(Qt::WA_UnderMouse, true);
    // Setting WA_UnderMouse alone changes only what the style reads. The enter event also reaches
    // widgets that react in their own enterEvent. Local and scene position are both (2, 2), inside
    // the widget; the global position is mapped from it.
    QEnterEvent eintritt(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &eintritt);
    w->update();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exit code 2 means a wrong call; 1 means the picture could not be saved.
    if (argc < 2) {
        QTextStream(stderr) << "Aufruf: kontoflux-galerie ZIEL.png\n";
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);

    // The window's size is fixed at 1130 by 410, so the grab at 265 always has this size; the
    // three columns start at x 20, 480 and 810.
    QWidget fenster;
    fenster.setObjectName(QStringLiteral("Galerie"));
    fenster.setWindowTitle(QStringLiteral("Kontoflux – Steuerelemente"));
    fenster.setFixedSize(1130, 410);
    QPalette pal = fenster.palette();
    pal.setColor(QPalette::Window, Qt::white);
    fenster.setPalette(pal);
    // Without auto-fill, the white Window colour set above would not be painted behind the
    // children, and it would be missing from the grab.
    fenster.setAutoFillBackground(true);

    // ---- column 1: labelled text boxes
    int x = 20;
    int y = 16;
    ueberschrift(QStringLiteral("Beschriftete Textfelder"), &fenster, x, y);
    // Each row moves down 30 px. Notes sit 310 px to the right, 10 px past the field's default
    // width of 300, and 3 px lower so they line up with the field's text.
    y += 30;
    textfeld(&fenster, QStringLiteral("Firma"), QStringLiteral("Muster GmbH"), x, y);
    notiz(QStringLiteral("normal"), &fenster, x + 310, y + 3);
    y += 30;
    // Kept so that it can receive focus at 251 and again at 262.
    SevText* fokus = textfeld(&fenster, QStringLiteral("Betreff"), QStringLiteral("Frage zur Umstellung"), x, y);
    notiz(QStringLiteral("mit Fokus"), &fenster, x + 310, y + 3);
    y += 30;
    // The empty field gets its marking colour at 246, after EingabeHinweiseSetzen has styled the
    // window.
    SevText* leer = textfeld(&fenster, QStringLiteral("Emailadresse"), QString(), x, y);
    notiz(QStringLiteral("leer, markiert"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* datei = textfeld(&fenster, QStringLiteral("Datei"), QStringLiteral("/home/anna/kunden.sqlite"), x, y);
    datei->SetFormat(10);
    datei->SetShowButton(true);
    notiz(QStringLiteral("Dateiauswahl"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* odbc = textfeld(&fenster, QStringLiteral("ODBC"), QStringLiteral("Buchhaltung"), x, y);
    odbc->SetListStyle(0);
    odbc->SetShowButton(true);
    for (const char* name : {"Buchhaltung", "Kundenstamm", "Lohn 2014", "PostgreSQL-Test", "Vertrieb"})
        odbc->AddItem(QString::fromUtf8(name));
    notiz(QStringLiteral("Liste"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* iban = textfeld(&fenster, QStringLiteral("IBAN"), QStringLiteral("IBAN_NEU"), x, y);
    iban->SetFormat(10);
    iban->SetListStyle(0);
    iban->SetShowButton(true);
    iban->SetShowCheckBox(true);
    iban->SetCheckValue(1);
    notiz(QStringLiteral("Liste, Knopf, Häkchen"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* bic = textfeld(&fenster, QStringLiteral("BIC Code"), QString(), x, y);
    bic->SetFormat(10);
    bic->SetListStyle(0);
    bic->SetShowButton(true);
    bic->SetShowCheckBox(true);
    bic->SetCheckCaption(QStringLiteral("schreiben"));
    notiz(QStringLiteral("Häkchen mit Text"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* aus = textfeld(&fenster, QStringLiteral("Kontonummer"), QStringLiteral("1234567890"), x, y);
    aus->setEnabled(false);
    notiz(QStringLiteral("gesperrt"), &fenster, x + 310, y + 3);
    y += 30;
    SevText* nachricht = textfeld(&fenster, QStringLiteral("Nachricht"),
                                  QStringLiteral("Guten Tag,\r\nbitte senden Sie mir die neue Liste der "
                                                 "Bankleitzahlen.\r\nMit freundlichen Grüßen"),
                                  x, y);
    // The text uses \r\n line breaks. The field is resized to 90 px high because textfeld gave it
    // a single-line height.
    nachricht->SetMultiLine(true);
    nachricht->SetMaxLength(2500);
    nachricht->resize(300, 90);
    notiz(QStringLiteral("mehrzeilig"), &fenster, x + 310, y + 3);

    // ---- column 2: buttons, frame, options, check boxes
    x = 480;
    y = 16;
    ueberschrift(QStringLiteral("Schaltflächen"), &fenster, x, y);
    y += 30;
    struct Knopf {
        QString caption;
        QString zustand;
    };
    // The order matters: the states are set by index afterwards. Index 1 is hover (252), 2 is
    // pressed (253), 3 has focus (254, 267) and 4 is disabled (174).
    const Knopf knoepfe[] = {
        {QStringLiteral("&Verbinden"), QStringLiteral("normal")},
        {QStringLiteral("&Ausführen"), QStringLiteral("Maus darüber")},
        {QStringLiteral("&Download"), QStringLiteral("gedrückt")},
        {QStringLiteral("Senden"), QStringLiteral("mit Fokus")},
        {QStringLiteral("Senden"), QStringLiteral("gesperrt")},
    };
    QList<SevCommand*> knopfListe;
    for (const Knopf& k : knoepfe) {
        auto* b = new SevCommand(k.caption, &fenster);
        b->setGeometry(x, y, TwipsZuPixel(1770), TwipsZuPixel(345) + 2);
        b->SetToolTip(QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
        notiz(k.zustand, &fenster, x + 130, y + 5);
        knopfListe << b;
        // 32 px per button leaves room for the note set 130 px to the right and 5 px lower.
        y += 32;
    }
    knopfListe[4]->setEnabled(false);

    y += 6;
    auto* rahmen = new SevFrame(QStringLiteral("Datenbank auswählen"), &fenster);
    rahmen->setGeometry(x, y, 300, 104);
    // The group is a child of the window, but the options are children of the frame. Their
    // positions are frame-local: y 22, 46 and 70. SetIndex(1) selects the second option.
    auto* gruppe = new SevOptionGroup(&fenster);
    const QString optionen[] = {QStringLiteral("Datei auswählen"), QStringLiteral("ODBC Datenquelle wählen"),
                                QStringLiteral("Connect-String")};
    for (int i = 0; i < 3; ++i) {
        auto* o = new SevOption(optionen[i], rahmen);
        o->setGeometry(14, 22 + i * 24, 260, 20);
        gruppe->Add(o);
    }
    gruppe->SetIndex(1);
    // 116 is the frame's height of 104 plus a 12 px gap.
    y += 116;
    auto* an = new SevCheck(QStringLiteral("Testen der Daten"), &fenster);
    an->setGeometry(x, y, 180, 20);
    an->SetValue(1);
    auto* ab = new SevCheck(QStringLiteral("nicht angehakt"), &fenster);
    ab->setGeometry(x, y + 24, 180, 20);
    auto* grau = new SevCheck(QStringLiteral("gesperrt"), &fenster);
    grau->setGeometry(x, y + 48, 180, 20);
    grau->SetValue(1);
    grau->setEnabled(false);

    // ---- column 3: progress, wait indicator, link labels
    x = 810;
    y = 16;
    ueberschrift(QStringLiteral("Fortschritt und Links"), &fenster, x, y);
    y += 30;
    const int werte[] = {0, 45, 100};
    for (int wert : werte) {
        auto* p = new SevProgress(&fenster);
        p->setGeometry(x, y, TwipsZuPixel(5385) / 2 + 40, TwipsZuPixel(390));
        p->SetCaption(QStringLiteral("Datensätze"));
        p->SetMax(16028);
        // Integer arithmetic gives 0, 16028 × 45 / 100 = 7212, and 16028 for the empty, partly
        // filled and full bars.
        p->SetValue(16028 * wert / 100);
        y += 34;
    }
    auto* laeuft = new SevWaitBar(&fenster);
    laeuft->setGeometry(x, y, TwipsZuPixel(5385) / 2 + 40, TwipsZuPixel(420));
    laeuft->Start();
    notiz(QStringLiteral("läuft"), &fenster, x + 230, y + 5);
    y += 34;
    auto* steht = new SevWaitBar(&fenster);
    steht->setGeometry(x, y, TwipsZuPixel(5385) / 2 + 40, TwipsZuPixel(420));
    notiz(QStringLiteral("steht"), &fenster, x + 230, y + 5);
    y += 44;

    // Two identical links sit on the dark panel. Only the second gets the mouse-over look at 255,
    // so the two can be compared.
    auto* dunkel = new QWidget(&fenster);
    dunkel->setGeometry(x, y, 300, 80);
    dunkel->setAutoFillBackground(true);
    QPalette dp = dunkel->palette();
    dp.setColor(QPalette::Window, QColor(20, 26, 36));
    dunkel->setPalette(dp);
    SevLabel* links[2];
    for (int i = 0; i < 2; ++i) {
        links[i] = new SevLabel(QStringLiteral("Schauen Sie doch mal vorbei"), dunkel);
        links[i]->setGeometry(10, 12 + i * 30, 280, 20);
        links[i]->SetUnderline(true);
        links[i]->SetForeColor(RGB(57, 107, 165));
        links[i]->SetHoverColor(RGB(255, 0, 0));
        links[i]->SetAlignment(1);
    }
    new SevLabel(QStringLiteral("Link auf hellem Grund"), &fenster);
    // No pointer is kept to the new label. It is the window's last child created so far, so it
    // comes last in findChildren's search.
    auto* hell = fenster.findChildren<SevLabel*>().last();
    hell->setGeometry(x, y + 90, 200, 20);
    hell->SetUnderline(true);
    notiz(QStringLiteral("oben normal, darunter Maus darüber"), &fenster, x, y + 116);

    // The form set-up gives buttons and text boxes the program's look.
    EingabeHinweiseSetzen(&fenster);
    leer->SetBackColor(formular::MarkierFarbe);
    fenster.move(20, 20);
    fenster.show();
    fenster.activateWindow();
    // Shows the window and waits 300 ms so it is laid out and painted before the states below are
    // set.
    warten(300);
    fokus->SetFocus();
    // The hover look of the button comes from the attribute alone; no enter event is sent.
    knopfListe[1]->setAttribute(Qt::WA_UnderMouse, true);
    // setDown shows the pressed look without clicking.
    knopfListe[2]->setDown(true);
    knopfListe[3]->setFocus();
    mausDarueber(links[1]);
    laeuft->setPhase(0.55);
    laeuft->Stop();
    laeuft->Start();
    laeuft->setPhase(0.55);
    // Focus on two widgets at once is not possible; show the text box's
    // focus border by giving it the focus last.
    fokus->SetFocus();
    warten(150);
    // The 150 ms wait may have let the running bar move on, so its phase is set again right before
    // the grab.
    laeuft->setPhase(0.55);
    QImage haupt = fenster.grab().toImage();
    // The button with the focus, grabbed on its own and laid over its place.
    knopfListe[3]->setFocus();
    warten(100);
    {
        // The painter lives only inside this block, so it has ended before `haupt` is read and
        // drawn at 318 and 323.
        QPainter ueber(&haupt);
        ueber.drawImage(knopfListe[3]->pos(), knopfListe[3]->grab().toImage());
    }

    // Balloon hint of a text box.
    QToolTip::showText(datei->mapToGlobal(QPoint(40, 24)),
                       datei->toolTip().isEmpty() ? SevBallonText(QStringLiteral("Hinweis"),
                                                                  QStringLiteral("Bitte wählen Sie die Datenbank aus!"))
                                                  : datei->toolTip(),
                       datei);
    warten(200);
    QImage hinweis;
    // The tooltip window is found by its class name among the top-level widgets. If none is
    // visible, `hinweis` stays null and is skipped when composing the picture.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == "QTipLabel")
            hinweis = w->grab().toImage();
    QToolTip::hideText();

    // Balloon of a button, with its own text.
    knopfListe[0]->SetToolTip(QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
    QToolTip::showText(knopfListe[0]->mapToGlobal(QPoint(20, 30)), knopfListe[0]->toolTip(), knopfListe[0]);
    warten(200);
    QImage knopfHinweis;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == "QTipLabel")
            knopfHinweis = w->grab().toImage();
    QToolTip::hideText();

    // Open drop-down list.
    odbc->ListeOeffnen();
    odbc->SetListIndex(0);
    warten(150);
    // Only a visible list is grabbed; otherwise the null image is left out at 339.
    const QImage liste = odbc->liste()->isVisible() ? odbc->liste()->grab().toImage() : QImage();
    odbc->ListeSchliessen();

    // The about window.
    QTemporaryDir ordner;
    AnwendungsKontext kontext(ordner.path(), ordner.filePath(QStringLiteral("einstellungen.ini")), QString(),
                              QString(), AnwendungsKontext::Dienste());
    frmAbout about(kontext);
    about.show();
    warten(200);
    const QImage info = about.grab().toImage();
    mausDarueber(about.sevLabel1());
    warten(50);
    // The second grab is taken with the link under the mouse, so both looks appear side by side at
    // 343–344.
    const QImage infoHover = about.grab().toImage();

    // One picture: the controls above, the pop-ups and the about window below.
    const int rand = 16;
    const int untenY = haupt.height() + rand;
    // The lower band is as high as the about window or the three pop-ups stacked, whichever is
    // larger. The 40 px covers the heading and the gaps between pop-ups.
    const int untenHoehe = qMax(info.height(), hinweis.height() + knopfHinweis.height() + liste.height() + 40);
    // The width takes the larger of the main grab and 340 + 2 about images + 32. For example, with
    // an about window 400 px wide, 340 + 800 + 32 = 1172 exceeds 1130, so the picture is 1172 px
    // wide.
    QImage bild(qMax(haupt.width(), 340 + 2 * info.width() + 2 * rand), untenY + untenHoehe + 40, QImage::Format_RGB32);
    bild.fill(QColor(236, 239, 243));
    QPainter p(&bild);
    p.drawImage(0, 0, haupt);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(68, 80, 94));
    int ux = rand;
    p.drawText(ux, untenY + 12, QStringLiteral("Ballonhinweise und Liste"));
    int uy = untenY + 22;
    // Each pop-up that exists is stacked below the previous one with a 10 px gap. Null ones take
    // no space.
    if (!hinweis.isNull()) {
        p.drawImage(ux, uy, hinweis);
        uy += hinweis.height() + 10;
    }
    if (!knopfHinweis.isNull()) {
        p.drawImage(ux, uy, knopfHinweis);
        uy += knopfHinweis.height() + 10;
    }
    if (!liste.isNull())
        p.drawImage(ux, uy, liste);
    // The about window's column starts at x 340. A pop-up wider than 324 px would reach into it.
    ux = 340;
    p.drawText(ux, untenY + 12, QStringLiteral("Info über (Link normal / Maus darüber)"));
    p.drawImage(ux, untenY + 22, info);
    p.drawImage(ux + info.width() + rand, untenY + 22, infoHover);
    // The painter must be ended before the image is saved, so that all drawing is in it.
    p.end();
    if (!bild.save(ziel, "PNG")) {
        QTextStream(stderr) << "Kann nicht schreiben: " << ziel << '\n';
        return 1;
    }
    // On success, the path of the picture is written to standard output.
    QTextStream(stdout) << ziel << '\n';
    return 0;
}
