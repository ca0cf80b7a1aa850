/*
 * Keeps settings in an INI file through QSettings and finds entries by comparing application,
 * section and key without regard to letter case, scanning every stored key. Reads open the file
 * only when it exists and fall back to the caller's default when nothing matches. Writes first
 * create the folder, then fold all spellings of one entry into a single key. The number and
 * key-table accessors all go through GetSetting and SaveSetting.
 */
#include "einstellungen.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Every stored key whose application, section and key name equal the given
// ones without regard to letter case, in the store's order.
QStringList passendeSchluessel(const QSettings& s, const QString& app, const QString& section, const QString& key) {
    QStringList treffer;
    const QStringList alle = s.allKeys();
    for (const QString& k : alle) {
        // A key is compared part by part, so a stored key with more or fewer than three parts
        // never matches.
        const QStringList teile = k.split(QLatin1Char('/'));
        if (teile.size() == 3 && teile[0].compare(app, Qt::CaseInsensitive) == 0 &&
            teile[1].compare(section, Qt::CaseInsensitive) == 0 && teile[2].compare(key, Qt::CaseInsensitive) == 0)
            treffer << k;
    }
    return treffer;
}
} // namespace

EinstellungsSpeicher::EinstellungsSpeicher(QString dateipfad) : m_pfad(std::move(dateipfad)) {}

QString EinstellungsSpeicher::GetSetting(const QString& app, const QString& section, const QString& key,
                                         const QString& standard) const {
    // A missing file yields the default at once.
    if (!QFileInfo::exists(m_pfad))
        return standard;
    const QSettings s(m_pfad, QSettings::IniFormat);
    const QStringList treffer = passendeSchluessel(s, app, section, key);
    if (treffer.isEmpty())
        return standard;
    // Two spellings of one entry can only come from editing the file by hand;
    // the one written exactly as asked wins, else the first.
    const QString exakt = app + QLatin1Char('/') + section + QLatin1Char('/') + key;
    // Asked for "MainLeft" with only "Mainleft" stored, there is no exact match, so the first hit,
    // "Mainleft", is read.
    return s.value(treffer.contains(exakt) ? exakt : treffer.first()).toString();
}

void EinstellungsSpeicher::SaveSetting(const QString& app, const QString& section, const QString& key,
                                       const QString& wert) {
    // Creates the file's folder first so the store can be written on first use.
    QDir().mkpath(QFileInfo(m_pfad).absolutePath());
    QSettings s(m_pfad, QSettings::IniFormat);
    const QStringList treffer = passendeSchluessel(s, app, section, key);
    // The entry keeps the spelling it was first stored under.
    const QString ziel = treffer.isEmpty() ? app + QLatin1Char('/') + section + QLatin1Char('/') + key : treffer.first();
    // Every other spelling is removed, so a later read finds only the target key.
    for (const QString& k : treffer)
        if (k != ziel)
            s.remove(k);
    s.setValue(ziel, wert);
    s.sync();
}

int EinstellungsSpeicher::GetZahl(const QString& app, const QString& section, const QString& key,
                                  int standard) const {
    const QString text = GetSetting(app, section, key, QString());
    bool ok = false;
    // Blanks around the number are allowed: " 42 " gives 42, while "" or "abc" fail and give the
    // default.
    const int wert = text.trimmed().toInt(&ok);
    return ok ? wert : standard;
}

QString EinstellungsSpeicher::lesen(const einstellung::Schluessel& s) const {
    return GetSetting(einstellung::Programm, s.abschnitt, s.name, s.standard);
}

int EinstellungsSpeicher::lesenZahl(const einstellung::Schluessel& s) const {
    // An empty default text converts to 0.
    return GetZahl(einstellung::Programm, s.abschnitt, s.name, s.standard.toInt());
}

void EinstellungsSpeicher::schreiben(const einstellung::Schluessel& s, const QString& wert) {
    SaveSetting(einstellung::Programm, s.abschnitt, s.name, wert);
}

QString EinstellungsSpeicher::standardPfad() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kontoflux/einstellungen.ini");
}
