#pragma once
// What differs between the servers behind ODBC, held in one object per
// server and chosen once, by the name the driver gives for its DBMS, when the
// connection opens: the query for the default schema, what the driver undoes
// when a statement fails, the probe of that, the set-up of a session, and
// the UPDATE that saves many records in one statement. Internal to the ODBC
// backend.
#include <QString>
#include <QStringList>
#include <QVector>

#include <sql.h>

#include <memory>

namespace dao::odbc {

struct Verbindung;

// The names of a multi-row UPDATE, quoted for SQL.
struct MehrzeiligTeile {
    QString tabelle;          // with its schema
    QStringList felder;       // the columns written
    QVector<SQLULEN> zeichen; // per column written: its size in characters, 0 where not known
    QStringList schluessel;   // the key columns, in key order
    QVector<bool> ganzzahlig; // per key column: whether it holds whole numbers
};

class Dialekt {
public:
    virtual ~Dialekt() = default;

    // The query for the schema in which unqualified names are found; empty
    // where the server does not tell.
    virtual QString standardSchemaAbfrage() const { return QString(); }

    // Whether the driver undoes a failed statement, and only that, on its
    // own (psqlODBC wraps each statement in a savepoint of its own): the
    // transaction then survives any failure of a statement, a deadlock too,
    // and a savepoint of ours would be taken with the driver's.
    virtual bool nurAnweisungZurueck() const { return false; }

    // Whether a failed statement ends or spoils the transaction on this data
    // source; asked once for a writing session. Where the driver decides by
    // a setting of the data source, the probe asks the server.
    virtual bool fehlerBeendetTransaktion(Verbindung& v) const;

    // Set-up of a new session (`schreibend`: one that may write).
    virtual void sitzungEinrichten(Verbindung& v, bool schreibend) const;

    // Whether a key column of this SQL type finds its rows in a multi-row UPDATE.
    virtual bool mehrzeiligerSchluessel(SQLSMALLINT sqlTyp) const;

    // One UPDATE saving `m` records: for each record, in the records' order,
    // the values of `felder` and then those of `schluessel` as parameters.
    // A failure of the statement undoes all of it (the server undoes a
    // failed statement whole); the count of changed rows is that of the
    // records found. Empty where the server has no such statement.
    virtual QString mehrzeiligText(const MehrzeiligTeile& teile, SQLULEN m) const;
};

// The dialect for the DBMS name of SQL_DBMS_NAME: PostgreSQL, MariaDB and
// MySQL, any other.
std::unique_ptr<const Dialekt> dialektFuer(const QString& dbmsName);

} // namespace dao::odbc
