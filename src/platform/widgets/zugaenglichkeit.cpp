/*
 * Gives the program's own top-level windows an accessible Dialog role through a factory that Qt
 * asks for each object.
 */
#include "zugaenglichkeit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

namespace {
QAccessibleInterface* dialogFenster(const QString&, QObject* objekt) {
    auto* w = qobject_cast<QWidget*>(objekt);
    // Main windows and QDialogs already carry roles of their own and are left to Qt.
    if (!w || !w->isWindow() || qobject_cast<QMainWindow*>(w) || qobject_cast<QDialog*>(w))
        return nullptr;
    // Only the program's own windows; pop-ups, tool tips and menus keep Qt's interfaces.
    if (!QByteArray(w->metaObject()->className()).startsWith("frm"))
        return nullptr;
    // Returning nullptr everywhere else lets Qt's default factories decide.
    return new QAccessibleWidget(w, QAccessible::Dialog);
}
} // namespace

// The flag keeps a second call from installing the factory twice.
void FensterZugaenglichkeitEinrichten() {
    static bool eingerichtet = false;
    if (eingerichtet)
        return;
    eingerichtet = true;
    QAccessible::installFactory(dialogFenster);
}
