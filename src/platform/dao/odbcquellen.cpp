/*
 * Lists the names of the ODBC data sources the driver manager knows, on an environment handle of
 * its own that it frees before returning. It walks SQLDataSourcesW with SQL_FETCH_NEXT, keeping
 * each non-blank name, until a call returns anything but SQL_SUCCESS. If no environment can be
 * allocated, the list is empty.
 */
#include "odbcquellen.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace dao {

QStringList OdbcDatenquellen(int pufferZeichen) {
    QStringList namen;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return namen;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // The buffer size is clamped to 2–1024 characters. For example, 0 becomes 2 and 5000 becomes
    // 1024.
    const int groesse = qBound(2, pufferZeichen, 1024);
    std::vector<SQLWCHAR> name(static_cast<size_t>(groesse));
    std::vector<SQLWCHAR> beschreibung(static_cast<size_t>(groesse));
    // A name delivered with SQL_SUCCESS_WITH_INFO (a buffer too small, say)
    // is still added; only SQL_SUCCESS goes on to the next one.
    SQLRETURN rc = SQL_SUCCESS;
    while (rc == SQL_SUCCESS) {
        SQLSMALLINT nameLaenge = 0, beschreibungLaenge = 0;
        rc = SQLDataSourcesW(env, SQL_FETCH_NEXT, name.data(), SQLSMALLINT(groesse), &nameLaenge, beschreibung.data(),
                             SQLSMALLINT(groesse), &beschreibungLaenge);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length may exceed the buffer when a name was cut. It is clamped to
        // groesse-1, leaving room for the terminator, so a buffer of 2 yields at most one
        // character.
        const QString dsn = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.data()),
                                               qBound(qsizetype(0), qsizetype(nameLaenge), qsizetype(groesse - 1)));
        if (!dsn.trimmed().isEmpty())
            namen << dsn;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return namen;
}

} // namespace dao
