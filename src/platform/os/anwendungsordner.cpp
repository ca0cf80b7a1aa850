/*
 * Returns the executable's folder as reported by Qt's application object.
 */
#include "anwendungsordner.h"

#include <QCoreApplication>

QString Anwendungsordner() {
    return QCoreApplication::applicationDirPath();
}
