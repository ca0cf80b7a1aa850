/*
 * Shared dialog helpers that reach controls through Qt's meta-object properties, so one routine
 * serves several control classes and skips any property a control lacks or cannot write.
 * DialogRahmenSetzen fixes a window's frame and size first. FormularEinrichten then centres the
 * window from that size, styles its controls through EingabeHinweiseSetzen and installs one Escape
 * filter. PflichtfelderPruefen colours empty inputs and labels, counts them, reports the count and
 * moves the focus to the first empty input.
 */
#include "modfunktion.h"

#include "platform/controls/sevcommand.h"
#include "platform/controls/sevtext.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScreen>
#include <QWidget>

namespace {

// Properties are read and set by name, so a control that lacks one is simply
// left as it is; nothing here raises.
bool eigenschaftLesen(const QObject* objekt, const char* name, QVariant* wert) {
    const QMetaObject* meta = objekt->metaObject();
    const int i = meta->indexOfProperty(name);
    if (i < 0)
        return false;
    const QMetaProperty eigenschaft = meta->property(i);
    if (!eigenschaft.isReadable())
        return false;
    *wert = eigenschaft.read(objekt);
    // An invalid result counts as failure, so a property that yields no value is treated like a
    // missing one.
    return wert->isValid();
}

bool eigenschaftSetzen(QObject* objekt, const char* name, const QVariant& wert) {
    const QMetaObject* meta = objekt->metaObject();
    const int i = meta->indexOfProperty(name);
    if (i < 0)
        return false;
    const QMetaProperty eigenschaft = meta->property(i);
    // write() also fails when the value cannot be converted to the property's type; then false is
    // returned and nothing changes.
    return eigenschaft.isWritable() && eigenschaft.write(objekt, wert);
}

// The control's Text; false when it has none.
bool textLesen(const QWidget* w, QString* text) {
    QVariant wert;
    // Controls without a "Text" property, or whose value does not convert to a string, report no
    // text and are left out by the callers.
    if (!eigenschaftLesen(w, "Text", &wert) || !wert.canConvert<QString>())
        return false;
    *text = wert.toString();
    return true;
}

bool istLabel(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) != nullptr;
}

// A label's Caption: its own property where it has one, else the label's text.
bool captionLesen(const QWidget* w, QString* caption) {
    QVariant wert;
    if (eigenschaftLesen(w, "Caption", &wert) && wert.canConvert<QString>()) {
        *caption = wert.toString();
        return true;
    }
    // Only QLabel subclasses fall back to text(); any other widget without a Caption property
    // gives false.
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        *caption = label->text();
        return true;
    }
    return false;
}

void hintergrundSetzen(QWidget* w, quint32 farbe) {
    // Controls with a BackColor property take the colour as an unsigned number; only a QLabel
    // without one falls back to its palette, and any other control is left unchanged.
    if (eigenschaftSetzen(w, "BackColor", QVariant::fromValue(uint(farbe))))
        return;
    // A plain label shows the colour as its filled background.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, FarbeAusZahl(farbe));
        label->setPalette(pal);
    }
}

void fokusSetzen(QWidget* w) {
    // A control that offers its own SetFocus() method gets it called directly, so its own focus
    // handling runs; other widgets get Qt's focus.
    const int methode = w->metaObject()->indexOfMethod("SetFocus()");
    if (methode >= 0)
        w->metaObject()->method(methode).invoke(w, Qt::DirectConnection);
    else
        w->setFocus(Qt::OtherFocusReason);
}

void hinweisUebernehmen(QObject* steuerelement) {
    QVariant eigener;
    // The control's readable ToolTip is copied into ToolTipText; the balloon style and the title
    // are set whether or not a hint exists.
    if (eigenschaftLesen(steuerelement, "ToolTip", &eigener))
        eigenschaftSetzen(steuerelement, "ToolTipText", eigener);
    eigenschaftSetzen(steuerelement, "BalloonTip", true);
    eigenschaftSetzen(steuerelement, "ToolTipTitle", QStringLiteral("Hinweis"));
}

} // namespace

