// The stand-in control pack: the behaviours the windows rely on.
#include "platform/msgbox/dateiauswahl.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevlabel.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/widgets/einheiten.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TstSteuerelemente : public QObject {
    Q_OBJECT

private:
    // Owns the test window; init replaces it and cleanup resets it, and either way every control
    // parented to it is deleted, so no control outlives its test.
    std::unique_ptr<QWidget> m_fenster;
    // Handed to text boxes through setDateiAuswahl. It outlives every window, so its recorded
    // calls pile up across tests unless init clears them.
    ScriptedDateiAuswahl m_auswahl;

    // A fresh, shown and active window for each test.
    QWidget* fenster() { return m_fenster.get(); }

    // The box is shown at once, so later checks on whether its list or chooser button is visible
    // reflect only the modes the test sets afterwards. The window owns it, so callers never delete
    // it.
    SevText* textfeld(const QString& caption = QStringLiteral("Datei")) {
        auto* t = new SevText(fenster());
        t->SetCaption(caption);
        t->setGeometry(10, 10, 300, 20);
        t->show();
        return t;
    }

    // Checks that the target is visible and enabled before clicking, because QTest::mouseClick
    // delivers to hidden or disabled widgets too and the test would then fail or pass for the
    // wrong reason. A null point means the centre, so a click exactly at (0,0) cannot be asked
    // for. A failed QVERIFY here returns from this helper only; the caller goes on, but the test
    // is already marked failed.
    static void klicken(QWidget* w, QPoint ort = QPoint()) {
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ort.isNull() ? w->rect().center() : ort);
    }

