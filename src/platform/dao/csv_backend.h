#pragma once
// Delimited text files (CSV) as a database of one table: the file's base name
// is the table's name, the header line's names are its fields, each further
// line a record whose key is its number among the records. The file is read
// as it is: encoding (a byte-order mark, else valid UTF-8, else
// Windows-1252), separator (";", "," or tab, from the header line), quotes
// and line ends are found and kept.
//
// Saves are taken as a whole: the records stream into a new file beside the
// original, which replaces it only when the table has been read to its end
// and the transaction is committed, after every byte is written and flushed
// and only when no other program changed the original meanwhile. Every cell
// but the saved ones keeps its bytes.
#include "dao.h"

namespace dao::csv {
// Whether `pfad` is to be read as delimited text: named .csv or .txt and not
// an SQLite file by its first bytes.
bool IstCsv(const QString& pfad);
std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly);
} // namespace dao::csv
