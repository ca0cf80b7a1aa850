// The libFuzzer entry of one target, chosen by KONTOFLUX_FUZZ_ZIEL at compile time.
#include "ziele.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    return fuzz::KONTOFLUX_FUZZ_ZIEL(daten, groesse);
}
