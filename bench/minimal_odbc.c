/* The conversion's work by hand on the ODBC C API: a select over the table,
 * the bank looked up in a hash map built from the Bundesbank file, the IBAN
 * computed, a prepared update by key, one transaction.
 * Aufruf: minimal_odbc VERBINDUNG TABELLE BANKLEITZAHLENDATEI */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SLOTS 65536
struct Bank {
    int blz;
    char name[180];
    char bic[12];
};
static struct Bank tabelle[SLOTS];

static void rechts_trimmen(char* s) {
    size_t n = strlen(s);
    while (n && s[n - 1] == ' ')
        s[--n] = 0;
}

/* The Bundesbank file is ISO-8859-15; names are stored as UTF-8. */
static void latin9_nach_utf8(const char* ein, char* aus) {
    for (; *ein; ++ein) {
        unsigned c = (unsigned char)*ein;
        switch (c) {
        case 0xA4: c = 0x20AC; break;
        case 0xA6: c = 0x0160; break;
        case 0xA8: c = 0x0161; break;
        case 0xB4: c = 0x017D; break;
        case 0xB8: c = 0x017E; break;
        case 0xBC: c = 0x0152; break;
        case 0xBD: c = 0x0153; break;
        case 0xBE: c = 0x0178; break;
        }
        if (c < 0x80) {
            *aus++ = (char)c;
        } else if (c < 0x800) {
            *aus++ = (char)(0xC0 | (c >> 6));
            *aus++ = (char)(0x80 | (c & 0x3F));
        } else {
            *aus++ = (char)(0xE0 | (c >> 12));
            *aus++ = (char)(0x80 | ((c >> 6) & 0x3F));
            *aus++ = (char)(0x80 | (c & 0x3F));
        }
    }
    *aus = 0;
}

static struct Bank* suchen(int blz) {
    unsigned h = (unsigned)blz * 2654435761u % SLOTS;
    while (tabelle[h].blz && tabelle[h].blz != blz)
        h = (h + 1) % SLOTS;
    return &tabelle[h];
}

static int iban(const char* blz, const char* konto, char* aus) {
    size_t lb = strlen(blz), lk = strlen(konto);
    if (lb > 8 || lk > 10)
        return 0;
    char bban[19];
    memset(bban, '0', 18);
    memcpy(bban + 8 - lb, blz, lb);
    memcpy(bban + 18 - lk, konto, lk);
    bban[18] = 0;
    unsigned rest = 0;
    for (int i = 0; i < 18; ++i) {
        if (bban[i] < '0' || bban[i] > '9')
            return 0;
        rest = (rest * 10 + (unsigned)(bban[i] - '0')) % 97;
    }
    rest = (rest * 1000000 + 131400) % 97;
    sprintf(aus, "DE%02u%s", 98 - rest, bban);
    return 1;
}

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
    FILE* f = fopen(argv[3], "rb");
    char zeile[512];
    while (fgets(zeile, sizeof zeile, f)) {
        if (strlen(zeile) < 168 || zeile[8] != '1')
            continue;
        char code[9];
        memcpy(code, zeile, 8);
        code[8] = 0;
        struct Bank* b = suchen(atoi(code));
        b->blz = atoi(code);
        char roh[59];
        memcpy(roh, zeile + 9, 58);
        roh[58] = 0;
        rechts_trimmen(roh);
        latin9_nach_utf8(roh, b->name);
        memcpy(b->bic, zeile + 139, 11);
        b->bic[11] = 0;
        rechts_trimmen(b->bic);
    }
    fclose(f);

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
