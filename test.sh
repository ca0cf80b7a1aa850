#!/bin/bash
# Installs what is missing, builds, starts the test services and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
exec scripts/tests-ausfuehren.sh
