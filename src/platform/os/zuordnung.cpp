/*
 * Finds the program the desktop would open a document with, following freedesktop.org's rules. A
 * document's MIME type and its aliases are looked up first in every mimeapps.list, then in
 * defaults.list, then in mimeinfo.cache; each candidate .desktop id is resolved to a file in the
 * applications folders, and its Exec line to an executable path. The first id that yields an
 * existing program wins. Starting a command line is separate: it is split into program and
 * arguments and started detached.
 */
#include "zuordnung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Splits a colon-separated search path, falling back to `standard` when the variable is unset or
// empty; empty parts are dropped, so "a::b" gives ["a", "b"].
QStringList pfadListe(const char* variable, const QString& standard) {
    QString wert = qEnvironmentVariable(variable);
    if (wert.isEmpty())
        wert = standard;
    QStringList liste;
    for (const QString& teil : wert.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        liste << teil;
    return liste;
}

// The XDG base folders, with the specification's defaults under the home folder when the variable
// is empty.
QString configHome() {
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : v;
}

QString dataHome() {
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : v;
}

// Folders that hold .desktop files, most important first.
QStringList anwendungsOrdner() {
    // The user's folder comes first, so a user's .desktop file or list outranks the system's.
    QStringList ordner{dataHome() + QStringLiteral("/applications")};
    for (const QString& d : pfadListe("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        ordner << d + QStringLiteral("/applications");
    return ordner;
}

// Values of `schluessel` in the group `gruppe` of a desktop-entry style file.
QStringList eintraege(const QString& datei, const QString& gruppe, const QString& schluessel) {
    // An unreadable or missing file simply gives no values, so the callers can try every list
    // without checking for it.
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inGruppe = false;
    while (!in.atEnd()) {
        const QString zeile = in.readLine().trimmed();
        if (zeile.startsWith(QLatin1Char('['))) {
            // Any section header ends the current group; only an exact "[gruppe]" starts it again.
            inGruppe = zeile == QLatin1Char('[') + gruppe + QLatin1Char(']');
            continue;
        }
        if (!inGruppe)
            continue;
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        // Only the first line with the key counts: "image/png=a.desktop;b.desktop;" gives
        // ["a.desktop", "b.desktop"], the trailing empty part dropped.
        if (gleich > 0 && zeile.left(gleich).trimmed() == schluessel)
            return zeile.mid(gleich + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// Each folder is tried with the plain id and the subfolder form before the next folder is looked
// at; empty when no folder has either.
QString desktopDateiFinden(const QString& id) {
    for (const QString& ordner : anwendungsOrdner()) {
        const QString pfad = ordner + QLatin1Char('/') + id;
        if (QFileInfo::exists(pfad))
            return pfad;
        // "vendor-app.desktop" may live as vendor/app.desktop
        QString unter = id;
        // Every hyphen becomes a slash: "acme-view.desktop" is looked for as "acme/view.desktop",
        // "a-b-c.desktop" as "a/b/c.desktop".
        unter.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo::exists(ordner + QLatin1Char('/') + unter))
            return ordner + QLatin1Char('/') + unter;
    }
    return {};
}

// The program of a .desktop file's Exec line, as a full path, or empty.
QString programmAusDesktopDatei(const QString& id) {
    // An id without a file, or a file without an Exec line in [Desktop Entry], gives an empty
    // path, and the caller moves on to the next candidate.
    const QString datei = desktopDateiFinden(id);
    if (datei.isEmpty())
        return {};
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inEintrag = false;
    QString exec;
    while (!in.atEnd()) {
        const QString zeile = in.readLine().trimmed();
        if (zeile.startsWith(QLatin1Char('['))) {
            inEintrag = zeile == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (inEintrag && zeile.startsWith(QStringLiteral("Exec="))) {
            exec = zeile.mid(5);
            break;
        }
    }
    // Only the first word is kept, so field codes and arguments after it do not matter; a missing
    // Exec line leaves the text empty and the list empty.
    const QStringList teile = QProcess::splitCommand(exec);
    if (teile.isEmpty())
        return {};
    const QString programm = teile.first();
    // An absolute program counts only when it is executable; a bare name is searched for on PATH
    // and is empty when not found.
    if (QFileInfo(programm).isAbsolute())
        return QFileInfo(programm).isExecutable() ? programm : QString();
    return QStandardPaths::findExecutable(programm);
}

// The outer loop runs over the lists and the inner one over the types, so any type in the user's
// mimeapps.list outranks the main type in a system list.
QString programmFuerTyp(const QStringList& typen) {
    // mimeapps.list: [Default Applications], in the order of the freedesktop.org search path.
    QStringList listen{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString& d : pfadListe("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        listen << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : anwendungsOrdner())
        listen << d + QStringLiteral("/mimeapps.list");
    // Ids whose program cannot be resolved are skipped, not taken as the answer.
    for (const QString& liste : listen)
        for (const QString& typ : typen)
            for (const QString& id : eintraege(liste, QStringLiteral("Default Applications"), typ)) {
                const QString p = programmAusDesktopDatei(id);
                if (!p.isEmpty())
                    return p;
            }
    // Failing that, the older defaults.list, then the installed programs' own claims.
    for (const QString& d : anwendungsOrdner())
        for (const QString& typ : typen)
            for (const QString& id : eintraege(d + QStringLiteral("/defaults.list"), QStringLiteral("Default Applications"), typ)) {
                const QString p = programmAusDesktopDatei(id);
                if (!p.isEmpty())
                    return p;
            }
    for (const QString& d : anwendungsOrdner())
        for (const QString& typ : typen)
            for (const QString& id : eintraege(d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), typ)) {
                const QString p = programmAusDesktopDatei(id);
                if (!p.isEmpty())
                    return p;
            }
    return {};
}

} // namespace

// A missing file gives an empty path before any lookup.
QString AssoziiertesProgramm(const QString& dokumentPfad) {
    if (!QFileInfo::exists(dokumentPfad))
        return {};
    const QMimeType typ = QMimeDatabase().mimeTypeForFile(dokumentPfad);
    QStringList typen;
    // The default type (application/octet-stream) says nothing about a program and is left out;
    // the type's aliases follow its own name.
    if (typ.isValid() && !typ.isDefault())
        typen << typ.name() << typ.aliases();
    // Without a MIME database on the machine the program's own documents are still known by their ending.
    if (typen.isEmpty() && dokumentPfad.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        typen << QStringLiteral("application/pdf") << QStringLiteral("application/x-pdf");
    if (typen.isEmpty())
        return {};
    return programmFuerTyp(typen);
}

// For example `viewer "my file.pdf"` starts "viewer" with the one argument "my file.pdf"; an empty
// or blank line gives false.
bool KommandozeileStarten(const QString& kommandozeile) {
    QStringList teile = QProcess::splitCommand(kommandozeile);
    if (teile.isEmpty())
        return false;
    const QString programm = teile.takeFirst();
    return QProcess::startDetached(programm, teile);
}
