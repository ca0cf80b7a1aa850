/* What both minimal programs share: the bank table from the Bundesbank file
 * in a hash map, and the IBAN by plain integer arithmetic. */
#pragma once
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

/* DE + check digits + BBAN; 0 when the input does not fit. */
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

/* Fills the hash map with the main records (Merkmal 1) of the Bundesbank file. */
static int banken_laden(const char* pfad) {
    FILE* f = fopen(pfad, "rb");
    if (!f)
        return 0;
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
    return 1;
}
