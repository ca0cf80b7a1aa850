/*
 * Turns SQLite result codes and ODBC SQLSTATEs into the engine's error numbers and gives German
 * texts for those numbers. NummerAusSqlite decides by the primary code and sometimes by the
 * extended code, the calling context or the file on disk. NummerAusSqlState matches exact states
 * first and classes after. BeschreibungAusSqlite prefers a text for the exact SQLite code, then
 * one for the primary code, and otherwise falls back to Beschreibung for the number.
 */
#include "fehlernummern.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace dao {

int NummerAusSqlite(int code, SqliteKontext kontext, const QString& pfad) {
    // Extended codes keep their primary code in the low byte, so masking it lets one case cover
    // all of a code's extended forms.
    const int primaer = code & 0xFF;
    switch (primaer) {
    case SQLITE_CANTOPEN: {
        // The disk decides: a missing folder gives an invalid path, and a folder without the file
        // gives file not found. Anything else, or an empty path, counts as access denied.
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
        // When a password was given, a file that is not a database is reported as a wrong
        // password.
        return kontext == SqliteKontext::OeffnenMitPasswort ? nr::UngueltigesPasswort : nr::UnbekanntesFormat;
    case SQLITE_CORRUPT: return nr::DatenbankBeschaedigt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // While opening, a lock means the file is in use; at any other time it means the record is
        // locked.
        return (kontext == SqliteKontext::Oeffnen || kontext == SqliteKontext::OeffnenMitPasswort)
                   ? nr::DateiInBenutzung
                   : nr::DatensatzGesperrt;
    case SQLITE_READONLY:
        // Only a file, table or connection that is read-only itself is 3027;
        // the extended codes tell of what happened around it.
        switch (code) {
        case SQLITE_READONLY_DBMOVED: return nr::DateiNichtGefunden;
        case SQLITE_READONLY_DIRECTORY:
        case SQLITE_READONLY_CANTINIT:
        case SQLITE_READONLY_CANTLOCK:
        case SQLITE_READONLY_RECOVERY:
        case SQLITE_READONLY_ROLLBACK: return nr::ZugriffVerweigert;
        default: return nr::NurLesen;
        }
    case SQLITE_TOOBIG: return nr::FeldZuKlein;
    case SQLITE_MISMATCH: return nr::Typumwandlung;
    case SQLITE_CONSTRAINT:
        // Here the full extended code is compared, so a primary key or unique violation gives a
        // duplicate key and a NOT NULL violation gives a null field. Any other constraint counts
        // as a validation rule.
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
    // States are trimmed and uppercased, so " 42s02" still matches.
    const QString s = sqlState.trimmed().toUpper();
    const auto ist = [&s](std::initializer_list<const char*> liste) {
        for (const char* z : liste)
            if (s == QLatin1String(z))
                return true;
        return false;
    };
    if (ist({"42P01", "42S02"}))
        return nr::TabelleNichtGefunden;
    // The exact 23xxx states are checked before the "23" class, which takes the rest; "23503"
    // gives GueltigkeitsRegel.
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

QString Beschreibung(int nummer) {
    // A number without its own text gets the general one.
    switch (nummer) {
    case nr::UpdateOhneEdit: return QStringLiteral("Aktualisieren oder Abbrechen ohne Hinzufügen oder Bearbeiten.");
    case nr::KeinAktuellerDatensatz: return QStringLiteral("Kein aktueller Datensatz.");
    case nr::DoppelterSchluessel:
        return QStringLiteral("Die Änderungen wurden nicht durchgeführt, weil sie doppelte Werte im Index, "
                              "Primärschlüssel oder in der Beziehung ergeben würden.");
    case nr::DateiNichtGefunden: return QStringLiteral("Die Datenbankdatei wurde nicht gefunden.");
    case nr::NurLesen: return QStringLiteral("Aktualisieren nicht möglich; Datenbank oder Objekt ist schreibgeschützt.");
    case nr::KeineTransaktion:
        return QStringLiteral("Sie haben versucht, eine Transaktion zu beenden, ohne sie zu beginnen.");
    case nr::UngueltigesPasswort: return QStringLiteral("Kein gültiges Kennwort.");
    case nr::UngueltigerPfad: return QStringLiteral("Kein gültiger Pfad.");
    case nr::DateiInBenutzung:
        return QStringLiteral("Die Datenbank wird von einem anderen Programm verwendet und ist gesperrt.");
    case nr::DatenbankBeschaedigt: return QStringLiteral("Die Datenbank ist beschädigt.");
    case nr::ZugriffVerweigert: return QStringLiteral("Die Datei kann nicht geöffnet werden; der Zugriff wurde verweigert.");
    case nr::BenutzerAbbruch: return QStringLiteral("Vorgang vom Benutzer abgebrochen.");
    case nr::TabelleNichtGefunden: return QStringLiteral("Die Eingabetabelle oder -abfrage wurde nicht gefunden.");
    case nr::OdbcAufrufFehlgeschlagen: return QStringLiteral("ODBC-Aufruf fehlgeschlagen.");
    case nr::FeldZuKlein: return QStringLiteral("Das Feld ist zu klein für die Datenmenge, die Sie hinzufügen wollten.");
    case nr::FeldNichtAktualisierbar: return QStringLiteral("Das Feld kann nicht aktualisiert werden.");
    case nr::DatensatzGeloescht: return QStringLiteral("Der Datensatz ist gelöscht.");
    case nr::DatensatzGesperrt:
        return QStringLiteral("Die Datenbank wird von einem anderen Programm verwendet; der Datensatz ist gesperrt.");
    case nr::ElementNichtGefunden: return QStringLiteral("Element in dieser Auflistung nicht gefunden.");
    case nr::FeldNichtNull: return QStringLiteral("Das Feld kann keinen Nullwert enthalten.");
    case nr::GueltigkeitsRegel: return QStringLiteral("Eine Gültigkeitsregel wurde verletzt.");
    case nr::UnbekanntesFormat: return QStringLiteral("Nicht erkennbares Datenbankformat.");
    case nr::ObjektUngueltig: return QStringLiteral("Objekt ungültig oder nicht mehr festgelegt.");
    case nr::Typumwandlung: return QStringLiteral("Fehler bei der Datentypumwandlung.");
    default: return QStringLiteral("Unerwarteter Fehler der Datenbank.");
    }
}

QString BerechnetesFeldText(const QString& name) {
    return QStringLiteral("Das Feld '%1' wird von der Datenbank berechnet und kann nicht beschrieben werden.").arg(name);
}

QString BeschreibungAusSqlite(int code, int nummer, const QString& sqliteText) {
    const QString zusatz = sqliteText.isEmpty() ? QString() : QStringLiteral(" (SQLite: %1)").arg(sqliteText);
    // The first switch matches the full code. A CANTOPEN whose number is not access denied breaks
    // out to the primary-code switch, where its case is the default.
    switch (code) {
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("Die Datenbankdatei wurde während des Laufs gelöscht oder verschoben.");
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("Der Ordner der Datenbank ist schreibgeschützt; SQLite kann dort keine Journaldatei "
                              "anlegen.");
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
        return QStringLiteral("Die Datei „-shm“ der Datenbank im WAL-Modus kann nicht angelegt oder beschrieben "
                              "werden; der Ordner oder die Datei ist schreibgeschützt.");
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("Die Datenbank muss nach einem Abbruch erst wiederhergestellt werden, ist aber "
                              "schreibgeschützt.");
    case SQLITE_CANTOPEN:
        // While writing: the journal beside the file cannot be created.
        if (nummer == nr::ZugriffVerweigert)
            return QStringLiteral("Die Datenbank oder ihre Journaldatei kann nicht geöffnet werden; der Zugriff auf "
                                  "den Ordner oder die Datei wurde verweigert.");
        break;
    default: break;
    }
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    // A lock always gives the file-in-use text, even when the number is DatensatzGesperrt.
    case SQLITE_LOCKED: return Beschreibung(nr::DateiInBenutzung);
    case SQLITE_FULL: return QStringLiteral("Der Datenträger ist voll.");
    case SQLITE_IOERR: return QStringLiteral("Lese- oder Schreibfehler auf dem Datenträger.");
    case SQLITE_NOMEM: return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    // Constraint and general errors append SQLite's own message in parentheses, but only when
    // there is one.
    case SQLITE_CONSTRAINT: return Beschreibung(nummer) + zusatz;
    case SQLITE_ERROR: return Beschreibung(nummer) + zusatz;
    default: return Beschreibung(nummer);
    }
}

} // namespace dao
