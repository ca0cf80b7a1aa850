#pragma once
// The per-user settings store: persistent text values addressed by
// application, section and key. Application, section and key names are
// matched without regard to letter case, so "Mainleft" and "MainLeft" are one
// entry. Reading a missing key yields the caller's default and writes nothing.
//
// On Linux the store is an INI file in the user's configuration folder
// (XDG_CONFIG_HOME, normally ~/.config/Kontoflux/einstellungen.ini). Tests use
// an instance on a file of their own.
#include "schluessel.h"

#include <QString>

class EinstellungsSpeicher {
public:
    explicit EinstellungsSpeicher(QString dateipfad);
    const QString& dateipfad() const { return m_pfad; }

    QString GetSetting(const QString& app, const QString& section, const QString& key,
                       const QString& standard = QString()) const;
    // Writes the value under one entry: any other spelling of the same names
    // (a hand-edited "settings\ribbon", say) is replaced, not kept beside it.
    void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& wert);
    // Reads a whole number; a missing or non-numeric value yields the default.
    int GetZahl(const QString& app, const QString& section, const QString& key, int standard) const;

    // The program's own settings, by their row of the key table.
    QString lesen(const einstellung::Schluessel& s) const;
    int lesenZahl(const einstellung::Schluessel& s) const;
    void schreiben(const einstellung::Schluessel& s, const QString& wert);

    // The user's own store file.
    static QString standardPfad();

private:
    QString m_pfad;
};
