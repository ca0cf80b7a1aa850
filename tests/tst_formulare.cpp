// Shared form helpers (placement, input hints, required fields) and the about window.
#include "forms/frmabout.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevlabel.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/msgbox/msgbox.h"
#include "platform/widgets/einheiten.h"
#include "platform/os/einzelinstanz.h"
#include "platform/ribbon/acpribbon.h"
#include "platform/settings/einstellungen.h"
#include "platform/widgets/zugaenglichkeit.h"
#include "shell/frmmdi.h"
#include "testkontext.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {
// Application and section under which TestKontext::setze is expected to place its values.
const QString App = QStringLiteral("Tarvo_SEPA_Kontoflux");
const QString Abschnitt = QStringLiteral("Settings");

// The required-field message with its count of empty fields. The two sentences are joined by CR
// LF.
QString pflichtMeldung(int n) {
    return QStringLiteral("Sie haben %1 Feld(er) nicht mit Daten gefüllt.\r\n"
                          "Bitte tragen Sie dort Wert(e) ein, damit die Verarbeitung fortgeführt werden kann.")
        .arg(n);
}
} // namespace

class TstFormulare : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<TestKontext> m_k;
    frmMDI* m_mdi = nullptr;

    // Selects the options tab first, so the button is shown. infoOeffnen refuses hidden buttons.
    QToolButton* infoKnopf() {
        ACPRibbon* r = m_mdi->ACPRibbon1();
        r->tabWaehlen(QStringLiteral("tab_Optionen"));
        QToolButton* b = r->button(QStringLiteral("Infoueber"));
        return b;
    }

    frmAbout* infoOeffnen() {
        QToolButton* b = infoKnopf();
        // Returns null instead of clicking a missing, hidden or disabled button, so the caller's
        // QVERIFY fails at a clear point.
        if (!b || !b->isVisible() || !b->isEnabled())
            return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents(); // the command runs after the click has returned
        // Null when no window is registered for the command, or when the registered one is not an
        // about window.
        return qobject_cast<frmAbout*>(m_mdi->offenesFenster(Befehl::Infoueber));
    }

    // Counts visible about windows among all top-level widgets. It catches duplicates that the
    // main window's own registry would not show.
    static int offeneInfoFenster() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmAbout*>(w) && w->isVisible())
                ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        FensterZugaenglichkeitEinrichten();
        // App directory and settings file both live in the temporary directory, so the user's real
        // store is not read or written.
        m_k = std::make_unique<TestKontext>(m_tmp.filePath(QStringLiteral("app")),
                                            m_tmp.filePath(QStringLiteral("einstellungen.ini")));
        // One main window for the whole class, with a lock of its own.
        m_mdi = new frmMDI(m_k->kontext, std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"),
                                                                         m_tmp.filePath(QStringLiteral("lock"))));
        // Anzeigen reports whether the main window could be shown; the tests below need it on
        // screen.
        QVERIFY(m_mdi->Anzeigen());
        QVERIFY(QTest::qWaitForWindowExposed(m_mdi));
    }

    // The main window was built on m_k->kontext, so it is closed and deleted before the context is
    // released.
    void cleanupTestCase() {
        m_mdi->close();
        delete m_mdi;
        m_k.reset();
    }

    // Every test starts from an empty settings store and no messages.
    void init() {
        // Removing the file means every test reads the built-in defaults until it sets values
        // itself.
        QFile::remove(m_k->kontext.einstellungen().dateipfad());
        m_k->meldungen.meldungen.clear();
        // The fake shell records each address it is asked to open. ergebnis true makes opening
        // succeed unless a test says otherwise.
        m_k->shell.adressen.clear();
        m_k->shell.ergebnis = true;
    }

    void cleanup() {
        // Closes an about window a test left open, so the next test starts with none.
        if (QWidget* info = m_mdi->offenesFenster(Befehl::Infoueber))
            info->close();
        // Flushes deferred deletions, so a closed about window is actually destroyed before the
        // next test counts windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ------------------------------------------------------------ placement

    void placementArithmetic_data() {
        QTest::addColumn<float>("w");
        QTest::addColumn<float>("h");
        QTest::addColumn<float>("W");
        QTest::addColumn<float>("H");
        QTest::addColumn<QPointF>("ort");
        // The rows expect x = (W − w) / 2 − 200 and y = (H − h) / 2 − 300, in twips. For example,
        // (13500 − 4500) / 2 − 200 = 4300 and (9000 − 3000) / 2 − 300 = 2700.
        QTest::newRow("smaller dialog") << 4500.f << 3000.f << 13500.f << 9000.f << QPointF(4300, 2700);
        QTest::newRow("same inner area as the main window")
            << 13500.f << 9000.f << 13500.f << 9000.f << QPointF(-200, -300);
        // (13500 − 7485) / 2 − 200 = 2807.5; the half twip must survive in the result.
        QTest::newRow("about window, half twips kept")
            << 7485.f << 4140.f << 13500.f << 9000.f << QPointF(2807.5, 2130);
        // (13500 − 20000) / 2 − 200 = −3450; a negative position is returned as is.
        QTest::newRow("larger than the main window, not clamped")
            << 20000.f << 12000.f << 13500.f << 9000.f << QPointF(-3450, -1800);
    }
    void placementArithmetic() {
        QFETCH(float, w);
        QFETCH(float, h);
        QFETCH(float, W);
        QFETCH(float, H);
        QFETCH(QPointF, ort);
        QCOMPARE(FormularPosition(w, h, W, H), ort);
    }

    // Twips become whole pixels by rounding, fractions included: the placement
    // works in single-precision twips and must not lose its half pixels.
    void twipsToPixels_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixel"); // at 96 dpi: 15 twips a pixel
        // At 96 dpi and 1440 twips an inch, one pixel is 15 twips. Each row divides by 15 and
        // rounds: 22.9 / 15 ≈ 1.53 gives 2, and 7.4 / 15 ≈ 0.49 gives 0.
        QTest::newRow("one pixel") << 15.0 << 1;
        QTest::newRow("half a pixel rounds up") << 7.5 << 1;
        QTest::newRow("under half a pixel rounds down") << 7.4 << 0;
        QTest::newRow("fraction of a twip counts") << 22.9 << 2;
        // −22.5 / 15 = −1.5 rounds away from zero to −2, not toward it.
        QTest::newRow("negative, away from zero") << -22.5 << -2;
        // 8085 / 15 = 539 exactly.
        QTest::newRow("update window's width") << 8085.0 << 539;
        // 2807.5 / 15 ≈ 187.17 rounds to 187.
        QTest::newRow("about window's left, half twips kept") << 2807.5 << 187;
    }
    void twipsToPixels() {
        QFETCH(double, twips);
        QFETCH(int, pixel);
        // The expected pixel counts only hold at 96 dpi, so other screens skip the test.
        if (BildschirmDpi() != 96.0)
            QSKIP("the figures are for a screen of 96 dpi");
        QCOMPARE(TwipsZuPixel(twips), pixel);
        // The reverse conversion is exact: a whole pixel count times 15.
        QCOMPARE(PixelZuTwips(pixel), pixel * 15);
    }

    void dialogOfMainWindowSizeLandsAtMinus200Minus300() {
        QWidget dialog;
        dialog.setFixedSize(m_mdi->Klientbereich()->size());
        // Confirms that the dialog's width in twips matches the client area's ScaleWidth. This
        // makes it the "same inner area" case of placementArithmetic.
        QCOMPARE(PixelZuTwips(dialog.width()), m_mdi->ScaleWidth());
        auto* box = new SevText(&dialog);
        box->SetFormat(10);
        FormularEinrichten(&dialog, m_mdi->Klientbereich());
        // At 96 dpi this is (−13, −20): −200 / 15 ≈ −13.3 and −300 / 15 = −20.
        QCOMPARE(dialog.pos(), QPoint(TwipsZuPixel(-200), TwipsZuPixel(-300)));
        // The hint set-up ran as the last step.
        QCOMPARE(box->ButtonToolTip(), QStringLiteral("Datei auswählen"));
    }

    // ------------------------------------------------------------ input hints

    void hintOfSelectionButtonByFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("hinweis");
        const QString vorher = QStringLiteral("vorher");
        // Formats without a selection button (0, 12, −1) leave the button hint as it was set
        // before.
        QTest::newRow("0 keeps the hint") << 0 << vorher;
        QTest::newRow("1 currency") << 1 << QStringLiteral("Währung inkl. Taschenrechner");
        QTest::newRow("2 calendar") << 2 << QStringLiteral("Kalender öffnen");
        QTest::newRow("3 calendar") << 3 << QStringLiteral("Kalender öffnen");
        QTest::newRow("10 file") << 10 << QStringLiteral("Datei auswählen");
        QTest::newRow("11 folder") << 11 << QStringLiteral("Ordner auswählen");
        QTest::newRow("12 keeps the hint") << 12 << vorher;
        QTest::newRow("-1 keeps the hint") << -1 << vorher;
    }
    void hintOfSelectionButtonByFormat() {
        QFETCH(int, format);
        QFETCH(QString, hinweis);
        QWidget fenster;
        // Inside a frame, as the windows place them.
        auto* rahmen = new SevFrame(QStringLiteral("Rahmen"), &fenster);
        auto* box = new SevText(rahmen);
        box->SetFormat(format);
        box->SetButtonToolTip(QStringLiteral("vorher"));
        box->SetToolTip(QStringLiteral("Bitte tragen Sie Ihren Firmennamen ein!"));
        // Hints are set on every control below the window, including those nested in a frame.
        EingabeHinweiseSetzen(&fenster);
        QCOMPARE(box->ButtonToolTip(), hinweis);
        QCOMPARE(box->BorderColor(), 0u);
        QCOMPARE(box->BorderColorFocus(), 255u);
        // The existing tooltip text is kept. It is only shown as a balloon with a title added.
        QCOMPARE(box->ToolTipText(), QStringLiteral("Bitte tragen Sie Ihren Firmennamen ein!"));
        QVERIFY(box->BalloonTip());
        QCOMPARE(box->ToolTipTitle(), QStringLiteral("Hinweis"));
    }

    void laterFormatChangeKeepsHint() {
        QWidget fenster;
        QList<SevText*> boxen;
        // Six boxes, all with format 10, so every box gets the file hint when the form is set up.
        for (int i = 0; i < 6; ++i) {
            auto* b = new SevText(&fenster);
            b->SetFormat(10);
            boxen << b;
        }
        FormularEinrichten(&fenster, m_mdi->Klientbereich());
        for (SevText* b : boxen)
            QCOMPARE(b->ButtonToolTip(), QStringLiteral("Datei auswählen"));
        // The hint is fixed at set-up. A later format change, to the folder format or to none,
        // does not update it.
        boxen[0]->SetFormat(11);
        boxen[1]->SetFormat(0);
        QCOMPARE(boxen[0]->ButtonToolTip(), QStringLiteral("Datei auswählen"));
        QCOMPARE(boxen[1]->ButtonToolTip(), QStringLiteral("Datei auswählen"));
    }

    void buttonsGetTheCommonLookOthersStayAsTheyAre() {
        QWidget fenster;
        auto* knopf = new SevCommand(QStringLiteral("&Verbinden"), &fenster);
        knopf->SetToolTip(QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
        knopf->SetButtonStyle(0);
        auto* fremd = new QLineEdit(&fenster);
        auto* label = new QLabel(QStringLiteral("Anzahl der Tabellen:"), &fenster);
        auto* option = new SevOption(QStringLiteral("Datei auswählen"), &fenster);
        option->SetToolTip(QStringLiteral("Aus Microsoft Access Datenbank"));
        EingabeHinweiseSetzen(&fenster);
        // Button style 0 is replaced by the common style 5.
        QCOMPARE(knopf->ButtonStyle(), 5);
        QCOMPARE(knopf->BorderColor(), 0u);
        QCOMPARE(knopf->BorderColorFocus(), 255u);
        // 16514300 = 252 + 252·256 + 251·65536. The next line checks that RGB packs the same
        // colour with red in the lowest byte.
        QCOMPARE(knopf->BackColorFrom(), 16514300u);
        QCOMPARE(knopf->BackColorFrom(), RGB(252, 252, 251));
        QCOMPARE(knopf->BackColorTo(), RGB(240, 240, 235));
        QCOMPARE(knopf->ToolTipText(), QStringLiteral("Klicken Sie, um die Verbindung zur Datenbank herzustellen"));
        QVERIFY(knopf->BalloonTip());
        QCOMPARE(knopf->ToolTipTitle(), QStringLiteral("Hinweis"));
        // The rendered tooltip carries the title in bold rich text.
        QVERIFY(knopf->toolTip().contains(QStringLiteral("<b>Hinweis</b>")));
        // Other kinds of control are not touched, and get no properties added.
        for (QObject* o : {static_cast<QObject*>(fremd), static_cast<QObject*>(label)})
            QVERIFY(o->dynamicPropertyNames().isEmpty());
        // An option control with a tooltip is left alone: no balloon, and ToolTipText stays empty.
        QVERIFY(!option->BalloonTip());
        QCOMPARE(option->ToolTipText(), QString());
    }

    // ------------------------------------------------------------ required fields

    void requiredFields_data() {
        // Controls: "t:TEXT" a text box, "k" a button (has no text), "l:CAPTION" a plain label.
        QTest::addColumn<QStringList>("steuerelemente");
        QTest::addColumn<int>("leer");       // count in the message, 0 = no message
        QTest::addColumn<QString>("farben"); // per control: y marked, n normal, - untouched
        QTest::addColumn<int>("fokus");      // index that takes the focus, -1 none
        // No controls: no message, false returned, focus stays on the start box.
        QTest::newRow("empty list") << QStringList{} << 0 << QString() << -1;
        QTest::newRow("all filled, earlier marks cleared")
            << QStringList{QStringLiteral("t:Muster GmbH"), QStringLiteral("t:Anna"), QStringLiteral("t:a@b.de")} << 0
            << QStringLiteral("nnn") << -1;
        // Fields 1, 3 and 4 are empty: the count is 3, and the first empty field in list order,
        // index 1, takes the focus.
        QTest::newRow("three of five empty")
            << QStringList{QStringLiteral("t:Muster GmbH"), QStringLiteral("t:"), QStringLiteral("t:Frage"),
                           QStringLiteral("t:"), QStringLiteral("t:")}
            << 3 << QStringLiteral("nynyy") << 1;
        // A field holding only blanks counts as filled, so only the second one is counted.
        QTest::newRow("blanks count as filled")
            << QStringList{QStringLiteral("t:   "), QStringLiteral("t:")} << 1 << QStringLiteral("ny") << 1;
        QTest::newRow("control without text skipped")
            << QStringList{QStringLiteral("k"), QStringLiteral("t:"), QStringLiteral("t:x")} << 1
            << QStringLiteral("-yn") << 1;
        // Labels are checked after the text boxes and never take the focus. An empty label is
        // marked but leaves the focus where it was.
        QTest::newRow("labels in the second pass, never focused")
            << QStringList{QStringLiteral("l:"), QStringLiteral("t:x"), QStringLiteral("l:Anzahl der Tabellen:")} << 1
            << QStringLiteral("ynn") << -1;
        // Counts from both passes add up: one empty label and one empty field make 2, and the
        // field takes the focus.
        QTest::newRow("empty label and empty field")
            << QStringList{QStringLiteral("l:"), QStringLiteral("t:")} << 2 << QStringLiteral("yy") << 1;
    }
    void requiredFields() {
        QFETCH(QStringList, steuerelemente);
        QFETCH(int, leer);
        QFETCH(QString, farben);
        QFETCH(int, fokus);

        QWidget fenster;
        // A 40-pixel strip for the start box, then 30 pixels per row.
        fenster.resize(400, 40 + 30 * int(steuerelemente.size()));
        // The start box holds the focus before the check, so a focus change by the check can be
        // seen.
        auto* start = new QLineEdit(&fenster);
        start->setGeometry(10, 5, 200, 20);
        QList<QWidget*> liste;
        QList<SevText*> boxen;
        int y = 35;
        for (const QString& s : steuerelemente) {
            QWidget* w = nullptr;
            if (s.startsWith(QLatin1String("t:"))) {
                auto* box = new SevText(&fenster);
                box->SetCaption(QStringLiteral("Feld"));
                box->SetText(s.mid(2));
                // As if an earlier check had marked it.
                box->SetBackColor(formular::MarkierFarbe);
                boxen << box;
                w = box;
            } else if (s == QLatin1String("k")) {
                w = new SevCommand(QStringLiteral("Senden"), &fenster);
            } else {
                // The text after "l:" becomes the caption, possibly empty.
                w = new QLabel(s.mid(2), &fenster);
            }
            // Rows stacked 30 pixels apart from y = 35, below the start box.
            w->setGeometry(10, y, 300, 20);
            y += 30;
            liste << w;
        }
        // The tab order runs against the list order: the focus must follow the list.
        for (int i = int(boxen.size()) - 1; i > 0; --i)
            QWidget::setTabOrder(boxen[i], boxen[i - 1]);
        fenster.show();
        fenster.activateWindow();
        // Focus changes only register in focusWidget once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&fenster));
        start->setFocus();
        QCOMPARE(QApplication::focusWidget(), start);
        // One entry per control, so indices match liste. Only text boxes get a spy; the others
        // hold null and are never read.
        QList<std::shared_ptr<QSignalSpy>> klicks;
        for (QWidget* w : liste)
            klicks << (qobject_cast<SevText*>(w)
                           ? std::make_shared<QSignalSpy>(static_cast<SevText*>(w), &SevText::Clicked)
                           : nullptr);

        // True means at least one field was empty and a message was shown.
        const bool ergebnis = PflichtfelderPruefen(m_k->meldungen, liste);

        QCOMPARE(ergebnis, leer > 0);
        if (leer > 0) {
            QCOMPARE(m_k->meldungen.meldungen.size(), 1);
            QCOMPARE(m_k->meldungen.meldungen[0].text, pflichtMeldung(leer));
            // One critical message with only an OK button.
            QCOMPARE(m_k->meldungen.meldungen[0].icon(), vb::Critical);
            QCOMPARE(m_k->meldungen.meldungen[0].buttons(), vb::OKOnly);
            QCOMPARE(m_k->meldungen.meldungen[0].title, QStringLiteral("Tarvo Software Entwicklung"));
        } else {
            QVERIFY(m_k->meldungen.meldungen.isEmpty());
        }
        for (int i = 0; i < liste.size(); ++i) {
            QWidget* w = liste[i];
            const QChar soll = farben.at(i);
            const QString fall = QStringLiteral("control %1").arg(i);
            if (auto* box = qobject_cast<SevText*>(w)) {
                QCOMPARE(box->BackColor(),
                         soll == QLatin1Char('y') ? uint(formular::MarkierFarbe) : uint(formular::NormalFarbe));
                // The box that takes the focus must emit Clicked exactly once, and no other box
                // may emit it.
                QCOMPARE(klicks[i]->count(), i == fokus ? 1 : 0);
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                // The label must fill its background, or the palette colour set by the check would
                // not show.
                QVERIFY2(label->autoFillBackground(), qPrintable(fall));
                QCOMPARE(label->palette().color(QPalette::Window),
                         FarbeAusZahl(soll == QLatin1Char('y') ? formular::MarkierFarbe : formular::NormalFarbe));
            } else {
                // Controls with no text, like the button, get no colour and no dynamic properties
                // at all.
                QCOMPARE(soll, QLatin1Char('-'));
                QVERIFY2(w->dynamicPropertyNames().isEmpty(), qPrintable(fall));
            }
        }
        if (fokus >= 0)
            QCOMPARE(QApplication::focusWidget(), static_cast<SevText*>(liste[fokus])->eingabe());
        else
            QCOMPARE(QApplication::focusWidget(), start);
    }

    void requiredFieldsMarkFollowsTheField() {
        // A field marked by one check loses its mark at the next check once it is filled.
        QWidget fenster;
        auto* a = new SevText(&fenster);
        auto* b = new SevText(&fenster);
        b->SetText(QStringLiteral("da"));
        // a is empty, so the first check fails and marks it.
        QVERIFY(PflichtfelderPruefen(m_k->meldungen, {a, b}));
        QCOMPARE(a->BackColor(), uint(formular::MarkierFarbe));
        a->SetText(QStringLiteral("jetzt auch"));
        b->SetText(QString());
        // Now b is empty: a's mark is cleared and b is marked in the same pass.
        QVERIFY(PflichtfelderPruefen(m_k->meldungen, {a, b}));
        QCOMPARE(a->BackColor(), uint(formular::NormalFarbe));
        QCOMPARE(b->BackColor(), uint(formular::MarkierFarbe));
        // One message for each failing check.
        QCOMPARE(m_k->meldungen.meldungen.size(), 2);
        QCOMPARE(m_k->meldungen.meldungen[1].text, pflichtMeldung(1));
    }

    // ------------------------------------------------------------ about window

    void aboutWindowOpensOnceFromCommandBar() {
        QCOMPARE(offeneInfoFenster(), 0);
        frmAbout* info = infoOeffnen();
        QVERIFY(info);
        QVERIFY(info->isVisible());
        QCOMPARE(info->windowTitle(), QStringLiteral("Info über"));
        // A screen reader meets it as a dialog named by its title.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(info);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Dialog);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Info über"));
        // A top-level window with no parent widget.
        QVERIFY(!info->parentWidget());
        // At 96 dpi, 7485 / 15 = 499 and 4140 / 15 = 276 pixels.
        QCOMPARE(info->size(), QSize(TwipsZuPixel(7485), TwipsZuPixel(4140)));
        // Equal minimum and maximum sizes make the window fixed-size.
        QCOMPARE(info->minimumSize(), info->maximumSize());
        QVERIFY(!(info->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(info->windowFlags() & Qt::WindowCloseButtonHint);
        // Placed over the middle of the main window's client area.
        const QPointF ort = FormularPosition(float(PixelZuTwips(info->width())), float(PixelZuTwips(info->height())),
                                             float(m_mdi->ScaleWidth()), float(m_mdi->ScaleHeight()));
        QCOMPARE(info->pos(),
                 QPoint(qRound(ort.x() * BildschirmDpi() / 1440.0), qRound(ort.y() * BildschirmDpi() / 1440.0)));
        // The picture covers the window; the link lies on top of it.
        QLabel* bild = info->Image1();
        // The picture starts 15 twips (one pixel at 96 dpi) left of the window edge and overhangs
        // it.
        QCOMPARE(bild->geometry(), QRect(TwipsZuPixel(-15), 0, TwipsZuPixel(7500), TwipsZuPixel(4155)));
        QVERIFY(!bild->pixmap().isNull());
        SevLabel* link = info->sevLabel1();
        QCOMPARE(link->geometry(),
                 QRect(TwipsZuPixel(4845), TwipsZuPixel(3825), TwipsZuPixel(2400), TwipsZuPixel(255)));
        QCOMPARE(link->Caption(), QStringLiteral("Schauen Sie doch mal vorbei"));
        QCOMPARE(link->ForeColor(), RGB(57, 107, 165));
        QCOMPARE(link->HoverColor(), RGB(255, 0, 0));
        QVERIFY(link->Underline());
        QCOMPARE(link->Alignment(), 1);
        QCOMPARE(link->LabelStyle(), 1);
        // childAt at the link's centre returns the link, so it is stacked above the picture and
        // receives clicks.
        QCOMPARE(info->childAt(link->geometry().center()), link);

        // A second command brings the same window forward without placing it again.
        info->move(info->pos() + QPoint(40, 25));
        const QPoint verschoben = info->pos();
        // The same object comes back, not a new window.
        QCOMPARE(infoOeffnen(), info);
        QCOMPARE(offeneInfoFenster(), 1);
        QCOMPARE(info->pos(), verschoben);

        // Escape closes it; then it is gone and the next command makes a new one.
        QTest::keyClick(info, Qt::Key_Escape);
        QVERIFY(!info->isVisible());
        // The window closed by Escape is destroyed once deferred deletions run. Only then is it
        // gone from the count and from the registry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(offeneInfoFenster(), 0);
        QVERIFY(!m_mdi->offenesFenster(Befehl::Infoueber));
        frmAbout* neu = infoOeffnen();
        QVERIFY(neu);
        QCOMPARE(offeneInfoFenster(), 1);
        // None of the steps above may have shown a message.
        QVERIFY(m_k->meldungen.meldungen.isEmpty());
    }

    // The about window shows only what the program knows: the web site and
    // the contact address of the settings, no address or number of its own.
    void aboutShowsContactFromSettings_data() {
        QTest::addColumn<QString>("webseite");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("zeigtWebseite");
        // Empty strings mean nothing is set, so the built-in web site shows and there is no
        // contact address.
        QTest::newRow("defaults: web site, no contact address") << QString() << QString() << u"www.tarvo-software.de"_s;
        // A full address is shown by its host name only.
        QTest::newRow("both from the settings")
            << u"https://kontakt.example.org/seite"_s << u"hilfe@example.org"_s << u"kontakt.example.org"_s;
    }
    void aboutShowsContactFromSettings() {
        QFETCH(QString, webseite);
        QFETCH(QString, empfaenger);
        QFETCH(QString, zeigtWebseite);
        // Only non-empty values are written, so the defaults row reads a store without these keys.
        if (!webseite.isEmpty())
            m_k->setze(QStringLiteral("Webseite"), webseite);
        if (!empfaenger.isEmpty())
            m_k->setze(QStringLiteral("Empfaenger"), empfaenger);
        // Built directly on the context, without the command bar or the main window.
        frmAbout info(m_k->kontext);
        info.show();
        QCOMPARE(info.lblWebseite()->text(), zeigtWebseite);
        QVERIFY(info.lblWebseite()->isVisible());
        QCOMPARE(info.lblKontakt()->text(), empfaenger);
        // The contact label is hidden when there is no address to show.
        QCOMPARE(info.lblKontakt()->isVisible(), !empfaenger.isEmpty());
    }

    void aboutLinkOpensWebsite_data() {
        // A null string leaves the setting unwritten; an empty or blank one is written.
        QTest::addColumn<QString>("einstellung"); // null = not set
        QTest::addColumn<bool>("browserOeffnet");
        QTest::addColumn<QString>("adresse");
        QTest::newRow("built-in address") << QString() << true << QStringLiteral("https://www.tarvo-software.de");
        QTest::newRow("address from the settings") << QStringLiteral("http://127.0.0.1:8080/kontakt") << true
                                                   << QStringLiteral("http://127.0.0.1:8080/kontakt");
        // A setting of blanks falls back to the built-in address.
        QTest::newRow("blank setting uses the built-in one")
            << QStringLiteral("   ") << true << QStringLiteral("https://www.tarvo-software.de");
        // An address without a scheme is opened with http added in front.
        QTest::newRow("host name without scheme")
            << QStringLiteral("www.beispiel.de") << true << QStringLiteral("http://www.beispiel.de");
        // The fake shell reports failure. The address is still requested once, and no message may
        // follow.
        QTest::newRow("no browser opens: nothing shown")
            << QString() << false << QStringLiteral("https://www.tarvo-software.de");
    }
    void aboutLinkOpensWebsite() {
        QFETCH(QString, einstellung);
        QFETCH(bool, browserOeffnet);
        QFETCH(QString, adresse);
        if (!einstellung.isNull())
            m_k->setze(QStringLiteral("Webseite"), einstellung);
        // Decides whether the fake shell reports the address as opened.
        m_k->shell.ergebnis = browserOeffnet;
        frmAbout* info = infoOeffnen();
        QVERIFY(info);
        QVERIFY(QTest::qWaitForWindowExposed(info));
        SevLabel* link = info->sevLabel1();
        QVERIFY(link->isVisible());
        QVERIFY(link->isEnabled());
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
        // Exactly one address was requested, after the rules above were applied.
        QCOMPARE(m_k->shell.adressen, QList<QUrl>{QUrl(adresse)});
        // The window stays open after the link is used, whether the browser opened or not.
        QVERIFY(info->isVisible());
        QCOMPARE(m_mdi->offenesFenster(Befehl::Infoueber), info);
        QVERIFY(m_k->meldungen.meldungen.isEmpty());
    }
};

// The tests create widgets, so a full GUI application is needed.
QTEST_MAIN(TstFormulare)
#include "tst_formulare.moc"
