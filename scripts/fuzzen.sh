#!/bin/bash
# Runs every libFuzzer target of fuzz/ for a while (default 60 seconds each):
#
#   scripts/fuzzen.sh [SEKUNDEN] [ZIEL...]    ZIEL: bankliste iban verbindung ibaneingabe
#
# Builds the targets with Debian's clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (clang and its fuzzer runtime
# are installed here when missing). Each target starts from its seeds in
# fuzz/saat/<ziel>/ and the inputs of tests/fuzzkorpus/<ziel>/; what it finds
# goes to build-fuzz/funde/<ziel>/. An input that found a fault belongs, once
# the fault is mended, into tests/fuzzkorpus/<ziel>/: the normal test run
# replays it (tst_fuzzkorpus). Exit status 1 when any target found something.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
SEKUNDEN="${1:-60}"
shift || true
ZIELE=("$@")
if ((${#ZIELE[@]} == 0)); then ZIELE=(bankliste iban verbindung ibaneingabe); fi

fehlend=()
command -v clang++ >/dev/null || fehlend+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || fehlend+=(libclang-rt-dev)
if ((${#fehlend[@]})); then
    echo "Installiere fehlende Pakete: ${fehlend[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${fehlend[@]}"
fi

if [ ! -f "$BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKONTOFLUX_NUR_KERN=ON -DKONTOFLUX_SANITIZER=address,undefined -DKONTOFLUX_FUZZ=ON
fi
cmake --build "$BUILD" --parallel "$(nproc)" --target "${ZIELE[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
gefunden=()
for ziel in "${ZIELE[@]}"; do
    korpus="$BUILD/korpus/$ziel"
    funde="$BUILD/funde/$ziel"
    mkdir -p "$korpus" "$funde" "$ROOT/tests/fuzzkorpus/$ziel"
    echo "== fuzz_$ziel: $SEKUNDEN s"
    if ! "$BUILD/fuzz/fuzz_$ziel" -max_total_time="$SEKUNDEN" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$funde/" \
        "$korpus" "$ROOT/fuzz/saat/$ziel" "$ROOT/tests/fuzzkorpus/$ziel" 2>"$BUILD/fuzz_$ziel.log"; then
        gefunden+=("$ziel")
        grep -E "ERROR|Regel verletzt|runtime error|SUMMARY|Test unit written" "$BUILD/fuzz_$ziel.log" || true
    fi
    grep -E "stat::number_of_executed_runs|cov: .*corp" "$BUILD/fuzz_$ziel.log" | tail -n 2 || true
done
if ((${#gefunden[@]})); then
    echo "Funde bei: ${gefunden[*]} (Eingaben in $BUILD/funde/, Protokolle in $BUILD/fuzz_*.log)"
    exit 1
fi
echo "Keine Funde."
