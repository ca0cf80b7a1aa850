#pragma once
// The user's own database: the three kinds of source, how it is opened for
// table listing, field listing and the conversion run, and the two listings.
#include "platform/dao/dao.h"

#include <QStringList>
#include <optional>

enum class QuellArt { Datei = 0, Odbc = 1, Connect = 2 };

enum class OeffnenZweck { Tabellen, Felder, Konvertierung };

struct Quelle {
    QuellArt art = QuellArt::Datei;
    QString text;            // the source box: file path, data source name or connection string
    QString verbindungstext; // "ODBC;DSN=..." for kind 1; for kind 2 the typed string
};

// "ODBC;DSN=" + the data source name.
QString VerbindungstextFuerDsn(const QString& dsn);

// Opens the source for one use: a file by its path; ODBC sources through
// their connect text (read only and with ";UID=;PWD=;" appended for the field
// listing). A connect text without the leading "ODBC;" gets it.
std::unique_ptr<dao::Database> QuelleOeffnen(const Quelle& quelle, OeffnenZweck zweck);

// Records saved per transaction on the user's database: `gewuenscht` when
// positive; else 100000 for a file (each commit waits for the disk several
// times), 10000 on a server (a commit is one round trip). A text file takes
// the whole run as one.
int StapelGroesse(const dao::Database& db, QuellArt art, int gewuenscht);

// Closes an open source and lets it go; a failure to close changes nothing any more.
void QuelleSchliessen(std::unique_ptr<dao::Database>& db);

// A table name as listed, with a leading "dbo." removed (case-exact).
QString DboEntfernen(const QString& tabelle);

// Opens a table chosen from the list. The listing puts "dbo." in front of the
// names of ODBC sources; a table whose own name begins with "dbo." (a file's
// table "dbo.Kunden", say) is opened under that very name, and only when no
// table of the full name exists is the prefix removed.
std::unique_ptr<dao::Recordset> TabelleOeffnen(dao::Database& db, const QString& tabelle, int typ, int optionen = 0);

// The tables of an open source as the table list shows them: for ODBC
// sources every name carries the prefix "dbo." (added unless present).
QStringList TabellenNamen(dao::Database& db, QuellArt art);

// The field names of a table, in the table's order (the table opened as a snapshot).
QStringList FeldNamen(dao::Database& db, const QString& tabelle);

// The message for a failure of the table listing, or nothing for the numbers
// the listing passes over (91, 3173).
struct Meldung {
    QString text;
    int style = 0;
    QString titel;
};
std::optional<Meldung> TabellenFehlerMeldung(const Fehler& fehler, const QString& verbindungstext);
