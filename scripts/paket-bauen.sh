#!/bin/bash
# Builds the Debian package of Kontoflux: installs what is missing, builds the
# program into build/ and packs it with CPack's DEB generator. The package
# lands in build/paket/ (kontoflux_VERSION_ARCH.deb); its path is printed last.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
ZIEL="$ROOT/build/paket"
cpack --config "$ROOT/build/CPackConfig.cmake" -B "$ZIEL" >&2
ls -t "$ZIEL"/kontoflux_*.deb | head -n 1
