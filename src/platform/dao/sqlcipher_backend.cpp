// The program database: an SQLCipher file, through SQLCipher under renamed
// symbols so it can live beside the system SQLite in one process.
#include "sqlite_backend.h"

#include <sqlcipher_renamed.h>

#include <algorithm>
#include <utility>

#define KF_NS sqlcipher
#define KF_MIT_SCHLUESSEL 1
#include "sqlite_backend_impl.inc"

namespace dao::sqlcipher {

std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly, const QString& passwort) {
    return dateiOeffnen(pfad, readOnly, false, &passwort);
}

std::unique_ptr<Database> anlegen(const QString& pfad, const QString& passwort) {
    return dateiOeffnen(pfad, false, true, &passwort);
}

} // namespace dao::sqlcipher
