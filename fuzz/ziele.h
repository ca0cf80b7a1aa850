#pragma once
// The fuzz targets' entry functions. Each takes one input, feeds it to the
// program's own routines and checks what they answer; a broken rule ends the
// process with abort(), which libFuzzer and the corpus replay both report.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// The bank code list reader: the first byte chooses the whole-list reader (0)
// or one format's line parser (1 maker's list, 2 Bundesbank fixed width,
// 3 Bundesbank CSV) for every line of the rest.
int Bankliste(const uint8_t* daten, size_t groesse);
// IBAN construction (first byte even) or the decimal remainder (odd).
int Iban(const uint8_t* daten, size_t groesse);
// Connect texts: password hiding, the data source name text, "dbo." removal
// and the connection failure message. Text and password are split at the first NUL.
int Verbindung(const uint8_t* daten, size_t groesse);
// The standard-input reader of `kontoflux-cli iban`.
int IbanEingabe(const uint8_t* daten, size_t groesse);

struct Ziel {
    const char* name; // also the folder of its corpus
    int (*einstieg)(const uint8_t*, size_t);
};
inline constexpr Ziel Ziele[] = {
    {"bankliste", Bankliste},
    {"iban", Iban},
    {"verbindung", Verbindung},
    {"ibaneingabe", IbanEingabe},
};

} // namespace fuzz
