/* The same work as the conversion run, by hand on the SQLite C API: a
 * prepared select over Kunden, the bank looked up in a hash map built from
 * the Bundesbank file, the IBAN computed, a prepared update by key, one
 * transaction. The yardstick for the program's speed.
 * Aufruf: minimal_sqlite KUNDEN.db BANKLEITZAHLENDATEI */
#include "minimal_gemeinsam.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    if (!banken_laden(argv[2]))
        return 1;
    sqlite3* db;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "BEGIN", 0, 0, 0);
    sqlite3_stmt *sel, *upd;
    sqlite3_prepare_v2(db, "SELECT rowid, BLZ, Konto FROM Kunden", -1, &sel, 0);
    sqlite3_prepare_v2(db, "UPDATE Kunden SET IBAN=?1, BIC=?2, Bankname=?3 WHERE rowid=?4", -1, &upd, 0);
    long zeilen = 0, fehler = 0;
    char ib[40];
    while (sqlite3_step(sel) == SQLITE_ROW) {
        ++zeilen;
        const char* blz = (const char*)sqlite3_column_text(sel, 1);
        const char* konto = (const char*)sqlite3_column_text(sel, 2);
        if (!blz || !konto || !*blz || !*konto) {
            ++fehler;
            continue;
        }
        struct Bank* b = suchen(atoi(blz));
        const char* name = b->blz ? b->name : "Nicht ermittelbar";
        const char* bic = b->blz ? b->bic : "Nicht ermittelbar";
        if (!iban(blz, konto, ib))
            ib[0] = 0;
        sqlite3_bind_text(upd, 1, ib, -1, SQLITE_STATIC);
        sqlite3_bind_text(upd, 2, bic, -1, SQLITE_STATIC);
        sqlite3_bind_text(upd, 3, name, -1, SQLITE_STATIC);
        sqlite3_bind_int64(upd, 4, sqlite3_column_int64(sel, 0));
        if (sqlite3_step(upd) != SQLITE_DONE)
            ++fehler;
        sqlite3_reset(upd);
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(upd);
    sqlite3_exec(db, "COMMIT", 0, 0, 0);
    sqlite3_close(db);
    fprintf(stderr, "minimal_sqlite: %ld Datensätze, %ld ohne Konto\n", zeilen, fehler);
    return 0;
}