namespace {
class EscapeSchliesst : public QObject {
public:
    explicit EscapeSchliesst(QWidget* fenster) : QObject(fenster), m_fenster(fenster) {
        setObjectName(QStringLiteral("escapeSchliesst"));
    }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        // Only key presses that reach the window itself pass through here, because the filter is
        // installed on the window alone.
        if (obj == m_fenster && event->type() == QEvent::KeyPress) {
            const auto* taste = static_cast<QKeyEvent*>(event);
            // Escape with Shift, Ctrl or another modifier is not handled and goes on to the
            // window.
            if (taste->key() == Qt::Key_Escape && taste->modifiers() == Qt::NoModifier) {
                // close() still passes through the window's close handling, which can refuse.
                m_fenster->close();
                return true;
            }
        }
        return QObject::eventFilter(obj, event);
    }

private:
    QWidget* m_fenster;
};
} // namespace

void DialogRahmenSetzen(QWidget* fenster, const QString& name, const QString& titel, int breite, int hoehe) {
    fenster->setObjectName(name);
    // CustomizeWindowHint with only the title and close hints drops the minimise and maximise
    // buttons.
    fenster->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint);
    fenster->setWindowTitle(titel);
    fenster->setFixedSize(TwipsZuPixel(breite), TwipsZuPixel(hoehe));
}

// Example: a 4000 x 3000 dialog over a 10000 x 8000 area gives top 4000 - 1500 - 300 = 2200 and
// left 5000 - 2000 - 200 = 2800; a dialog larger than the area gets negative values.
QPointF FormularPosition(float w, float h, float W, float H) {
    const float oben = H / 2.0f - h / 2.0f - formular::VersatzOben;
    const float links = W / 2.0f - w / 2.0f - formular::VersatzLinks;
    return QPointF(links, oben);
}

void FormularEinrichten(QWidget* fenster, const QWidget* klientbereich) {
    // Stay zero when there is neither a client area nor a screen, which puts the dialog up and
    // left of the origin by half its size plus the offsets.
    float W = 0;
    float H = 0;
    QPointF ursprung;
    if (klientbereich) {
        W = float(PixelZuTwips(klientbereich->width()));
        H = float(PixelZuTwips(klientbereich->height()));
    } else if (const QScreen* schirm = fenster->screen()) {
        // Without a main window the dialog centres on the screen.
        const QRect frei = schirm->availableGeometry();
        W = float(PixelZuTwips(frei.width()));
        H = float(PixelZuTwips(frei.height()));
        ursprung = QPointF(PixelZuTwips(frei.x()), PixelZuTwips(frei.y()));
    }
    // Reads the size now, so the fixed size from DialogRahmenSetzen must already be set.
    const float h = float(PixelZuTwips(fenster->height()));
    const float w = float(PixelZuTwips(fenster->width()));
    const QPointF ort = FormularPosition(w, h, W, H) + ursprung;
    fenster->move(TwipsZuPixel(ort.x()), TwipsZuPixel(ort.y()));
    // Hints are set again on each call; the Escape filter below is looked up by its object name
    // among the window's direct children, so repeated calls install it only once.
    EingabeHinweiseSetzen(fenster);
    // Escape closes the dialog, as the keyboard user expects. Only a key that
    // no control took reaches the window, and the window's own close step
    // still decides (a running send or conversion refuses it).
    if (!fenster->findChild<QObject*>(QStringLiteral("escapeSchliesst"), Qt::FindDirectChildrenOnly))
        fenster->installEventFilter(new EscapeSchliesst(fenster));
}

