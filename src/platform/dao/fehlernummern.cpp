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

} // namespace dao
