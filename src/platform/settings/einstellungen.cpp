#include "einstellungen.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace {
EinstellungsSpeicher* g_aktuell = nullptr;

// The spelling under which `name` is stored among `vorhanden`, or `name` itself.
QString gespeicherterName(const QStringList& vorhanden, const QString& name) {
    for (const QString& v : vorhanden)
        if (v.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return name;
}
} // namespace

EinstellungsSpeicher::EinstellungsSpeicher(QString dateipfad) : m_pfad(std::move(dateipfad)) {}

QString EinstellungsSpeicher::GetSetting(const QString& app, const QString& section, const QString& key,
                                         const QString& standard) const {
    if (!QFileInfo::exists(m_pfad))
        return standard;
    QSettings s(m_pfad, QSettings::IniFormat);
    const QString a = gespeicherterName(s.childGroups(), app);
    s.beginGroup(a);
    const QString b = gespeicherterName(s.childGroups(), section);
    s.beginGroup(b);
    const QStringList keys = s.childKeys();
    for (const QString& k : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return s.value(k).toString();
    return standard;
}

void EinstellungsSpeicher::SaveSetting(const QString& app, const QString& section, const QString& key,
                                       const QString& wert) {
    QDir().mkpath(QFileInfo(m_pfad).absolutePath());
    QSettings s(m_pfad, QSettings::IniFormat);
    const QString a = gespeicherterName(s.childGroups(), app);
    s.beginGroup(a);
    const QString b = gespeicherterName(s.childGroups(), section);
    s.beginGroup(b);
    s.setValue(gespeicherterName(s.childKeys(), key), wert);
    s.endGroup();
    s.endGroup();
    s.sync();
}

int EinstellungsSpeicher::GetZahl(const QString& app, const QString& section, const QString& key,
                                  int standard) const {
    const QString text = GetSetting(app, section, key, QString());
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok);
    return ok ? wert : standard;
}

QString EinstellungsSpeicher::standardPfad() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kontoflux/einstellungen.ini");
}

EinstellungsSpeicher& EinstellungsSpeicher::aktuell() {
    if (!g_aktuell) {
        static EinstellungsSpeicher benutzer(standardPfad());
        return benutzer;
    }
    return *g_aktuell;
}

void EinstellungsSpeicher::setzen(EinstellungsSpeicher* speicher) {
    g_aktuell = speicher;
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& standard) {
    return EinstellungsSpeicher::aktuell().GetSetting(app, section, key, standard);
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& wert) {
    EinstellungsSpeicher::aktuell().SaveSetting(app, section, key, wert);
}
