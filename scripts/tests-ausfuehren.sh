#!/bin/bash
# Runs the whole ctest suite. The services the tests need (PostgreSQL with
# psqlODBC behind private ODBC files) are started here, on 127.0.0.1, and
# stopped again on every way out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A failed start ends the run here (set -e), not as a suite of skipped tests.
dienste="$("$ROOT/scripts/testdienste.sh" start)"
eval "$dienste"
trap '"$ROOT/scripts/testdienste.sh" stop "${KONTOFLUX_PG_TMP:-}"' EXIT
if [ -z "${KONTOFLUX_PG_DSN:-}" ]; then
    echo "Die Testdienste haben keine Datenquelle gemeldet." >&2
    exit 1
fi

cd "$ROOT/build"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
