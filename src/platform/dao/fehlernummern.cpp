#include "fehlernummern.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace dao {

int NummerAusSqlite(int code, SqliteKontext kontext, const QString& pfad) {
    const int primaer = code & 0xFF;
    switch (primaer) {
    case SQLITE_CANTOPEN: {
        if (!pfad.isEmpty()) {
            const QFileInfo info(pfad);
            if (!info.absoluteDir().exists())
                return nr::UngueltigerPfad;
            if (!info.exists())
                return nr::DateiNichtGefunden;
        }
        return nr::ZugriffVerweigert;
    }
    case SQLITE_PERM:
    case SQLITE_AUTH: return nr::ZugriffVerweigert;
    case SQLITE_NOTADB:
        return kontext == SqliteKontext::OeffnenMitPasswort ? nr::UngueltigesPasswort : nr::UnbekanntesFormat;
    case SQLITE_CORRUPT: return nr::DatenbankBeschaedigt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return (kontext == SqliteKontext::Oeffnen || kontext == SqliteKontext::OeffnenMitPasswort)
                   ? nr::DateiInBenutzung
                   : nr::DatensatzGesperrt;
    case SQLITE_READONLY: return nr::NurLesen;
    case SQLITE_TOOBIG: return nr::FeldZuKlein;
    case SQLITE_MISMATCH: return nr::Typumwandlung;
    case SQLITE_CONSTRAINT:
        switch (code) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE: return nr::DoppelterSchluessel;
        case SQLITE_CONSTRAINT_NOTNULL: return nr::FeldNichtNull;
        default: return nr::GueltigkeitsRegel;
        }
    default: return nr::Allgemein;
    }
}

int NummerAusSqlState(const QString& sqlState) {
    const QString s = sqlState.trimmed().toUpper();
    const auto ist = [&s](std::initializer_list<const char*> liste) {
        for (const char* z : liste)
            if (s == QLatin1String(z))
                return true;
        return false;
    };
    if (ist({"42P01", "42S02"}))
        return nr::TabelleNichtGefunden;
    if (ist({"23505", "23000"}))
        return nr::DoppelterSchluessel;
    if (s == QLatin1String("23502"))
        return nr::FeldNichtNull;
    if (s.startsWith(QLatin1String("23")))
        return nr::GueltigkeitsRegel;
    if (s == QLatin1String("22001"))
        return nr::FeldZuKlein;
    if (ist({"22P02", "22018", "22003", "22005", "22007", "22008", "07006"}))
        return nr::Typumwandlung;
    if (ist({"40001", "40P01", "55P03"}))
        return nr::DatensatzGesperrt;
    if (s == QLatin1String("25006"))
        return nr::NurLesen;
    // 08xxx (connection), 28xxx (login), IMxxx (driver manager), HYxxx and the rest.
    return nr::OdbcAufrufFehlgeschlagen;
}

} // namespace dao
