#!/bin/bash
# Installs what is missing, builds, and starts Kontoflux.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Kontoflux braucht eine grafische Oberfläche, es wurde aber keine gefunden (DISPLAY ist nicht gesetzt)." >&2
    echo "Starten Sie ./run.sh in einer Desktop-Sitzung oder ohne Bildschirm mit einem virtuellen:" >&2
    echo "    xvfb-run -a ./run.sh" >&2
    exit 1
fi
exec "$ROOT/build/app/kontoflux"
