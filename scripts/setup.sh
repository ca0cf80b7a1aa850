#!/bin/bash
# Installs the Debian packages Kontoflux needs (only those missing) and builds
# the program into build/. Sourced by run.sh and test.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PAKETE=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3 libsqlcipher-dev libssl-dev binutils
    unixodbc unixodbc-dev odbc-postgresql postgresql mariadb-server odbc-mariadb
    libcurl4-openssl-dev libktoblzcheck1-dev libktoblzcheck1v5 zlib1g-dev openssl
    python3 python3-aiosmtpd
    qt6-translations-l10n
    xvfb xauth imagemagick fonts-dejavu-core
    lintian appstream desktop-file-utils
)

fehlend=()
for p in "${PAKETE[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        fehlend+=("$p")
    fi
done
if ((${#fehlend[@]})); then
    echo "Installiere fehlende Pakete: ${fehlend[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${fehlend[@]}"
fi

BUILD="$ROOT/build"
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DKONTOFLUX_WERROR=ON); fi
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
fi
cmake --build "$BUILD" --parallel "$(nproc)"
