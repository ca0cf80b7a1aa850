/*
 * Shows text and title in a modal QMessageBox, maps the style number to an icon and to either
 * Ja/Nein or a single OK button, and returns the matching vb constant.
 */
#include "qtmessagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int QtMessageBox::show(const QString& text, int style, const QString& title) {
    return showDetails(text, style, title, QString());
}

int QtMessageBox::showDetails(const QString& text, int style, const QString& title, const QString& details) {
    // The optional details become the expandable detail text, with the same line-break conversion
    // as the main text.
    QMessageBox box;
    if (!details.isEmpty()) {
        QString d = details;
        d.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box.setDetailedText(d);
    }
    box.setWindowTitle(title);
    // Messages use "\r\n" between their parts; Qt wants plain "\n".
    QString anzeige = text;
    anzeige.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(anzeige);
    // The icon is read from one bit group of style; a value outside the four known ones shows no
    // icon.
    switch (style & 0x70) {
    case vb::Critical: box.setIcon(QMessageBox::Critical); break;
    case vb::Question: box.setIcon(QMessageBox::Question); break;
    case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case vb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Only the Yes/No group gets two buttons; every other button style shows a single OK.
    if ((style & 0x0F) == vb::YesNo) {
        QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton* nein = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        // DefaultButton2 makes Nein the default. Esc or closing the window also counts as Nein.
        box.setDefaultButton((style & vb::DefaultButton2) ? nein : ja);
        box.setEscapeButton(nein);
        box.exec();
        // Any way out other than pressing Ja returns vb::No.
        return box.clickedButton() == ja ? vb::Yes : vb::No;
    }
    // OK is both the default and the Esc button, so every way out returns vb::OK.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return vb::OK;
}
