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
read -r t_kf m_kf < <("$B/messen" "$ROOT/build/app/kontoflux-cli" konvertieren --art datei --quelle "$TMP/kunden.db" \
    --tabelle Kunden --blz-feld BLZ --konto-feld Konto --iban-feld IBAN --bic-feld BIC --bankname-feld Bankname \
    --schreiben --bei-fehler weiter 2>/dev/null)
read -r t_c m_c < <("$B/messen" "$B/minimal_sqlite" "$TMP/kunden_c.db" "$BLZ" 2>/dev/null)
awk -v n="$N" -v tk="$t_kf" -v mk="$m_kf" -v tc="$t_c" -v mc="$m_c" 'BEGIN {
    printf "  kontoflux-cli:   %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tk, tk, mk/1024
    printf "  minimales C:     %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB)\n", n/tc, tc, mc/1024
    printf "  Verhältnis:      %.2f der Geschwindigkeit des C-Programms\n", tc/tk
}'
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
