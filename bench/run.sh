#!/bin/bash
# Builds the program and runs every benchmark; prints the figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
BLZ=$(grep -E '^KONTOFLUX_BLZ_DATEI' "$ROOT/build/CMakeCache.txt" | cut -d= -f2-)
echo "== Bankdaten =="
"$ROOT/build/bench/bench_bankdaten" "$BLZ"

# Conversion of an SQLite table, write mode, next to a minimal C loop doing the same work.
N=${KONTOFLUX_BENCH_N:-1000000}
B="$ROOT/build/bench"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
echo "== Konvertierung SQLite, $N Datensätze, Schreibmodus =="
"$B/kunden_erzeugen" "$TMP/kunden.db" "$N" "$BLZ"
cp "$TMP/kunden.db" "$TMP/kunden_c.db"
cp "$TMP/kunden.db" "$TMP/kunden_f.db"
read -r t_kf m_kf < <("$B/messen" "$ROOT/build/app/kontoflux-cli" konvertieren --art datei --quelle "$TMP/kunden.db" \
    --tabelle Kunden --blz-feld BLZ --konto-feld Konto --iban-feld IBAN --bic-feld BIC --bankname-feld Bankname \
    --schreiben --bei-fehler weiter 2>/dev/null)
read -r t_c m_c < <("$B/messen" "$B/minimal_sqlite" "$TMP/kunden_c.db" "$BLZ" 2>/dev/null)
awk -v n="$N" -v tk="$t_kf" -v mk="$m_kf" -v tc="$t_c" -v mc="$m_c" 'BEGIN {
    printf "  kontoflux-cli:   %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tk, tk, mk/1024
    printf "  minimales C:     %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tc, tc, mc/1024
    printf "  Verhältnis:      %.2f der Geschwindigkeit des C-Programms\n", tc/tk
}'
# The same run in the conversion window (offscreen), next to the command line.
read -r t_f m_f < <("$B/messen" "$B/bench_fenster" "$ROOT/build/app" "$TMP/kunden_f.db" "$TMP/fenster.txt" 2>/dev/null)
read -r z_f ms_f rss_vor rss_spitze modell_b rollen_ms < "$TMP/fenster.txt"
awk -v n="$N" -v tk="$t_kf" -v tf="$t_f" -v mf="$m_f" -v vor="$rss_vor" -v sp="$rss_spitze" -v mb="$modell_b" \
    -v z="$z_f" -v r="$rollen_ms" 'BEGIN {
    printf "  Fenster:         %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB, %d Zeilen in der Liste)\n", n/tf, tf, mf/1024, z
    printf "  Fenster/CLI:     %.2f der Laufzeit des Befehlszeilenprogramms (Ziel: höchstens 1,3)\n", tf/tk
    printf "  Speicher:        %.0f Byte je Zeile über dem offenen Fenster (Ziel: höchstens 150), Liste selbst %.0f Byte je Zeile\n", (sp-vor)*1024/z, mb/z
    printf "  Blättern:        50 Sprünge durch die volle Liste in %d ms\n", r
}'
cmp -s <(sqlite3 "$TMP/kunden.db" "SELECT IBAN, BIC, Bankname FROM Kunden ORDER BY Nr") \
       <(sqlite3 "$TMP/kunden_f.db" "SELECT IBAN, BIC, Bankname FROM Kunden ORDER BY Nr") \
    && echo "  Ergebnis: Fenster und Befehlszeile schreiben dieselben Werte" || echo "  Ergebnis: Fenster und Befehlszeile weichen ab!"
# Same IBANs in both tables?
diff <(sqlite3 "$TMP/kunden.db" "SELECT IBAN FROM Kunden WHERE IBAN <> '' ORDER BY Nr") \
     <(sqlite3 "$TMP/kunden_c.db" "SELECT IBAN FROM Kunden WHERE IBAN <> '' ORDER BY Nr") >/dev/null \
    && echo "  Ergebnis: IBANs beider Läufe stimmen überein" || echo "  Ergebnis: IBANs weichen ab!"

# Conversion over ODBC (PostgreSQL through psqlODBC), write mode, next to a minimal C ODBC loop.
NO=${KONTOFLUX_BENCH_N_ODBC:-100000}
echo "== Konvertierung PostgreSQL über ODBC, $NO Datensätze, Schreibmodus =="
dienste="$("$ROOT/scripts/testdienste.sh" start)"
eval "$dienste"
trap '"$ROOT/scripts/testdienste.sh" stop "${KONTOFLUX_PG_TMP:-}"; rm -rf "$TMP"' EXIT
"$B/kunden_erzeugen" "$TMP/odbc.db" "$NO" "$BLZ"
sqlite3 -csv "$TMP/odbc.db" "SELECT Nr, Name, BLZ, Konto FROM Kunden" > "$TMP/kunden.csv"
for t in kunden kunden_c; do
    psql -q -v ON_ERROR_STOP=1 -d kontoflux_test -c "DROP TABLE IF EXISTS $t; CREATE TABLE $t (nr bigint PRIMARY KEY,
        name text, blz varchar(8), konto varchar(10), iban varchar(34), bic varchar(11), bankname varchar(60))" \
        -c "\\copy $t (nr, name, blz, konto) FROM '$TMP/kunden.csv' WITH (FORMAT csv)"
done
read -r t_kf m_kf < <("$B/messen" "$ROOT/build/app/kontoflux-cli" konvertieren --art odbc --quelle "$KONTOFLUX_PG_DSN" \
    --tabelle kunden --blz-feld blz --konto-feld konto --iban-feld iban --bic-feld bic --bankname-feld bankname \
    --schreiben --bei-fehler weiter)
read -r t_c m_c < <("$B/messen" "$B/minimal_odbc" "DSN=$KONTOFLUX_PG_DSN" kunden_c "$BLZ")
awk -v n="$NO" -v tk="$t_kf" -v mk="$m_kf" -v tc="$t_c" -v mc="$m_c" 'BEGIN {
    printf "  kontoflux-cli:   %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tk, tk, mk/1024
    printf "  minimales C:     %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tc, tc, mc/1024
    printf "  Verhältnis:      %.2f der Geschwindigkeit des C-Programms\n", tc/tk
}'
diff <(psql -At -d kontoflux_test -c "SELECT iban FROM kunden WHERE iban <> '' ORDER BY nr") \
     <(psql -At -d kontoflux_test -c "SELECT iban FROM kunden_c WHERE iban <> '' ORDER BY nr") >/dev/null \
    && echo "  Ergebnis: IBANs beider Läufe stimmen überein" || echo "  Ergebnis: IBANs weichen ab!"
