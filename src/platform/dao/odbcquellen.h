#pragma once
#include <QStringList>

namespace dao {
// Names of the ODBC data sources, user and system alike, in the order the
// driver manager delivers them. Empty when there is no driver manager or no
// data source; a failing call ends the list with the names found so far.
// The buffers hold `pufferZeichen` characters (at most 1024).
QStringList OdbcDatenquellen(int pufferZeichen = 1024);
} // namespace dao
