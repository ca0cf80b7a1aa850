#!/bin/bash
# Builds the core, kontoflux-cli, the program database and their tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-san/ (no windows,
# tools or benchmarks: KONTOFLUX_NUR_KERN). The first report of either ends
# the program that made it, so a test with a report fails.
# scripts/tests-ausfuehren.sh calls it and runs the tests of both trees.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-san"

# The renamed SQLCipher copy is not instrumented; that is all right, its
# memory is still watched by the sanitizer's allocator.
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DKONTOFLUX_WERROR=ON); fi
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
        -DKONTOFLUX_NUR_KERN=ON -DKONTOFLUX_SANITIZER=address,undefined "${extra[@]}"
fi
# The program database is made by the instrumented kontoflux-mkdb during the build.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cmake --build "$BUILD" --parallel "$(nproc)"