private Q_SLOTS:

    // Waits until the window is really active: the keyboard tests rely on focus moves and key
    // delivery, which are unreliable in an inactive window.
    void init() {
        m_auswahl.aufrufe.clear();
        m_fenster = std::make_unique<QWidget>();
        m_fenster->resize(420, 300);
        m_fenster->show();
        m_fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fenster.get()));
    }

    // Deleting the window deletes every control the test parented to it.
    void cleanup() { m_fenster.reset(); }

    // Two routes to the same pick: the mouse on the arrow button and then the entry, or the
    // keyboard with F4, Down and Return.
    void listPickBecomesText_data() {
        QTest::addColumn<bool>("tastatur");
        QTest::newRow("mouse on arrow and entry") << false;
        QTest::newRow("F4, arrow down, Enter") << true;
    }
    // Whichever route is taken, picking entry 1 must replace the text, set ListIndex to 1, close
    // the list, and emit exactly one Picked and one Change.
    void listPickBecomesText() {
        QFETCH(bool, tastatur);
        SevText* t = textfeld(QStringLiteral("ODBC"));
        t->SetListStyle(0);
        for (const QString& n : {QStringLiteral("Buchhaltung"), QStringLiteral("Kunden"), QStringLiteral("Lohn")})
            t->AddItem(n);
        // The starting text matches no entry, so a Change count of 1 proves the pick really
        // replaced it.
        t->SetText(QStringLiteral("vorher"));
        QSignalSpy change(t, &SevText::Change);
        QSignalSpy picked(t, &SevText::Picked);
        if (tastatur) {
            t->SetFocus();
            QTest::keyClick(t->eingabe(), Qt::Key_F4);
            QVERIFY(t->ListeOffen());
            // Row 0 is made current first, so that one Down press lands on row 1, Kunden, the same
            // entry the mouse route clicks.
            t->liste()->setCurrentRow(0);
            QTest::keyClick(t->liste(), Qt::Key_Down);
            QTest::keyClick(t->liste(), Qt::Key_Return);
        } else {
            klicken(t->listenKnopf());
            QVERIFY(t->ListeOffen());
            QListWidget* liste = t->liste();
            // Mouse events for list items arrive at the viewport, so the click goes there, at the
            // centre of item 1's rectangle in viewport coordinates.
            klicken(liste->viewport(), liste->visualItemRect(liste->item(1)).center());
        }
        QCOMPARE(t->Text(), QStringLiteral("Kunden"));
        QCOMPARE(t->ListIndex(), 1);
        QVERIFY(!t->ListeOffen());
        QCOMPARE(picked.count(), 1);
        QCOMPARE(change.count(), 1);
    }

    // Clear empties the list and resets ListIndex to -1; entries added afterwards keep their
    // insertion order.
    void listIsEmptiedAndFilledEntryByEntry() {
        SevText* t = textfeld();
        t->SetListStyle(0);
        t->AddItem(QStringLiteral("Alt"));
        t->Clear();
        QCOMPARE(t->ListCount(), 0);
        QCOMPARE(t->ListIndex(), -1);
        for (const QString& n : {QStringLiteral("Konto"), QStringLiteral("BLZ"), QStringLiteral("IBAN")})
            t->AddItem(n);
        QCOMPARE(t->ListCount(), 3);
        QCOMPARE(t->List(0), QStringLiteral("Konto"));
        QCOMPARE(t->List(2), QStringLiteral("IBAN"));
        // Reading past the last entry gives an empty string instead of failing.
        QCOMPARE(t->List(3), QString());
        // The list position moves the list's selection; the chosen text stays.
        t->SetText(QStringLiteral("Feld von vorher"));
        // The spy is created after SetText, so it counts only the changes that SetListIndex might
        // cause.
        QSignalSpy change(t, &SevText::Change);
        t->SetListIndex(0);
        QCOMPARE(t->ListIndex(), 0);
        QCOMPARE(t->Text(), QStringLiteral("Feld von vorher"));
        QCOMPARE(change.count(), 0);
        t->SetListIndex(7); // out of range: ignored
        QCOMPARE(t->ListIndex(), 0);
        // Without list style 0 there is no list to open.
        t->SetListStyle(1);
        QVERIFY(!t->listenKnopf()->isVisible());
        // ListeOeffnen is called directly, bypassing the hidden button, to show that the refusal
        // comes from the list style and not merely from the button being out of reach.
        t->ListeOeffnen();
        QVERIFY(!t->ListeOffen());
    }

    // The tab order is set c, then b, then a, the reverse of creation order. Following it
    // therefore proves that the explicit order wins over Qt's default focus chain.
    void tabWalksTheBoxesInTabOrder() {
        // The windows set the tab order on the boxes; the keys land in their text.
        SevText* a = textfeld(QStringLiteral("A"));
        SevText* b = textfeld(QStringLiteral("B"));
        SevText* c = textfeld(QStringLiteral("C"));
        // Format 10 with the button shown puts a chooser button into b, which becomes an extra tab
        // stop between b's line and box a.
        b->SetFormat(10);
        b->SetShowButton(true);
        QWidget::setTabOrder(c, b);
        QWidget::setTabOrder(b, a);
        c->SetFocus();
        // SetFocus on a box hands focus to its inner editor, so focusWidget is the editor, not the
        // box; hatFokus reports the box-level state.
        QCOMPARE(QApplication::focusWidget(), c->eingabe());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b->eingabe());
        QVERIFY(b->hatFokus());
        QVERIFY(!c->hatFokus());
        // The file button can be reached by keyboard too, and the box keeps its focus border.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b->auswahlKnopf());
        QVERIFY(b->hatFokus());
        // Tabbing from b's chooser button into another box is what finally clears b's focus state.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), a->eingabe());
        QVERIFY(!b->hatFokus());
    }

    // Worked row, "10 file cancelled": format 10 opens the file chooser once, the empty answer
    // leaves /alt/a.mdb in place, and no Picked is emitted. Row "0 with list" instead has one
    // click open the list, with no chooser call at all.
    void selectionButtonFollowsFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("listStyle");
        QTest::addColumn<QString>("antwort");    // of the chooser; empty = cancelled
        QTest::addColumn<int>("waehlerAufrufe"); // 0 none, 1 file, 2 folder
        QTest::addColumn<QString>("text");       // afterwards
        QTest::addColumn<int>("picked");
        QTest::addColumn<bool>("listeOffen");
        QTest::newRow("10 file chosen") << 10 << 1 << QStringLiteral("/daten/kunden.sqlite") << 1
                                        << QStringLiteral("/daten/kunden.sqlite") << 1 << false;
        QTest::newRow("10 file cancelled") << 10 << 1 << QString() << 1 << QStringLiteral("/alt/a.mdb") << 0 << false;
        QTest::newRow("10 with a list too")
            << 10 << 0 << QStringLiteral("/x/y.db") << 1 << QStringLiteral("/x/y.db") << 1 << false;
        QTest::newRow("11 folder chosen")
            << 11 << 1 << QStringLiteral("/daten") << 2 << QStringLiteral("/daten") << 1 << false;
        QTest::newRow("0 with list: button is the arrow")
            << 0 << 0 << QString() << 0 << QStringLiteral("/alt/a.mdb") << 0 << true;
        QTest::newRow("0 without list: only reports")
            << 0 << 1 << QString() << 0 << QStringLiteral("/alt/a.mdb") << 0 << false;
    }
    // SetText runs before the click because the chooser's start folder /alt comes from the current
    // text /alt/a.mdb with the file name dropped.
    void selectionButtonFollowsFormat() {
        QFETCH(int, format);
        QFETCH(int, listStyle);
        QFETCH(QString, antwort);
        QFETCH(int, waehlerAufrufe);
        QFETCH(QString, text);
        QFETCH(int, picked);
        QFETCH(bool, listeOffen);
        SevText* t = textfeld();
        t->setDateiAuswahl(&m_auswahl);
        t->SetFormat(format);
        t->SetListStyle(listStyle);
        t->SetShowButton(true);
        t->AddItem(QStringLiteral("Eintrag"));
        t->SetText(QStringLiteral("/alt/a.mdb"));
        // An answer is queued only for rows that expect a chooser call.
        if (waehlerAufrufe)
            m_auswahl.setNextAnswer(antwort);
        QSignalSpy pickedSpy(t, &SevText::Picked);
        // ButtonClick is spied separately: it fires once per chooser press, and for format 0
        // without a list it is the button's only effect.
        QSignalSpy knopf(t, &SevText::ButtonClick);
        // With format 0 and a list the one button shown is the list's arrow.
        QToolButton* b = t->auswahlKnopf()->isVisible() ? t->auswahlKnopf() : t->listenKnopf();
        klicken(b);
        QCOMPARE(m_auswahl.aufrufe.size(), waehlerAufrufe ? 1 : 0);
        if (waehlerAufrufe) {
            const ScriptedDateiAuswahl::Aufruf& a = m_auswahl.aufrufe[0];
            QCOMPARE(a.ordner, waehlerAufrufe == 2);
            // Folder choosers get no filter or start-folder checks. File choosers must offer each
            // database pattern plus the catch-all (*).
            if (!a.ordner) {
                for (const char* muster : {"*.db", "*.sqlite", "*.sqlite3", "*.mdb", "*.accdb", "(*)"})
                    QVERIFY2(a.filter.contains(QLatin1String(muster)), muster);
                QCOMPARE(a.start, QStringLiteral("/alt"));
            }
            QCOMPARE(knopf.count(), 1);
        }
        QCOMPARE(t->Text(), text);
        QCOMPARE(pickedSpy.count(), picked);
        QCOMPARE(t->ListeOffen(), listeOffen);
        if (format == 0 && listStyle == 1)
            QCOMPARE(knopf.count(), 1);
    }

    // With MaxLength 5, typing seven characters keeps abcde. Each accepted keystroke emits Change,
    // giving 5, and the two rejected ones emit nothing. Return in a single-line box is the
    // confirmation that emits Picked.
    void typingChangesEnterConfirms() {
        SevText* t = textfeld();
        t->SetMaxLength(5);
        QSignalSpy change(t, &SevText::Change);
        QSignalSpy picked(t, &SevText::Picked);
        t->SetFocus();
        QTest::keyClicks(t->eingabe(), QStringLiteral("abcdefg"));
        QCOMPARE(t->Text(), QStringLiteral("abcde"));
        QCOMPARE(change.count(), 5);
        QCOMPARE(picked.count(), 0);
        QTest::keyClick(t->eingabe(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        // The program's own change of the text is a change too, not a pick.
        t->SetText(QStringLiteral("neu"));
        // The count goes from 5 to 6: a change made by the program counts the same as a typed one.
        QCOMPARE(change.count(), 6);
        QCOMPARE(picked.count(), 1);
    }

    // The limit of 12 counts typed characters: Hallo (5), the Return (1) and Welt u (6) make 12,
    // so the rest of "Welt und mehr" is rejected. Text then reports the typed break as CR LF, two
    // characters, so its length is 13.
    void multiLineKeepsLineBreaksAndLimit() {
        SevText* t = textfeld(QStringLiteral("Nachricht"));
        t->SetMultiLine(true);
        t->resize(300, 120);
        t->SetMaxLength(12);
        // In multi-line mode the editor must be a QPlainTextEdit. The cast yields null for any
        // other editor, and QVERIFY stops the test before that null pointer is used.
        auto* feld = qobject_cast<QPlainTextEdit*>(t->eingabe());
        QVERIFY(feld);
        QCOMPARE(feld->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        t->SetFocus();
        QTest::keyClicks(feld, QStringLiteral("Hallo"));
        QTest::keyClick(feld, Qt::Key_Return);
        QTest::keyClicks(feld, QStringLiteral("Welt und mehr"));
        // Lines end with carriage return and line feed; the limit counts characters typed.
        QCOMPARE(t->Text(), QStringLiteral("Hallo\r\nWelt u"));
        QSignalSpy picked(t, &SevText::Picked);
        // In a multi-line box Return inserts a line break instead of confirming, so Picked stays
        // at zero.
        QTest::keyClick(feld, Qt::Key_Return);
        QCOMPARE(picked.count(), 0);
        // Text set with CR LF is stored in the editor with plain LF, so the conversion runs both
        // ways.
        t->SetText(QStringLiteral("a\r\nb"));
        QCOMPARE(feld->toPlainText(), QStringLiteral("a\nb"));
    }

    // The check box value is kept apart from the text: a user click emits CheckClick, while
    // SetCheckValue changes the value without a signal.
    void checkBoxOfTextBox() {
        SevText* t = textfeld(QStringLiteral("IBAN"));
        t->resize(360, 20);
        t->SetShowCheckBox(true);
        QSignalSpy klick(t, &SevText::CheckClick);
        QCOMPARE(t->CheckValue(), 0);
        klicken(t->pruefKaestchen());
        QCOMPARE(t->CheckValue(), 1);
        QCOMPARE(klick.count(), 1);
        t->SetCheckValue(0);
        QCOMPARE(t->CheckValue(), 0);
        QCOMPARE(klick.count(), 1);
        // The box's text is not touched by the check box.
        QCOMPARE(t->Text(), QString());
    }

    // The group selects its first option as soon as it is added, so Index starts at 0 with no
    // Click. Each option's Index is its position in the group.
    void optionGroupKeepsExactlyOneSelected() {
        SevOptionGroup gruppe;
        QSignalSpy klick(&gruppe, &SevOptionGroup::Click);
        QList<SevOption*> optionen;
        for (int i = 0; i < 3; ++i) {
            auto* o = new SevOption(QStringLiteral("Option %1").arg(i), fenster());
            o->setGeometry(10, 10 + 25 * i, 200, 20);
            o->show();
            gruppe.Add(o);
            optionen << o;
        }
        QCOMPARE(gruppe.Index(), 0);
        QCOMPARE(optionen[2]->Index(), 2);
        QCOMPARE(klick.count(), 0);
        // The click lands at x=8, vertically centred, near the indicator at the option's left
        // edge.
        klicken(optionen[2], QPoint(8, optionen[2]->height() / 2));
        QCOMPARE(gruppe.Index(), 2);
        QCOMPARE(klick.count(), 1);
        // Click carries the newly selected index as its first argument.
        QCOMPARE(klick.last().at(0).toInt(), 2);
        // The program selects: reported once, and not again for the same option.
        gruppe.SetIndex(1);
        gruppe.SetIndex(1);
        QCOMPARE(klick.count(), 2);
        QCOMPARE(klick.last().at(0).toInt(), 1);
        // Unselecting the selected one is refused: one stays selected.
        optionen[1]->SetValue(false);
        QCOMPARE(gruppe.Index(), 1);
        // Selecting another option moves the group's selection and clears the old one; the loop
        // below counts the options that are set.
        optionen[0]->SetValue(true);
        QCOMPARE(gruppe.Index(), 0);
        int gewaehlt = 0;
        for (SevOption* o : optionen)
            gewaehlt += o->Value() ? 1 : 0;
        QCOMPARE(gewaehlt, 1);
    }

    // Value is an int, 1 for checked and 0 for unchecked. Only a user click emits Click; SetValue
    // changes the value silently.
    void checkBoxValue() {
        auto* c = new SevCheck(QStringLiteral("Testen der Daten"), fenster());
        c->setGeometry(10, 10, 200, 20);
        c->show();
        QSignalSpy klick(c, &SevCheck::Click);
        klicken(c);
        QCOMPARE(c->Value(), 1);
        QCOMPARE(klick.count(), 1);
        c->SetValue(0);
        QCOMPARE(c->Value(), 0);
        QCOMPARE(klick.count(), 1);
    }

    // Alt+V goes to the window, not the button: the mnemonic from "&Verbinden" must work as a
    // window-wide shortcut.
    void buttonAcceleratorClicks() {
        auto* b = new SevCommand(QStringLiteral("&Verbinden"), fenster());
        b->setGeometry(10, 10, 120, 24);
        b->show();
        QSignalSpy klick(b, &QPushButton::clicked);
        QTest::keyClick(fenster(), Qt::Key_V, Qt::AltModifier);
        // The accelerator presses the button visibly, the click follows.
        QTRY_COMPARE(klick.count(), 1);
    }

    // With the focus, Return, keypad Enter and Space press the button.
    void focusedButtonTakesReturnEnterSpace_data() {
        QTest::addColumn<int>("taste");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // The key is sent straight to the button, so this checks the button's own key handling. The
    // stored int is cast back to Qt::Key.
    void focusedButtonTakesReturnEnterSpace() {
        QFETCH(int, taste);
        auto* b = new SevCommand(QStringLiteral("&Verbinden"), fenster());
        b->setGeometry(10, 10, 120, 24);
        b->show();
        QVERIFY(b->isVisible() && b->isEnabled());
        QSignalSpy klick(b, &QPushButton::clicked);
        QTest::keyClick(b, Qt::Key(taste));
        QTRY_COMPARE(klick.count(), 1);
    }

    // SetValue is called 100000 times with no event processing, so any painting must happen inside
    // SetValue itself; malZaehler counts those paints. The upper bound, 101 + width() (here 401),
    // leaves room for one paint per percent value from 0 to 100 plus one per pixel of a 300-pixel
    // bar.
    void progressBarPaintsWithoutEventLoop() {
        auto* p = new SevProgress(fenster());
        p->setGeometry(10, 10, 300, 24);
        p->SetCaption(QStringLiteral("Datensätze"));
        p->show();
        // Waiting for exposure and draining pending events first makes sure the initial paint has
        // already been counted before vorher is read.
        QVERIFY(QTest::qWaitForWindowExposed(fenster()));
        QCoreApplication::processEvents();
        p->SetMax(100000);
        const int vorher = p->malZaehler();
        // A long run that never lets events run: the bar still paints, and it
        // paints no more often than what it shows changes.
        for (int i = 1; i <= 100000; ++i)
            p->SetValue(i);
        const int gemalt = p->malZaehler() - vorher;
        QVERIFY2(gemalt >= 1, "the bar did not paint during the run");
        QVERIFY2(gemalt <= 101 + p->width(), qPrintable(QString::number(gemalt)));
        QCOMPARE(p->Prozent(), 100);
        // At 100000 of 100000 the text is the caption, two spaces, the percentage and a no-break
        // space before the % sign.
        QCOMPARE(p->anzeigeText(), QStringLiteral("Datensätze  100\u00A0%"));
        // Values above Max are clamped to Max, and negative values to 0.
        p->SetValue(200000);
        QCOMPARE(p->Value(), 100000);
        p->SetValue(-5);
        QCOMPARE(p->Value(), 0);
    }

    // The phase moves only while the bar runs; QTRY_VERIFY lets the bar's timer fire until it
    // does.
    void waitBarStartsAndStops() {
        auto* w = new SevWaitBar(fenster());
        w->setGeometry(10, 10, 300, 24);
        w->show();
        QVERIFY(!w->IsRunning());
        w->Start();
        QVERIFY(w->IsRunning());
        const qreal anfang = w->phase();
        QTRY_VERIFY(w->phase() != anfang);
        w->Start(); // already running: stays running
        QVERIFY(w->IsRunning());
        w->Stop();
        QVERIFY(!w->IsRunning());
        // Stopped: no timer left to move it, and pending events do not either.
        const qreal halt = w->phase();
        for (const QTimer* uhr : w->findChildren<QTimer*>())
            QVERIFY(!uhr->isActive());
        // Events posted before Stop are drained, to show that none of them moves the phase
        // afterwards.
        QCoreApplication::processEvents();
        QCOMPARE(w->phase(), halt);
    }

    // The mouse is first parked far from the label, so no hover is left over from earlier. Colours
    // are set as RGB values and read back as QColor.
    void linkLabelHoverAndClick() {
        auto* l = new SevLabel(QStringLiteral("Schauen Sie doch mal vorbei"), fenster());
        l->setGeometry(10, 10, 220, 20);
        l->SetForeColor(RGB(57, 107, 165));
        l->SetHoverColor(RGB(255, 0, 0));
        l->SetUnderline(true);
        l->show();
        QTest::mouseMove(fenster(), QPoint(300, 200));
        QCOMPARE(l->aktuelleFarbe(), QColor(57, 107, 165));
        QTest::mouseMove(l, l->rect().center());
        // Hover follows enter and leave events, which arrive asynchronously, hence the polling.
        QTRY_VERIFY(l->Hover());
        QCOMPARE(l->aktuelleFarbe(), QColor(255, 0, 0));
        QTest::mouseMove(fenster(), QPoint(300, 200));
        QTRY_VERIFY(!l->Hover());
        QCOMPARE(l->aktuelleFarbe(), QColor(57, 107, 165));

        QSignalSpy klick(l, &SevLabel::Click);
        klicken(l);
        QCOMPARE(klick.count(), 1);
        // Focus is put on the label directly so Return reaches it; a link label treats Return like
        // a click.
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Return);
        QCOMPARE(klick.count(), 2);
        // A plain label is no link.
        l->SetLabelStyle(0);
        QTest::keyClick(l, Qt::Key_Return);
        QCOMPARE(klick.count(), 2);
    }

    // SetToolTip and SetToolTipText both write the plain tooltip, and the later call wins. With
    // balloon style and a title, the tooltip becomes rich text: the title in bold and the
    // SetToolTip text escaped, so <Datei> shows literally. The accessible description keeps the
    // unescaped text.
    void balloonHintShowsTitleLine() {
        SevText* t = textfeld();
        t->SetToolTip(QStringLiteral("Bitte <Datei> wählen"));
        QCOMPARE(t->toolTip(), QStringLiteral("Bitte <Datei> wählen"));
        t->SetToolTipText(QStringLiteral("allgemein"));
        QCOMPARE(t->toolTip(), QStringLiteral("allgemein"));
        t->SetBalloonTip(true);
        t->SetToolTipTitle(QStringLiteral("Hinweis"));
        QVERIFY(t->toolTip().contains(QStringLiteral("<b>Hinweis</b>")));
        QVERIFY(t->toolTip().contains(QStringLiteral("Bitte &lt;Datei&gt; wählen")));
        QCOMPARE(t->accessibleDescription(), QStringLiteral("Bitte <Datei> wählen"));
        // No text, no balloon: a title alone is not shown.
        t->SetToolTip(QString());
        t->SetToolTipText(QString());
        QCOMPARE(t->toolTip(), QString());
    }

    // A screen reader meets one text field per labelled box: the box is a
    // grouping, its line (or multi-line field) the one editable text, both
    // named by the caption; list arrow, chooser and check box are buttons.
    void textBoxHasOneEditableText_data() {
        QTest::addColumn<bool>("mehrzeilig");
        QTest::newRow("one line, list, chooser and check box") << false;
        QTest::newRow("several lines") << true;
    }
    // Walks the accessibility tree breadth-first from the box and collects the visible
    // EditableText nodes. Exactly one must be found; it must be the inner editor, carrying the
    // caption as its name and the box's text as its value. Invisible editors are skipped, so
    // hidden ones do not count.
    void textBoxHasOneEditableText() {
        QFETCH(bool, mehrzeilig);
        SevText* t = textfeld(QStringLiteral("Kontonummer"));
        t->SetMultiLine(mehrzeilig);
        t->SetListStyle(0);
        t->SetShowButton(true);
        t->SetFormat(SevText::FormatDatei);
        t->SetShowCheckBox(true);
        t->SetText(QStringLiteral("Konto"));
        t->show();
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(t);
        QCOMPARE(box->role(), QAccessible::Grouping);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Kontonummer"));
        QList<QAccessibleInterface*> texte;
        QList<QAccessibleInterface*> offen{box};
        while (!offen.isEmpty()) {
            QAccessibleInterface* i = offen.takeFirst();
            if (i->role() == QAccessible::EditableText && !i->state().invisible)
                texte << i;
            for (int k = 0; k < i->childCount(); ++k)
                if (QAccessibleInterface* kind = i->child(k))
                    offen << kind;
        }
        QCOMPARE(texte.size(), 1);
        QCOMPARE(texte.first()->object(), t->eingabe());
        QCOMPARE(texte.first()->text(QAccessible::Name), QStringLiteral("Kontonummer"));
        QCOMPARE(texte.first()->text(QAccessible::Value), QStringLiteral("Konto"));
    }

    // An empty wert means the Value text is not checked. Only the progress bar row checks it: 20
    // of 50 gives 40 %.
    void accessibleRolesAndNames_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<int>("rolle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("wert");
        QTest::newRow("text box") << QStringLiteral("text") << int(QAccessible::Grouping)
                                  << QStringLiteral("Bankleitzahl") << QString();
        QTest::newRow("button") << QStringLiteral("knopf") << int(QAccessible::Button) << QStringLiteral("Verbinden")
                                << QString();
        QTest::newRow("frame") << QStringLiteral("rahmen") << int(QAccessible::Grouping)
                               << QStringLiteral("Datenbank auswählen") << QString();
        QTest::newRow("option") << QStringLiteral("option") << int(QAccessible::RadioButton)
                                << QStringLiteral("Connect-String") << QString();
        QTest::newRow("check box") << QStringLiteral("check") << int(QAccessible::CheckBox)
                                   << QStringLiteral("Testen der Daten") << QString();
        QTest::newRow("progress bar") << QStringLiteral("fortschritt") << int(QAccessible::ProgressBar)
                                      << QStringLiteral("Datensätze") << QStringLiteral("Datensätze  40\u00A0%");
        QTest::newRow("wait indicator") << QStringLiteral("warten") << int(QAccessible::ProgressBar)
                                        << QStringLiteral("Bitte warten") << QString();
        QTest::newRow("link label") << QStringLiteral("link") << int(QAccessible::Link)
                                    << QStringLiteral("Schauen Sie doch mal vorbei") << QString();
    }
    // Each control is built with the text its accessible name must equal. For the button, the &
    // mnemonic marker in "&Verbinden" must not appear in the name.
    void accessibleRolesAndNames() {
        QFETCH(QString, art);
        QFETCH(int, rolle);
        QFETCH(QString, name);
        QFETCH(QString, wert);
        QWidget* w = nullptr;
        if (art == QLatin1String("text")) {
            SevText* t = textfeld(QStringLiteral("Bankleitzahl"));
            t->SetText(QStringLiteral("BLZ"));
            w = t;
        } else if (art == QLatin1String("knopf")) {
            w = new SevCommand(QStringLiteral("&Verbinden"), fenster());
        } else if (art == QLatin1String("rahmen")) {
            w = new SevFrame(QStringLiteral("Datenbank auswählen"), fenster());
        } else if (art == QLatin1String("option")) {
            w = new SevOption(QStringLiteral("Connect-String"), fenster());
        } else if (art == QLatin1String("check")) {
            w = new SevCheck(QStringLiteral("Testen der Daten"), fenster());
        } else if (art == QLatin1String("fortschritt")) {
            // SetMax runs before SetValue, so 20 lies within range; 20 of 50 yields the 40 % value
            // text.
            auto* p = new SevProgress(fenster());
            p->SetCaption(QStringLiteral("Datensätze"));
            p->SetMax(50);
            p->SetValue(20);
            w = p;
        } else if (art == QLatin1String("warten")) {
            w = new SevWaitBar(fenster());
        } else {
            // Any other kind falls through to the link label.
            w = new SevLabel(QStringLiteral("Schauen Sie doch mal vorbei"), fenster());
        }
        w->show();
        QAccessibleInterface* zugang = QAccessible::queryAccessibleInterface(w);
        QVERIFY(zugang);
        QCOMPARE(int(zugang->role()), rolle);
        QCOMPARE(zugang->text(QAccessible::Name), name);
        if (!wert.isEmpty())
            QCOMPARE(zugang->text(QAccessible::Value), wert);
        // The progress bar must also offer a value interface carrying the raw numbers, not only
        // the formatted text.
        if (art == QLatin1String("fortschritt")) {
            QAccessibleValueInterface* v = zugang->valueInterface();
            QVERIFY(v);
            QCOMPARE(v->currentValue().toInt(), 20);
            QCOMPARE(v->maximumValue().toInt(), 50);
        }
        // The press action of the accessibility action interface must emit Click, just like a
        // mouse click.
        if (art == QLatin1String("link")) {
            QSignalSpy klick(static_cast<SevLabel*>(w), &SevLabel::Click);
            QVERIFY(zugang->actionInterface());
            zugang->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(klick.count(), 1);
        }
    }
};

// Creates the QApplication the widgets need and runs each private slot as a test function.
QTEST_MAIN(TstSteuerelemente)
#include "tst_steuerelemente.moc"
