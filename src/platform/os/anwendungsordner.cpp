#include "anwendungsordner.h"

#include <QCoreApplication>

namespace {
QString g_ordner;
}

QString Anwendungsordner() {
    if (!g_ordner.isEmpty())
        return g_ordner;
    return QCoreApplication::applicationDirPath();
}

void AnwendungsordnerSetzen(const QString& ordner) {
    g_ordner = ordner;
}
