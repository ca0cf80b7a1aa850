#!/bin/bash
# Builds the program and runs every benchmark; prints the figures. Programs
# compared with each other run side by side, round after round
# (KONTOFLUX_BENCH_RUNDEN, default 3): on a shared machine the ratio of one
# round is worth more than any single time. KONTOFLUX_BENCH_TEILE picks parts
# (space-separated: bankdaten sqlite hinweise odbc start; default all of them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
BLZ=$(grep -E '^KONTOFLUX_BLZ_DATEI' "$ROOT/build/CMakeCache.txt" | cut -d= -f2-)
B="$ROOT/build/bench"
# Other builds to compare can be given (a program beside build/app/kontoflux-cli, say).
CLI="${KONTOFLUX_BENCH_CLI:-$ROOT/build/app/kontoflux-cli}"
MINIMAL_ODBC="${KONTOFLUX_BENCH_MINIMAL_ODBC:-$B/minimal_odbc}"
RUNDEN=${KONTOFLUX_BENCH_RUNDEN:-3}
TMP=$(mktemp -d)
DIENSTE=""
aufraeumen() {
    if [ -n "$DIENSTE" ]; then "$ROOT/scripts/testdienste.sh" stop "$DIENSTE" || true; fi
    rm -rf "$TMP"
}
trap aufraeumen EXIT
TEILE=" ${KONTOFLUX_BENCH_TEILE:-bankdaten sqlite hinweise odbc start} "
# The runs' journal in the temporary folder, not in the build folder.
export XDG_CONFIG_HOME="$TMP/config"
mkdir -p "$XDG_CONFIG_HOME/Kontoflux"
printf '[Tarvo_SEPA_Kontoflux]\nSettings\\JournalDatei=%s\n' "$TMP/journal.db" > "$XDG_CONFIG_HOME/Kontoflux/einstellungen.ini"
journal_leeren() { rm -f "$TMP/journal.db" "$TMP/journal.db-wal" "$TMP/journal.db-shm"; }
teil() { [[ "$TEILE" == *" $1 "* ]]; }

if teil bankdaten; then
echo "== Bankdaten =="
"$B/bench_bankdaten" "$BLZ"
fi

# Wall time and peak memory of a command; its standard output goes to $TMP/ausgabe.txt.
messen() {
    MESSEN_AUSGABE="$TMP/ausgabe.txt" "$B/messen" "$@" 2>/dev/null
}
zeile() { # name seconds kilobytes records [reference seconds]
    awk -v name="$1" -v t="$2" -v m="$3" -v n="$4" -v r="${5:-}" 'BEGIN {
        printf "  %-26s %9.0f Datensätze/s  (%6.2f s, Spitze %5.1f MB)", name, n/t, t, m/1024
        if (r != "") printf "  Verhältnis %.2f", r/t
        printf "\n"
    }'
}
konvertieren() { # kind source table [--schreiben]
    local art="$1" quelle="$2" tabelle="$3"
    shift 3
    messen "$CLI" konvertieren --art "$art" --quelle "$quelle" --tabelle "$tabelle" --blz-feld blz \
        --konto-feld konto --iban-feld iban --bic-feld bic --bankname-feld bankname --bei-fehler weiter "$@"
}

# Conversion of an SQLite table next to a minimal C loop doing the same work:
# write mode, and test mode (reading only), the result rows written to a file.
N=${KONTOFLUX_BENCH_N:-1000000}
if teil sqlite || teil hinweise; then
"$B/kunden_erzeugen" "$TMP/kunden_vorlage.db" "$N" "$BLZ"
fi
if teil sqlite; then
# The same table as a CSV file (comma, CR LF, quoted names), for the CSV source.
sqlite3 -header -csv "$TMP/kunden_vorlage.db" "SELECT Nr, Name, BLZ, Konto, IBAN, BIC, Bankname FROM Kunden" \
    > "$TMP/kunden_vorlage.csv"
