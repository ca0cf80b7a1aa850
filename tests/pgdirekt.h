#pragma once
// A plain ODBC connection to the PostgreSQL test service, independent of the
// engine layer: fixtures and checks of the tests that run against it.
#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

namespace pgtest {

inline QString umgebung(const char* name) {
    return qEnvironmentVariable(name);
}

inline SQLWCHAR* w(const QString& s) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(s.utf16()));
}

// Identifier quoting as PostgreSQL does it, for the fixtures' own SQL.
inline QString pgQ(const QString& name) {
    QString innen = name;
    innen.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + innen + QLatin1Char('"');
}

// A plain ODBC connection with autocommit, independent of the engine layer.
class PgDirekt {
public:
    // Another server of the test services (MariaDB) by its connection string.
    explicit PgDirekt(const QString& connect = umgebung("KONTOFLUX_PG_CONNECT")) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        m_ok = SQL_SUCCEEDED(
            SQLDriverConnectW(m_dbc, nullptr, w(connect), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        if (!m_ok)
            fehler = diagnose(SQL_HANDLE_DBC, m_dbc);
    }
    ~PgDirekt() {
        if (m_ok)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool ok() const { return m_ok; }

    bool ausfuehren(const QString& sql) {
        SQLHSTMT s = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &s);
        const SQLRETURN rc = SQLExecDirectW(s, w(sql), SQL_NTS);
        const bool gut = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
        if (!gut)
            fehler = diagnose(SQL_HANDLE_STMT, s) + QStringLiteral(" in: ") + sql;
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return gut;
    }

    // The first column of the result as text, row by row; Null as "<NULL>".
    QStringList spalte(const QString& sql) {
        QStringList werte;
        SQLHSTMT s = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &s);
        if (!SQL_SUCCEEDED(SQLExecDirectW(s, w(sql), SQL_NTS))) {
            fehler = diagnose(SQL_HANDLE_STMT, s) + QStringLiteral(" in: ") + sql;
            werte.append(QStringLiteral("<Fehler: %1>").arg(fehler));
        } else {
            while (SQL_SUCCEEDED(SQLFetch(s))) {
                SQLWCHAR puffer[4096];
                SQLLEN ind = 0;
                SQLGetData(s, 1, SQL_C_WCHAR, puffer, sizeof(puffer), &ind);
                if (ind == SQL_NULL_DATA)
                    werte.append(QStringLiteral("<NULL>"));
                else
                    werte.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(puffer),
                                                    qsizetype(ind) / qsizetype(sizeof(SQLWCHAR))));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return werte;
    }
    QString wert(const QString& sql) {
        const QStringList werte = spalte(sql);
        return werte.isEmpty() ? QStringLiteral("<keine Zeile>") : werte.first();
    }

    QString fehler;

private:
    static QString diagnose(SQLSMALLINT typ, SQLHANDLE h) {
        SQLWCHAR state[6] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER nativ = 0;
        SQLSMALLINT laenge = 0;
        SQLGetDiagRecW(typ, h, 1, state, &nativ, text, 1024, &laenge);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5) + QLatin1Char(' ') +
               QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qMin<qsizetype>(laenge, 1023));
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_ok = false;
};

} // namespace pgtest
