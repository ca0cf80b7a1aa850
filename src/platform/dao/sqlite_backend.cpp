// The user's SQLite files, through the system SQLite.
#include "sqlite_backend.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#define KF_NS sqlite
#include "sqlite_backend_impl.inc"

namespace dao::sqlite {

std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly) {
    return dateiOeffnen(pfad, readOnly, false, nullptr);
}

std::unique_ptr<Database> anlegen(const QString& pfad) {
    return dateiOeffnen(pfad, false, true, nullptr);
}

} // namespace dao::sqlite
