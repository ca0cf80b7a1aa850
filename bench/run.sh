#!/bin/bash
# Builds the program and runs every benchmark; prints the figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
BLZ=$(grep -E '^KONTOFLUX_BLZ_DATEI' "$ROOT/build/CMakeCache.txt" | cut -d= -f2-)
echo "== Bankdaten =="
"$ROOT/build/bench/bench_bankdaten" "$BLZ"
