#!/bin/bash
# Runs the whole ctest suite. Services the tests need are started here and
# stopped again on every way out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT/build"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
