/* The same work as the conversion run, by hand on the SQLite C API: a
 * prepared select over Kunden, the bank looked up in a hash map built from
 * the Bundesbank file, the IBAN computed, a prepared update by key, one
 * transaction, and a result row per record on standard output as
 * kontoflux-cli konvertieren prints it (BLZ;Konto;Bankname;BIC;IBAN;Hinweis,
 * then the records not processed). The yardstick for the program's speed.
 * The one hint it gives is an unknown bank code: it checks no account's
 * check digits.
 * Aufruf: minimal_sqlite KUNDEN.db BANKLEITZAHLENDATEI */
#include "minimal_gemeinsam.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Output in blocks of 64 KiB, as the command line writes its rows. */
static char ausgabe[1 << 16];
static size_t belegt;

static void ausgeben(const char* p, size_t n) {
    if (belegt + n > sizeof ausgabe) {
        fwrite(ausgabe, 1, belegt, stdout);
        belegt = 0;
        if (n > sizeof ausgabe) {
            fwrite(p, 1, n, stdout);
            return;
        }
    }
    memcpy(ausgabe + belegt, p, n);
    belegt += n;
}

/* A field of a result row: in double quotes, a quote doubled, when it holds
 * ';', '"' or a line break. */
static void feld(const char* text) {
    size_t n = strlen(text);
    if (!strpbrk(text, ";\"\r\n")) {
        ausgeben(text, n);
        return;
    }
    ausgeben("\"", 1);
    for (; *text; ++text) {
        if (*text == '"')
            ausgeben("\"", 1);
        ausgeben(text, 1);
    }
    ausgeben("\"", 1);
}

static void zeile(const char* blz, const char* konto, const char* name, const char* bic, const char* ib,
                  const char* hinweis) {
    feld(blz);
    ausgeben(";", 1);
    feld(konto);
    ausgeben(";", 1);
    feld(name);
    ausgeben(";", 1);
    feld(bic);
    ausgeben(";", 1);
    feld(ib);
    ausgeben(";", 1);
    feld(hinweis);
    ausgeben("\n", 1);
}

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
    long* ohne = NULL; /* the records not processed, named at the end */
    size_t platz = 0;
    char ib[40];
    while (sqlite3_step(sel) == SQLITE_ROW) {
        ++zeilen;
        const char* blz = (const char*)sqlite3_column_text(sel, 1);
        const char* konto = (const char*)sqlite3_column_text(sel, 2);
        if (!blz || !konto || !*blz || !*konto) {
            zeile(blz ? blz : "", konto ? konto : "", "", "", "",
                  !blz || !*blz ? "Nicht verarbeitet: Bankleitzahl fehlt" : "Nicht verarbeitet: Kontonummer fehlt");
            if ((size_t)fehler == platz) {
                platz = platz ? 2 * platz : 1024;
                ohne = realloc(ohne, platz * sizeof *ohne);
            }
            ohne[fehler++] = zeilen;
            continue;
        }
        struct Bank* b = suchen(atoi(blz));
        const char* name = b->blz ? b->name : "Nicht ermittelbar";
        const char* bic = b->blz ? b->bic : "Nicht ermittelbar";
        if (!iban(blz, konto, ib))
            ib[0] = 0;
        zeile(blz, konto, name, bic, ib, b->blz ? "" : "Bankleitzahl unbekannt");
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
    if (fehler) {
        const char* kopf = "Folgende Datensätze konnte nicht verarbeitet werden!\n";
        ausgeben(kopf, strlen(kopf));
        char nummer[32];
        for (long i = 0; i < fehler; ++i)
            ausgeben(nummer, (size_t)snprintf(nummer, sizeof nummer, "Datensatz %ld\n", ohne[i]));
    }
    fwrite(ausgabe, 1, belegt, stdout);
    fflush(stdout);
    free(ohne);
    fprintf(stderr, "minimal_sqlite: %ld Datensätze, %ld ohne Konto\n", zeilen, fehler);
    return 0;
}
