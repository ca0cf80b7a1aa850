#!/bin/bash
# The Debian package: builds it with CPack, unpacks it into a scratch folder
# (nothing is installed on the machine), runs the unpacked kontoflux-cli for a
# user with empty folders and checks that it makes its own database from the
# shipped template and finds a bank; lintian must report no error.
# Arguments: the build folder. Exit 77 (skipped) only without dpkg-deb.
set -euo pipefail
BUILD="$1"

if ! command -v dpkg-deb >/dev/null; then
    echo "Übersprungen: dpkg-deb fehlt, ohne es lässt sich das Debian-Paket weder bauen noch auspacken."
    exit 77
fi

fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

echo "== Paket bauen"
cpack --config "$BUILD/CPackConfig.cmake" -B "$TMP/paket" >"$TMP/cpack.log" 2>&1 || {
    cat "$TMP/cpack.log" >&2
    fehler "cpack ist gescheitert"
}
DEB="$(ls "$TMP"/paket/kontoflux_*.deb)"
echo "$DEB"

echo "== Kopfdaten"
dpkg-deb -f "$DEB" Package Version Architecture Depends Recommends Section
depends="$(dpkg-deb -f "$DEB" Depends)"
# True when package $1 is named in Depends (alone or as an alternative).
abhaengig() {
    local teil teile
    IFS=',|' read -ra teile <<<"$depends"
    for teil in "${teile[@]}"; do
        teil="${teil#"${teil%%[! ]*}"}"
        [ "${teil%% *}" = "$1" ] && return 0
    done
    return 1
}
# Every shared library the programs load comes from a package they depend on,
# and Qt's German texts, which they load without linking them.
W="$TMP/wurzel"
dpkg-deb -x "$DEB" "$W"
for so in $(objdump -p "$W/usr/bin/kontoflux" "$W/usr/bin/kontoflux-cli" | awk '/NEEDED/ {print $2}' | sort -u); do
    paket="$( (dpkg -S "*/$so" 2>/dev/null || true) | awk -F': ' -v so="$so" '
        { n = split($2, teile, "/") }
        teile[n] == so && $2 ~ /^\/(usr\/)?lib\// { sub(/:.*/, "", $1); print $1; exit }')"
    [ -n "$paket" ] || fehler "kein Paket liefert $so"
    abhaengig "$paket" || fehler "$so kommt aus $paket, das fehlt in: $depends"
done
abhaengig qt6-translations-l10n || fehler "qt6-translations-l10n fehlt in: $depends"
# Only what runs the program, nothing of the build.
for p in qt6-base-dev cmake libsqlcipher-dev libsqlcipher0 postgresql; do
    if abhaengig "$p"; then fehler "$p gehört nicht unter die Abhängigkeiten"; fi
done

echo "== Inhalt"
ID=de.tarvo_software.Kontoflux
for f in usr/bin/kontoflux usr/bin/kontoflux-cli \
    usr/share/kontoflux/DB/Daten.mdb usr/share/kontoflux/Hilfe/Benutzerhandbuch.pdf \
    usr/share/applications/$ID.desktop usr/share/metainfo/$ID.metainfo.xml \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,256x256}/apps/$ID.png \
    usr/share/man/man1/kontoflux.1.gz usr/share/man/man1/kontoflux-cli.1.gz \
    usr/share/doc/kontoflux/copyright usr/share/doc/kontoflux/changelog.gz; do
    [ -f "$W/$f" ] || fehler "$f fehlt im Paket"
done
# Nothing outside /usr: removing the package leaves nothing behind.
[ "$(ls "$W")" = "usr" ] || fehler "Paket legt Dateien außerhalb von /usr ab: $(ls "$W")"
grep -qx 'Categories=Office;Finance;' "$W/usr/share/applications/$ID.desktop" || fehler "Kategorien im Menüeintrag"
grep -qx 'Name=Tarvo SEPA-Kontoflux' "$W/usr/share/applications/$ID.desktop" || fehler "Name im Menüeintrag"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$W/usr/share/applications/$ID.desktop"
fi
appstreamcli validate --no-net --pedantic "$W/usr/share/metainfo/$ID.metainfo.xml" >"$TMP/appstream.log" 2>&1 || {
    cat "$TMP/appstream.log" >&2
    fehler "AppStream-Daten ungültig"
}
vorher="$(cd "$W" && find . | sort)"
vorlage="$(sha256sum <"$W/usr/share/kontoflux/DB/Daten.mdb")"

echo "== Erster Start eines Benutzers"
H="$TMP/heim"
mkdir -p "$H"
benutzer() {
    env -i PATH=/usr/bin:/bin HOME="$H" XDG_DATA_HOME="$H/daten" XDG_CONFIG_HOME="$H/config" \
        XDG_CACHE_HOME="$H/cache" LC_ALL=C.UTF-8 "$@"
}
ausgabe="$(benutzer "$W/usr/bin/kontoflux-cli" bank 37040044)" || fehler "kontoflux-cli bank ist gescheitert"
echo "$ausgabe"
[ "$ausgabe" = "Commerzbank;COBADEFFXXX" ] || fehler "unerwartete Bankauskunft: $ausgabe"
KOPIE="$H/daten/Kontoflux/DB/Daten.mdb"
[ -f "$KOPIE" ] || fehler "keine Programmdatenbank je Benutzer in $KOPIE"
[ "$(sha256sum <"$KOPIE")" = "$vorlage" ] || fehler "die Kopie gleicht der Vorlage nicht"
[ -z "$(find "$H/daten/Kontoflux/DB" -name '.*' -type f)" ] || fehler "Reste der Kopie liegen herum"

echo "== Der Benutzer arbeitet mit seiner Kopie, nie mit der Vorlage"
: >"$KOPIE"
if benutzer "$W/usr/bin/kontoflux-cli" bank 37040044 >/dev/null 2>&1; then
    fehler "eine unbrauchbare Kopie wurde durch die Vorlage ersetzt oder übergangen"
fi
[ ! -s "$KOPIE" ] || fehler "die Kopie des Benutzers wurde überschrieben"
[ "$(sha256sum <"$W/usr/share/kontoflux/DB/Daten.mdb")" = "$vorlage" ] || fehler "die Vorlage wurde verändert"
[ "$(cd "$W" && find . | sort)" = "$vorher" ] || fehler "das Programm hat in seinen Ordner geschrieben"

echo "== lintian"
if ! command -v lintian >/dev/null; then
    fehler "lintian fehlt: bitte scripts/setup.sh ausführen, es installiert lintian"
fi
lintian --fail-on error --display-level '>=warning' "$DEB" || fehler "lintian meldet Fehler"
echo "Paket in Ordnung."
