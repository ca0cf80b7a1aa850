#!/bin/bash
# Runs the whole ctest suite, twice: in build/ and, built here with
# AddressSanitizer and UndefinedBehaviorSanitizer, the core's and
# kontoflux-cli's tests in build-san/ (scripts/sanitizer-bauen.sh; skipped
# with KONTOFLUX_OHNE_SANITIZER=1). The services the tests need (PostgreSQL
# with psqlODBC behind private ODBC files) are started here, on 127.0.0.1, and
# stopped again on every way out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

SANITIZER=1
if [ "${KONTOFLUX_OHNE_SANITIZER:-}" = "1" ]; then SANITIZER=0; fi
if ((SANITIZER)); then
    "$ROOT/scripts/sanitizer-bauen.sh"
fi

# A failed start ends the run here (set -e), not as a suite of skipped tests.
dienste="$("$ROOT/scripts/testdienste.sh" start)"
eval "$dienste"
trap '"$ROOT/scripts/testdienste.sh" stop "${KONTOFLUX_PG_TMP:-}"' EXIT
if [ -z "${KONTOFLUX_PG_DSN:-}" ]; then
    echo "Die Testdienste haben keine Datenquelle gemeldet." >&2
    exit 1
fi

rc=0
cd "$ROOT/build"
ctest --output-on-failure --timeout 300 -j "$(nproc)" || rc=$?
if ((SANITIZER)); then
    echo "== Tests mit AddressSanitizer und UndefinedBehaviorSanitizer (build-san)"
    cd "$ROOT/build-san"
    # Each test carries its sanitizer options in its ctest environment.
    ctest --output-on-failure --timeout 600 -j "$(nproc)" || rc=$?
fi
exit "$rc"
