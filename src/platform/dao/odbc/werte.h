#pragma once
// Values between the program and the driver: the columns of a table as the
// driver describes them, reading a column of the current row, and binding a
// value to a parameter. Internal to the ODBC backend.
#include "verbindung.h"

#include <QVariant>

namespace dao::odbc {

// A column of a table as the driver describes it.
struct Spalte {
    QString name;
    SQLSMALLINT sqlTyp = SQL_WVARCHAR;
    SQLULEN groesse = 0;
    SQLSMALLINT nachkomma = 0;
};

enum class Abruf { Ganzzahl, Gleitkomma, Dezimal, Bit, Text, Binaer };

Abruf abrufFuer(const Spalte& sp);

inline bool istGanzzahlTyp(SQLSMALLINT t) {
    return t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_BIGINT;
}
inline bool istZeichenTyp(SQLSMALLINT t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR || t == SQL_WVARCHAR ||
           t == SQL_WLONGVARCHAR;
}

// A table as the recordset and its sends see it.
struct TabellenInfo {
    QString schema;
    QString name;
    QVector<Spalte> spalten;
    QVector<int> schluessel; // indexes of the primary key columns, in key order
    bool aktualisierbar = false;
};

// Reads one column of the current row of a result as text (any length):
// false for a Null, or for a failure (its code in *rcAus).
bool textLesen(SQLHSTMT h, SQLUSMALLINT spalte, QString* ergebnis, SQLRETURN* rcAus);
// Reads one column of the current row as the kind of value given; a failure is raised.
QVariant wertLesen(const Verbindung& v, SQLHSTMT h, SQLUSMALLINT spalte, Abruf abruf);

// A value bound to a parameter; lives until the statement has run.
struct Parameter {
    qint64 ganz = 0;
    double gleit = 0;
    QString text;
    QByteArray bytes;
    SQLLEN ind = 0;
};

// Binds `wert` to parameter `nr` for column `sp`; `p` holds the value until the statement has run.
void binden(const Verbindung& v, SQLHSTMT h, SQLUSMALLINT nr, const Spalte& sp, const QVariant& wert, Parameter& p);

} // namespace dao::odbc
