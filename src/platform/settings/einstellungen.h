#pragma once
// The per-user settings store: persistent text values addressed by
// application, section and key. Application, section and key names are
// matched without regard to letter case, so "Mainleft" and "MainLeft" are one
// entry. Reading a missing key yields the caller's default and writes nothing.
//
// On Linux the store is an INI file in the user's configuration folder
// (XDG_CONFIG_HOME, normally ~/.config/Kontoflux/einstellungen.ini). Tests use
// an instance on a file of their own.
#include <QString>

class EinstellungsSpeicher {
public:
    explicit EinstellungsSpeicher(QString dateipfad);
    const QString& dateipfad() const { return m_pfad; }

    QString GetSetting(const QString& app, const QString& section, const QString& key,
                       const QString& standard = QString()) const;
    void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& wert);
    // Reads a whole number; a missing or non-numeric value yields the default.
    int GetZahl(const QString& app, const QString& section, const QString& key, int standard) const;

    // The store in use: the user's own, unless a test set another.
    static EinstellungsSpeicher& aktuell();
    static void setzen(EinstellungsSpeicher* speicher);
    static QString standardPfad();

private:
    QString m_pfad;
};

// Shorthands on the current store.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& standard = QString());
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& wert);
