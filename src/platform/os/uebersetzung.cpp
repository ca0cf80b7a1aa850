/*
 * Loads Qt's German qtbase catalogue from Qt's translations folder and installs it; the
 * application object owns the translator, which is deleted when loading fails.
 */
#include "uebersetzung.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void QtUebersetzungLaden() {
    auto* qtTexte = new QTranslator(QCoreApplication::instance());
    if (qtTexte->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexte);
    else
        delete qtTexte;
}
