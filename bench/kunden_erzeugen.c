/* Writes an SQLite table Kunden of N records: real bank codes of the
 * Bundesbank file (main records), random account numbers, about 1 % empty.
 * Aufruf: kunden_erzeugen ZIEL.db N BANKLEITZAHLENDATEI */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "Aufruf: kunden_erzeugen ZIEL.db N BANKLEITZAHLENDATEI\n");
        return 2;
    }
    long n = atol(argv[2]);
    FILE* f = fopen(argv[3], "rb");
    if (!f) {
        perror(argv[3]);
        return 1;
    }
    /* Room for 30000 bank codes of eight digits plus the terminating zero; static keeps the table
       off the stack. */
    static char codes[30000][9];
    int anzahl = 0;
    char zeile[512];
    /* Only lines of at least 168 characters with '1' at offset 8, the main records, are taken, and
       reading stops at 30000 codes. */
    while (fgets(zeile, sizeof zeile, f) && anzahl < 30000) {
        if (strlen(zeile) >= 168 && zeile[8] == '1') {
            memcpy(codes[anzahl], zeile, 8);
            codes[anzahl][8] = 0;
            ++anzahl;
        }
    }
    fclose(f);
    /* Removing the target first means the table is always created fresh. */
    remove(argv[1]);
    sqlite3* db;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    /* No journal, no syncing and one transaction around all inserts make the load fast. */
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, Name TEXT, BLZ TEXT, Konto TEXT, IBAN TEXT, BIC TEXT,"
                 " Bankname TEXT); BEGIN;",
                 0, 0, 0);
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db, "INSERT INTO Kunden (Name, BLZ, Konto) VALUES (?1, ?2, ?3)", -1, &ins, 0);
    /* A fixed seed gives the same table on every run. */
    srand(4711);
    char name[32], konto[16];
    for (long i = 0; i < n; ++i) {
        snprintf(name, sizeof name, "Kunde %ld", i + 1);
        /* Two rand() values are combined into a number from 1 to 9999999999, at most ten digits. */
        long k = ((long)rand() * 32768L + rand()) % 9999999999L + 1;
        /* About one record in a hundred gets an empty account number. */
        if (rand() % 100 == 0)
            konto[0] = 0;
        else
            snprintf(konto, sizeof konto, "%ld", k);
        sqlite3_bind_text(ins, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, codes[rand() % anzahl], -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, konto, -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT;", 0, 0, 0);
    sqlite3_close(db);
    return 0;
}
