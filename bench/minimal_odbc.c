/* The conversion's work by hand on the ODBC C API, row by row as a careful
 * programmer would write it: a forward-only select over the table fetched in
 * blocks of rows, the bank looked up in a hash map built from the Bundesbank
 * file, the IBAN computed, one UPDATE by key prepared once and executed per
 * record with bound parameters, autocommit off and one commit at the end.
 *
 * The connection string gets two attributes that only psqlODBC reads (other
 * drivers ignore them): Protocol=7.4-1, so that the driver does not wrap every
 * statement in a savepoint of its own (two more round trips per record; the
 * loop stops at the first failure anyway), and UseDeclareFetch=1 with
 * Fetch=1000, so that the select is read from a server-side cursor in blocks
 * instead of being pulled into memory whole.
 * Aufruf: minimal_odbc VERBINDUNG TABELLE BANKLEITZAHLENDATEI */
#include "minimal_gemeinsam.h"

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BLOCK 1000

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

/* The rows of one fetch, bound column by column. */
static SQLBIGINT nrs[BLOCK];
static char blzs[BLOCK][64], kontos[BLOCK][64];
static SQLLEN lnrs[BLOCK], lblzs[BLOCK], lkontos[BLOCK];

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    if (!banken_laden(argv[3]))
        return 1;

    char verbindung[2048];
    snprintf(verbindung, sizeof verbindung, "%s;Protocol=7.4-1;UseDeclareFetch=1;Fetch=%d", argv[1], BLOCK);
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT sel, upd;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (void*)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    pruefen(SQLDriverConnect(dbc, NULL, (SQLCHAR*)verbindung, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, dbc, "connect");
    pruefen(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0), SQL_HANDLE_DBC, dbc,
            "autocommit");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &sel);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &upd);

    SQLULEN geholt = 0;
    SQLSetStmtAttr(sel, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_FORWARD_ONLY, 0);
    SQLSetStmtAttr(sel, SQL_ATTR_CONCURRENCY, (SQLPOINTER)SQL_CONCUR_READ_ONLY, 0);
    pruefen(SQLSetStmtAttr(sel, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0), SQL_HANDLE_STMT, sel,
            "bind type");
    pruefen(SQLSetStmtAttr(sel, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLULEN)BLOCK, 0), SQL_HANDLE_STMT, sel,
            "array size");
    SQLSetStmtAttr(sel, SQL_ATTR_ROWS_FETCHED_PTR, &geholt, 0);
    char sql[256];
    snprintf(sql, sizeof sql, "SELECT nr, blz, konto FROM %s", argv[2]);
    pruefen(SQLExecDirect(sel, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, sel, "select");
    snprintf(sql, sizeof sql, "UPDATE %s SET iban=?, bic=?, bankname=? WHERE nr=?", argv[2]);
    pruefen(SQLPrepare(upd, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, upd, "prepare");

    SQLBIGINT nr;
    char ib[40], bic[64], name[180];
    SQLLEN lnr = 0, lib, lbic, lname;
    SQLBindCol(sel, 1, SQL_C_SBIGINT, nrs, 0, lnrs);
    SQLBindCol(sel, 2, SQL_C_CHAR, blzs, sizeof blzs[0], lblzs);
    SQLBindCol(sel, 3, SQL_C_CHAR, kontos, sizeof kontos[0], lkontos);
    SQLBindParameter(upd, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 34, 0, ib, sizeof ib, &lib);
    SQLBindParameter(upd, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, bic, sizeof bic, &lbic);
    SQLBindParameter(upd, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 180, 0, name, sizeof name, &lname);
    SQLBindParameter(upd, 4, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &nr, 0, &lnr);
    long zeilen = 0, leer = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(sel))) {
        for (SQLULEN i = 0; i < geholt; ++i) {
            ++zeilen;
            const char* blz = blzs[i];
            const char* konto = kontos[i];
            if (lblzs[i] == SQL_NULL_DATA || lkontos[i] == SQL_NULL_DATA || !blz[0] || !konto[0]) {
                ++leer;
                continue;
            }
            struct Bank* b = suchen(atoi(blz));
            strcpy(name, b->blz ? b->name : "Nicht ermittelbar");
            strcpy(bic, b->blz ? b->bic : "Nicht ermittelbar");
            if (!iban(blz, konto, ib))
                ib[0] = 0;
            nr = nrs[i];
            lib = lbic = lname = SQL_NTS;
            pruefen(SQLExecute(upd), SQL_HANDLE_STMT, upd, "update");
        }
    }
    if (rc != SQL_NO_DATA)
        pruefen(rc, SQL_HANDLE_STMT, sel, "fetch");
    SQLCloseCursor(sel);
    pruefen(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc, "commit");
    SQLFreeHandle(SQL_HANDLE_STMT, sel);
    SQLFreeHandle(SQL_HANDLE_STMT, upd);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    fprintf(stderr, "minimal_odbc: %ld Datensätze, %ld ohne Konto\n", zeilen, leer);
    return 0;
}