echo "== Konvertierung SQLite, $N Datensätze (Verhältnis: Geschwindigkeit gegenüber dem C-Programm derselben Runde) =="
for runde in $(seq 1 "$RUNDEN"); do
    cp "$TMP/kunden_vorlage.db" "$TMP/kunden.db"
    cp "$TMP/kunden_vorlage.db" "$TMP/kunden_c.db"
    read -r t_c m_c < <(messen "$B/minimal_sqlite" "$TMP/kunden_c.db" "$BLZ")
    groesse_c=$(stat -c %s "$TMP/ausgabe.txt")
    read -r t_s m_s < <(konvertieren datei "$TMP/kunden.db" Kunden --schreiben --ohne-journal)
    groesse_s=$(stat -c %s "$TMP/ausgabe.txt")
    read -r t_t m_t < <(konvertieren datei "$TMP/kunden.db" Kunden)
    # The same write run with its journal (the default), on a fresh copy.
    cp "$TMP/kunden_vorlage.db" "$TMP/kunden_j.db"
    journal_leeren
    read -r t_j m_j < <(konvertieren datei "$TMP/kunden_j.db" Kunden --schreiben)
    # The same write run on the CSV file.
    cp "$TMP/kunden_vorlage.csv" "$TMP/kunden.csv"
    read -r t_v m_v < <(konvertieren datei "$TMP/kunden.csv" kunden --schreiben --ohne-journal)
    echo " Runde $runde:"
    zeile "minimales C" "$t_c" "$m_c" "$N"
    zeile "kontoflux-cli Schreibmodus" "$t_s" "$m_s" "$N" "$t_c"
    zeile "kontoflux-cli Testmodus" "$t_t" "$m_t" "$N" "$t_c"
    zeile "Schreibmodus mit Journal" "$t_j" "$m_j" "$N" "$t_c"
    zeile "CSV-Datei Schreibmodus" "$t_v" "$m_v" "$N" "$t_c"
    awk -v s="$t_s" -v v="$t_v" 'BEGIN { printf "  CSV/SQLite:      %.2f der Laufzeit (Ziel: höchstens 1,0)\n", v/s }'
    awk -v s="$t_s" -v j="$t_j" -v g="$(stat -c %s "$TMP/journal.db")" -v n="$N" 'BEGIN {
        printf "  Journal: %+.1f %% Laufzeit (Ziel: höchstens +15 %%), %.0f Byte je Datensatz (Ziel: etwa 100)\n", (j/s-1)*100, g/n }'
    awk -v c="$groesse_c" -v s="$groesse_s" \
        'BEGIN { printf "  Ausgabe: minimales C %.1f MB, kontoflux-cli %.1f MB\n", c/1e6, s/1e6 }'
    if [ "$runde" = 1 ]; then
        # The same run in the conversion window (offscreen), next to the command line.
        cp "$TMP/kunden_vorlage.db" "$TMP/kunden_f.db"
        read -r t_f m_f < <(messen "$B/bench_fenster" "$ROOT/build/app" "$TMP/kunden_f.db" "$TMP/fenster.txt")
        read -r z_f ms_f rss_vor rss_spitze modell_b rollen_ms < "$TMP/fenster.txt"
        awk -v n="$N" -v tk="$t_s" -v tf="$t_f" -v mf="$m_f" -v vor="$rss_vor" -v sp="$rss_spitze" -v mb="$modell_b" \
            -v z="$z_f" -v r="$rollen_ms" 'BEGIN {
            printf "  Fenster:         %8.0f Datensätze/s  (%.2f s, Spitze %.1f MB, %d Zeilen in der Liste)\n", n/tf, tf, mf/1024, z
            printf "  Fenster/CLI:     %.2f der Laufzeit des Befehlszeilenprogramms (Ziel: höchstens 1,1)\n", tf/tk
            printf "  Speicher:        %.0f Byte je Zeile über dem offenen Fenster (Ziel: höchstens 120), Liste selbst %.0f Byte je Zeile\n", (sp-vor)*1024/z, mb/z
            printf "  Blättern:        50 Sprünge durch die volle Liste in %d ms\n", r
        }'
        cmp -s <(sqlite3 "$TMP/kunden.db" "SELECT IBAN, BIC, Bankname FROM Kunden ORDER BY Nr") \
               <(sqlite3 "$TMP/kunden_f.db" "SELECT IBAN, BIC, Bankname FROM Kunden ORDER BY Nr") \
            && echo "  Ergebnis: Fenster und Befehlszeile schreiben dieselben Werte" \
            || echo "  Ergebnis: Fenster und Befehlszeile weichen ab!"
    fi
done
# Same IBANs in both tables?
diff <(sqlite3 "$TMP/kunden.db" "SELECT IBAN FROM Kunden WHERE IBAN <> '' ORDER BY Nr") \
     <(sqlite3 "$TMP/kunden_c.db" "SELECT IBAN FROM Kunden WHERE IBAN <> '' ORDER BY Nr") >/dev/null \
    && echo "  Ergebnis: IBANs beider Läufe stimmen überein" || echo "  Ergebnis: IBANs weichen ab!"
fi

# The recordset's byte path on its own: reading two fields and saving three
# texts per record, next to the way through QVariant and QString.
"$B/bench_textbytes" "$N" "$RUNDEN"

# What the data-quality hints cost: the same run with and without them, in
# test and write mode, on the same generated table.
if teil hinweise; then
echo "== Hinweise: Lauf mit und ohne, $N Datensätze =="
cp "$TMP/kunden_vorlage.db" "$TMP/kunden_h.db"
"$B/bench_hinweise" "$ROOT/build/app/DB/Daten.mdb" "$TMP/kunden_h.db" "$RUNDEN"
fi