void EingabeHinweiseSetzen(QWidget* fenster) {
    // findChildren searches recursively, so controls nested inside frames or groups are styled
    // too.
    const QList<QWidget*> steuerelemente = fenster->findChildren<QWidget*>();
    for (QWidget* s : steuerelemente) {
        if (qobject_cast<SevCommand*>(s)) {
            eigenschaftSetzen(s, "ButtonStyle", formular::KnopfStil);
            eigenschaftSetzen(s, "BorderColor", QVariant::fromValue(uint(formular::RandFarbe)));
            eigenschaftSetzen(s, "BorderColorFocus", QVariant::fromValue(uint(formular::RandFarbeFokus)));
            eigenschaftSetzen(s, "BackColorFrom", QVariant::fromValue(uint(formular::VerlaufVon)));
            eigenschaftSetzen(s, "BackColorTo", QVariant::fromValue(uint(formular::VerlaufBis)));
            hinweisUebernehmen(s);
        } else if (qobject_cast<SevText*>(s)) {
            eigenschaftSetzen(s, "BorderColor", QVariant::fromValue(uint(formular::RandFarbe)));
            eigenschaftSetzen(s, "BorderColorFocus", QVariant::fromValue(uint(formular::RandFarbeFokus)));
            hinweisUebernehmen(s);
            QVariant format;
            // A box without a readable Format keeps the border colours and hint set above but gets
            // no button hint.
            if (!eigenschaftLesen(s, "Format", &format))
                continue;
            QString knopfHinweis;
            switch (format.toInt()) {
            case 1:
                knopfHinweis = QStringLiteral("Währung inkl. Taschenrechner");
                break;
            case 2:
            case 3:
                knopfHinweis = QStringLiteral("Kalender öffnen");
                break;
            case 10:
                knopfHinweis = QStringLiteral("Datei auswählen");
                break;
            case 11:
                knopfHinweis = QStringLiteral("Ordner auswählen");
                break;
            default:
                continue; // the button keeps its hint
            }
            eigenschaftSetzen(s, "ButtonToolTip", knopfHinweis);
        }
    }
}

// Three passes over the same list: input fields by their Text, then labels by their Caption, then,
// only if something was empty, a search for the first empty input field to focus. Example: two
// empty inputs and one empty label give a count of 3, a message "Sie haben 3 Feld(er)..." and the
// focus on the first of the two inputs.
bool PflichtfelderPruefen(MessageBoxService& meldungen, const QList<QWidget*>& steuerelemente) {
    int anzahl = 0;
    bool fokusOffen = true;

    // Input fields: filled ones lose an earlier mark, empty ones get it.
    for (QWidget* s : steuerelemente) {
        if (!s)
            continue;
        QString text;
        if (!textLesen(s, &text))
            continue; // no text value: neither counted nor coloured
        if (!text.isEmpty()) {
            hintergrundSetzen(s, formular::NormalFarbe);
            continue;
        }
        hintergrundSetzen(s, formular::MarkierFarbe);
        ++anzahl;
        // The focus is moved only once in this pass, to the first empty field in list order.
        if (fokusOffen) {
            fokusSetzen(s);
            fokusOffen = false;
        }
    }

    // Labels in the list count by their caption; they never take the focus.
    for (QWidget* s : steuerelemente) {
        // Only QLabel-derived entries are looked at; an empty caption is counted and marked but
        // never takes the focus.
        if (!s || !istLabel(s))
            continue;
        QString caption;
        if (!captionLesen(s, &caption))
            continue;
        if (!caption.isEmpty()) {
            hintergrundSetzen(s, formular::NormalFarbe);
        } else {
            hintergrundSetzen(s, formular::MarkierFarbe);
            ++anzahl;
        }
    }

    if (anzahl > 0) {
        meldungen.show(QStringLiteral("Sie haben ") + QString::number(anzahl) +
                   QStringLiteral(" Feld(er) nicht mit Daten gefüllt.\r\n"
                                  "Bitte tragen Sie dort Wert(e) ein, damit die Verarbeitung fortgeführt werden kann."),
               vb::OKOnly + vb::Critical, konst::MeldungsTitel);

        // The first empty input field in list order takes the focus.
        for (QWidget* s : steuerelemente) {
            if (!s)
                continue;
            QString text;
            if (!textLesen(s, &text) || !text.isEmpty())
                continue;
            // The focus is set again after the message box closes, because showing the box moves
            // the focus away; a SevText box is also clicked.
            fokusSetzen(s);
            if (auto* box = qobject_cast<SevText*>(s))
                box->Click();
            break;
        }
    }
    // Null entries and entries without a text or caption never add to the count.
    return anzahl > 0;
}
