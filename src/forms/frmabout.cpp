/*
 * Builds the about window: a fixed-size dialog on a dark background whose picture comes from the
 * resources or, when that resource cannot be loaded, is painted in code. Two labels over the
 * picture show the web site's host and the contact address from the settings, and each is hidden
 * when its text is empty. A link label carries the full web site as its hint and opens it on
 * click. The constructor ends by placing the window through Form_Load, after every size and child
 * is set.
 */
#include "frmabout.h"

#include "modfunktion.h"
#include "platform/controls/sevlabel.h"
#include "platform/konstanten.h"
#include "platform/widgets/einheiten.h"
#include "app/anwendungskontext.h"
#include "platform/settings/einstellungen.h"

#include <QLabel>
#include <QUrl>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>


namespace {
// Drawn when the picture resource is not part of the build: dark, with the
// program's name, so the window still looks like itself.
QPixmap ersatzBild() {
    // Same height as the gradient below, which therefore runs top to bottom over the whole
    // picture.
    QPixmap bild(500, 277);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grund(0, 0, 0, 277);
    grund.setColorAt(0, QColor(36, 48, 64));
    grund.setColorAt(1, QColor(14, 19, 27));
    p.fillRect(bild.rect(), grund);
    // Emblem: two arcs turning one account number into another.
    p.setPen(QPen(QColor(110, 200, 120), 8, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree: this arc runs from 30 to 180 degrees and the
    // next from 210 to 360, leaving two 30-degree gaps between the halves.
    p.drawArc(QRectF(34, 46, 86, 86), 30 * 16, 150 * 16);
    p.setPen(QPen(QColor(84, 150, 220), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(34, 46, 86, 86), 210 * 16, 150 * 16);
    QFont titel(QStringLiteral("DejaVu Sans"), 22, QFont::Bold);
    p.setFont(titel);
    p.setPen(QColor(240, 244, 248));
    p.drawText(QRectF(140, 50, 350, 40), Qt::AlignLeft | Qt::AlignVCenter, konst::FensterTitel);
    QFont unter(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(unter);
    p.setPen(QColor(150, 200, 150));
    p.drawText(QRectF(142, 92, 340, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Umstellung von Kontodaten auf IBAN und BIC"));
    p.setPen(QColor(80, 96, 116));
    p.drawLine(QPointF(34, 168), QPointF(466, 168));
    p.setPen(QColor(170, 182, 196));
    p.drawText(QRectF(34, 180, 430, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tarvo Software Entwicklung"));
    return bild;
}
} // namespace

QPixmap frmAbout::InfoBild() {
    const QPixmap bild(QStringLiteral(":/bilder/info.png"));
    // A null pixmap means the resource could not be loaded, so the painted picture is used.
    return bild.isNull() ? ersatzBild() : bild;
}

QString frmAbout::Webseite() const {
    const QString wert = m_kontext.einstellungen().lesen(einstellung::Webseite).trimmed();
    // trimmed() makes a value of only spaces count as missing, so it also falls back to the
    // default.
    return wert.isEmpty() ? einstellung::Webseite.standard : wert;
}

frmAbout::frmAbout(AnwendungsKontext& kontext, const QWidget* klientbereich)
    : m_kontext(kontext), m_klientbereich(klientbereich) {
    // Twips, converted to pixels and fixed by DialogRahmenSetzen; FormularEinrichten later reads
    // this fixed size to centre the window.
    DialogRahmenSetzen(this, QStringLiteral("frmAbout"), QStringLiteral("Info über"), 7485, 4140);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(14, 19, 27));
    setPalette(pal);
    setAutoFillBackground(true);

    m_bild = new QLabel(this);
    m_bild->setObjectName(QStringLiteral("Image1"));
    m_bild->setAccessibleName(konst::FensterTitel);
    // Spans -15 to 7485 twips across, the window's full width, and runs 15 twips past its bottom,
    // so the scaled picture leaves no uncovered edge.
    m_bild->setGeometry(TwipsRechteck(-15, 0, 7500, 4155));
    m_bild->setScaledContents(true);
    m_bild->setPixmap(InfoBild());

    // Web site and contact address as the settings have them; an address the
    // settings do not hold is not shown.
    auto angabe = [this](const char* name, const QString& text, int oben) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(TwipsRechteck(375, oben, 6600, 270));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(200, 211, 224));
        l->setPalette(p);
        l->setVisible(!text.isEmpty());
        return l;
    };
    // Only the host part of the configured address is shown; a value from which no host can be
    // taken gives empty text and leaves the label hidden.
    m_webseite = angabe("lblWebseite", QUrl::fromUserInput(Webseite()).host(), 2760);
    m_kontakt = angabe("lblKontakt", m_kontext.einstellungen().lesen(einstellung::Empfaenger).trimmed(), 3030);

    m_link = new SevLabel(QStringLiteral("Schauen Sie doch mal vorbei"), this);
    m_link->setObjectName(QStringLiteral("sevLabel1"));
    m_link->setGeometry(TwipsRechteck(4845, 3825, 2400, 255));
    QFont schrift = m_link->font();
    schrift.setPointSizeF(8.25);
    m_link->setFont(schrift);
    m_link->SetAlignment(1);
    m_link->SetUnderline(true);
    m_link->SetForeColor(RGB(57, 107, 165));
    m_link->SetHoverColor(RGB(255, 0, 0));
    m_link->SetLabelStyle(1);
    m_link->SetBackColor(RGB(0, 0, 0));
    m_link->SetToolTipText(Webseite());
    // Raised above the picture label, which was created earlier and covers the whole window.
    m_link->raise();
    connect(m_link, &SevLabel::Click, this, &frmAbout::sevLabel1_Click);

    // Runs last because the placement reads the window's final fixed size.
    Form_Load();
}

void frmAbout::Form_Load() {
    FormularEinrichten(this, m_klientbereich);
}

// Reads the setting again on each click, so a changed value takes effect without reopening the
// window.
void frmAbout::sevLabel1_Click() {
    // Whether a browser opened is not looked at; the window stays open.
    m_kontext.ShellOeffnen(Webseite());
}