# Conversion over ODBC, write mode, next to a minimal C loop saving row by
# row (one prepared UPDATE per record, one transaction, the select fetched
# in blocks): PostgreSQL through psqlODBC, MariaDB through its ODBC driver.
# The ratio is kontoflux-cli's speed over the loop's in the same round.
NO=${KONTOFLUX_BENCH_N_ODBC:-100000}
if teil odbc; then
dienste="$("$ROOT/scripts/testdienste.sh" start)"
eval "$dienste"
DIENSTE="$KONTOFLUX_PG_TMP"
"$B/kunden_erzeugen" "$TMP/odbc.db" "$NO" "$BLZ"
sqlite3 -csv "$TMP/odbc.db" "SELECT Nr, Name, BLZ, Konto FROM Kunden" > "$TMP/kunden.csv"
TABELLE="nr bigint PRIMARY KEY, name text, blz varchar(8), konto varchar(10), iban varchar(34), bic varchar(11), bankname varchar(60)"
pg_laden() {
    for t in kunden kunden_c; do
        psql -q -v ON_ERROR_STOP=1 -d kontoflux_test -c "DROP TABLE IF EXISTS $t; CREATE TABLE $t ($TABELLE)" \
            -c "\\copy $t (nr, name, blz, konto) FROM '$TMP/kunden.csv' WITH (FORMAT csv)"
    done
}
maria() { mariadb --no-defaults -S "$KONTOFLUX_MARIA_SOCKET" -u root --local-infile=1 kontoflux_test "$@"; }
maria_laden() {
    for t in kunden kunden_c; do
        maria -e "DROP TABLE IF EXISTS $t; CREATE TABLE $t ($TABELLE);
            LOAD DATA LOCAL INFILE '$TMP/kunden.csv' INTO TABLE $t FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'
            (nr, name, blz, @konto) SET konto = NULLIF(@konto, '');"
    done
}
odbc_runden() { # name art quelle connect laden abfrage
    local name="$1" art="$2" quelle="$3" connect="$4" laden="$5" abfrage="$6"
    echo "== Konvertierung $name über ODBC, $NO Datensätze, Schreibmodus =="
    local verhaeltnisse=()
    for runde in $(seq 1 "$RUNDEN"); do
        "$laden"
        read -r t_c m_c < <(messen "$MINIMAL_ODBC" "$connect" kunden_c "$BLZ")
        read -r t_k m_k < <(konvertieren "$art" "$quelle" kunden --schreiben --ohne-journal)
        diff <("$abfrage" kunden) <("$abfrage" kunden_c) >/dev/null \
            && gleich="IBANs beider Läufe stimmen überein" || gleich="IBANs weichen ab!"
        # The same write run with its journal (the default), on the table loaded afresh.
        "$laden"
        journal_leeren
        read -r t_j m_j < <(konvertieren "$art" "$quelle" kunden --schreiben)
        echo " Runde $runde:"
        zeile "minimales C (Zeile für Zeile)" "$t_c" "$m_c" "$NO"
        zeile "kontoflux-cli Schreibmodus" "$t_k" "$m_k" "$NO" "$t_c"
        zeile "Schreibmodus mit Journal" "$t_j" "$m_j" "$NO" "$t_c"
        awk -v s="$t_k" -v j="$t_j" 'BEGIN { printf "  Journal: %+.1f %% Laufzeit (Ziel: höchstens +15 %%)\n", (j/s-1)*100 }'
        echo "  Ergebnis: $gleich"
        verhaeltnisse+=("$(awk -v c="$t_c" -v k="$t_k" 'BEGIN { printf "%.2f", c/k }')")
    done
    echo "  Verhältnis je Runde: ${verhaeltnisse[*]} (Ziel: mindestens 5)"
}
pg_ibans() { psql -At -d kontoflux_test -c "SELECT iban FROM $1 WHERE iban <> '' ORDER BY nr"; }
maria_ibans() { maria -N -e "SELECT iban FROM $1 WHERE iban <> '' ORDER BY nr"; }
odbc_runden PostgreSQL odbc "$KONTOFLUX_PG_DSN" "DSN=$KONTOFLUX_PG_DSN" pg_laden pg_ibans
if [ -n "${KONTOFLUX_MARIA_CONNECT:-}" ]; then
    odbc_runden MariaDB connect "$KONTOFLUX_MARIA_CONNECT" "$KONTOFLUX_MARIA_CONNECT" maria_laden maria_ibans
else
    echo "== MariaDB: nicht installiert, übersprungen =="
fi
fi

# Start-up: from the start of the program to its main window shown (offscreen,
# in a fresh home folder); the program ends as soon as its event loop runs.
if teil start; then
echo "== Start bis zum Hauptfenster =="
mkdir -p "$TMP/home"
for runde in $(seq 1 "$RUNDEN"); do
    read -r t m < <(HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" QT_QPA_PLATFORM=offscreen \
        KONTOFLUX_NACH_START_BEENDEN=1 messen "$ROOT/build/app/kontoflux")
    awk -v t="$t" -v m="$m" -v r="$runde" 'BEGIN { printf "  Runde %d: %.3f s (Spitze %.1f MB)\n", r, t, m/1024 }'
done
fi
