#include "odbc_backend.h"

#include "fehlernummern.h"

namespace dao::odbc {

std::unique_ptr<Database> oeffnen(const QString&, bool) {
    throw Fehler(nr::OdbcAufrufFehlgeschlagen, QStringLiteral("ODBC-Aufruf fehlgeschlagen."));
}

} // namespace dao::odbc
