/* The conversion's work by hand on the ODBC C API: a select over the table,
 * the bank looked up in a hash map built from the Bundesbank file, the IBAN
 * computed, a prepared update by key, one transaction.
 * Aufruf: minimal_odbc VERBINDUNG TABELLE BANKLEITZAHLENDATEI */
#include "minimal_gemeinsam.h"

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void pruefen(SQLRETURN rc, SQLSMALLINT typ, SQLHANDLE h, const char* was) {
    if (SQL_SUCCEEDED(rc))
        return;
    SQLCHAR state[6], text[512];
    SQLINTEGER nativ;
    SQLSMALLINT len;
    SQLGetDiagRec(typ, h, 1, state, &nativ, text, sizeof text, &len);
    fprintf(stderr, "%s: %s %s\n", was, state, text);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    if (!banken_laden(argv[3]))
        return 1;

    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT sel, upd;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (void*)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    pruefen(SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, dbc, "connect");
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &sel);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &upd);
    char sql[256];
    snprintf(sql, sizeof sql, "SELECT nr, blz, konto FROM %s", argv[2]);
    pruefen(SQLExecDirect(sel, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, sel, "select");
    snprintf(sql, sizeof sql, "UPDATE %s SET iban=?, bic=?, bankname=? WHERE nr=?", argv[2]);
    pruefen(SQLPrepare(upd, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, upd, "prepare");

    SQLBIGINT nr;
    char blz[64], konto[64], ib[40], bic[64], name[180];
    SQLLEN lnr, lblz, lkonto, lib, lbic, lname;
    SQLBindCol(sel, 1, SQL_C_SBIGINT, &nr, 0, &lnr);
    SQLBindCol(sel, 2, SQL_C_CHAR, blz, sizeof blz, &lblz);
    SQLBindCol(sel, 3, SQL_C_CHAR, konto, sizeof konto, &lkonto);
    SQLBindParameter(upd, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 34, 0, ib, sizeof ib, &lib);
    SQLBindParameter(upd, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, bic, sizeof bic, &lbic);
    SQLBindParameter(upd, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 180, 0, name, sizeof name, &lname);
    SQLBindParameter(upd, 4, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &nr, 0, &lnr);
    long zeilen = 0, leer = 0;
    while (SQL_SUCCEEDED(SQLFetch(sel))) {
        ++zeilen;
        if (lblz == SQL_NULL_DATA || lkonto == SQL_NULL_DATA || !blz[0] || !konto[0]) {
            ++leer;
            continue;
        }
        struct Bank* b = suchen(atoi(blz));
        strcpy(name, b->blz ? b->name : "Nicht ermittelbar");
        strcpy(bic, b->blz ? b->bic : "Nicht ermittelbar");
        if (!iban(blz, konto, ib))
            ib[0] = 0;
        lib = lbic = lname = SQL_NTS;
        pruefen(SQLExecute(upd), SQL_HANDLE_STMT, upd, "update");
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    SQLFreeHandle(SQL_HANDLE_STMT, sel);
    SQLFreeHandle(SQL_HANDLE_STMT, upd);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    fprintf(stderr, "minimal_odbc: %ld Datensätze, %ld ohne Konto\n", zeilen, leer);
    return 0;
}
