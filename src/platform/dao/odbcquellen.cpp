#include "odbcquellen.h"

#include <sql.h>
#include <sqlext.h>

namespace dao {

QStringList OdbcDatenquellen() {
    QStringList namen;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return namen;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Only SQL_SUCCESS goes on: SQL_NO_DATA ends the list, and so does any
    // warning or failure (a cut name is no name to offer).
    SQLRETURN rc = SQL_SUCCESS;
    while (rc == SQL_SUCCESS) {
        SQLWCHAR name[1024];
        SQLWCHAR beschreibung[1024];
        SQLSMALLINT nameLaenge = 0, beschreibungLaenge = 0;
        rc = SQLDataSourcesW(env, SQL_FETCH_NEXT, name, SQLSMALLINT(std::size(name)), &nameLaenge, beschreibung,
                             SQLSMALLINT(std::size(beschreibung)), &beschreibungLaenge);
        if (rc != SQL_SUCCESS)
            break;
        const QString dsn = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                               qBound(qsizetype(0), qsizetype(nameLaenge), qsizetype(1023)));
        if (!dsn.trimmed().isEmpty())
            namen << dsn;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return namen;
}

} // namespace dao
