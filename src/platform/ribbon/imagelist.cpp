#include "imagelist.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

QIcon themaOder(const char* name, QStyle::StandardPixmap ersatz) {
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull())
        return icon;
    return QApplication::style()->standardIcon(ersatz);
}

// A colour swatch for a theme button: a rounded tile in the theme's colours.
QIcon farbfeld(const QColor& grund, const QColor& schrift) {
    QPixmap bild(64, 64);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pfad;
    pfad.addRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    QLinearGradient verlauf(0, 4, 0, 60);
    verlauf.setColorAt(0, grund.lighter(130));
    verlauf.setColorAt(1, grund);
    p.fillPath(pfad, verlauf);
    p.setPen(QPen(grund.darker(160), 2));
    p.drawPath(pfad);
    p.setPen(Qt::NoPen);
    p.setBrush(schrift);
    p.drawRoundedRect(QRectF(14, 20, 36, 6), 3, 3);
    p.drawRoundedRect(QRectF(14, 32, 26, 6), 3, 3);
    p.drawRoundedRect(QRectF(14, 44, 31, 6), 3, 3);
    return QIcon(bild);
}

} // namespace

ImageList KommandoBilder() {
    ImageList liste;
    liste.setBild(1, themaOder("mail-send", QStyle::SP_DialogYesButton));
    liste.setBild(8, themaOder("help-contents", QStyle::SP_DialogHelpButton));
    liste.setBild(15, themaOder("help-about", QStyle::SP_MessageBoxInformation));
    liste.setBild(20, themaOder("application-exit", QStyle::SP_DialogCloseButton));
    liste.setBild(35, themaOder("emblem-downloads", QStyle::SP_ArrowDown));
    liste.setBild(36, themaOder("view-refresh", QStyle::SP_BrowserReload));
    liste.setBild(58, farbfeld(QColor(84, 141, 212), QColor(255, 255, 255)));
    liste.setBild(59, farbfeld(QColor(30, 30, 30), QColor(235, 235, 235)));
    liste.setBild(60, farbfeld(QColor(52, 52, 52), QColor(110, 220, 110)));
    return liste;
}
