#!/bin/bash
# Starts and stops the services the tests need, all on 127.0.0.1:
#  - a PostgreSQL cluster in a temp folder with the database kontoflux_test and
#    a role with a password, reachable through the unixODBC driver manager and
#    psqlODBC with private odbcinst.ini/odbc.ini (DSNs KontofluxTest, which
#    stores user and password, and KontofluxTestOhneLogin, which does not);
#  - a MariaDB server in the same folder with the database kontoflux_test and a
#    user with a password, reachable through the MariaDB ODBC driver by a
#    connection string (no DSN: the PostgreSQL DSN listings stay as they are).
#    It is left out, with a note, where Debian's mariadb-server or
#    odbc-mariadb is not installed.
#
#   eval "$(scripts/testdienste.sh start)"   prints export lines for the caller
#   scripts/testdienste.sh stop [ordner]     stops the services, removes the folder
#                                             (default: $KONTOFLUX_PG_TMP)
#
# Everything but the export lines goes to stderr.
set -euo pipefail

MARKE=".kontoflux-testdienste"

meldung() { echo "testdienste: $*" >&2; }

# Runs a command as the owner of the cluster: postgres when we are root
# (initdb refuses to run as root), otherwise the current user.
als_besitzer() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

pg_bin() {
    local d
    for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return 0
        fi
    done
    meldung "kein PostgreSQL-Server gefunden (Paket postgresql)"
    return 1
}

psqlodbc_treiber() {
    local so
    so="$(dpkg -L odbc-postgresql 2>/dev/null | grep -E '/psqlodbcw\.so$' | head -n1 || true)"
    if [ -z "$so" ] || [ ! -f "$so" ]; then
        meldung "psqlodbcw.so nicht gefunden (Paket odbc-postgresql)"
        return 1
    fi
    echo "$so"
}

# A port on 127.0.0.1 that nobody listens on right now.
freier_port() {
    local p i
    for i in $(seq 1 200); do
        p=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

zufallswort() {
    head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'
}

pg_starten() {
    local ordner="$1" bin port versuch
    bin="$(pg_bin)"
    local daten="$ordner/pg"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$ordner"
    fi
    als_besitzer "$bin/initdb" -D "$daten" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$ordner/initdb.log" 2>&1 || {
        cat "$ordner/initdb.log" >&2
        return 1
    }
    # A throw-away cluster: durability does not matter, speed does.
    cat >>"$daten/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$ordner'
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    for versuch in 1 2 3 4 5; do
        port="$(freier_port)"
        sed -i '/^port = /d' "$daten/postgresql.conf"
        echo "port = $port" >>"$daten/postgresql.conf"
        if als_besitzer "$bin/pg_ctl" -D "$daten" -l "$ordner/server.log" -w -t 60 start >/dev/null 2>&1; then
            PG_PORT="$port"
            return 0
        fi
        meldung "Start auf Port $port fehlgeschlagen (Versuch $versuch)"
    done
    cat "$ordner/server.log" >&2 || true
    return 1
}

mariadb_treiber() {
    dpkg -L odbc-mariadb 2>/dev/null | grep -E '/libmaodbc\.so$' | head -n1 || true
}

# Starts mariadbd on a free port of 127.0.0.1 with its data and socket in
# $ordner/maria; sets MARIA_PORT and MARIA_SOCKET.
maria_starten() {
    local ordner="$1" port versuch i pid
    local daten="$ordner/maria"
    mkdir -p "$daten"
    local benutzer=()
    if [ "$(id -u)" -eq 0 ]; then
        chown mysql: "$daten"
        benutzer=(--user=mysql)
    fi
    mariadb-install-db --no-defaults "${benutzer[@]}" --datadir="$daten/data" --auth-root-authentication-method=normal \
        --skip-test-db >"$ordner/maria-install.log" 2>&1 || {
        cat "$ordner/maria-install.log" >&2
        return 1
    }
    MARIA_SOCKET="$daten/mysqld.sock"
    for versuch in 1 2 3 4 5; do
        port="$(freier_port)"
        # A throw-away server: durability does not matter, speed does.
        mariadbd --no-defaults "${benutzer[@]}" --datadir="$daten/data" --socket="$MARIA_SOCKET" \
            --pid-file="$daten/mysqld.pid" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
            --skip-log-bin --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-buffer-pool-size=64M \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
            --log-error="$daten/server.log" >/dev/null 2>&1 </dev/null &
        pid=$!
        for i in $(seq 1 120); do
            if mariadb-admin --no-defaults -S "$MARIA_SOCKET" -u root ping >/dev/null 2>&1; then
                MARIA_PORT="$port"
                return 0
            fi
            # The server ended (the port was taken, say): try the next one.
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        meldung "MariaDB-Start auf Port $port fehlgeschlagen (Versuch $versuch)"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    cat "$daten/server.log" >&2 || true
    return 1
}

start() {
    local basis="${TMPDIR:-/tmp}"
    local ordner
    ordner="$(mktemp -d "$basis/kontoflux-dienste.XXXXXX")"
    # The server user must reach the folder; a private TMPDIR may not allow that.
    if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$ordner")"; then
        rmdir "$ordner"
        ordner="$(mktemp -d /tmp/kontoflux-dienste.XXXXXX)"
    fi
    touch "$ordner/$MARKE"
    chmod 755 "$ordner"
    trap 'meldung "Start fehlgeschlagen"; stop "$ordner" || true' ERR

    local so
    so="$(psqlodbc_treiber)"
    PG_PORT=""
    pg_starten "$ordner"

    local rolle="kontoflux" passwort db="kontoflux_test"
    passwort="kf$(zufallswort)"
    als_besitzer psql -X -q -v ON_ERROR_STOP=1 -h "$ordner" -p "$PG_PORT" -U postgres -d postgres \
        -c "CREATE ROLE $rolle LOGIN PASSWORD '$passwort'" \
        -c "CREATE DATABASE $db OWNER $rolle ENCODING 'UTF8'" >&2

    # Private driver manager files: the driver and a system DSN without login
    # in ODBCSYSINI, the user DSN with stored login in ODBCINI.
    local odbc="$ordner/odbc"
    mkdir -p "$odbc"
    cat >"$odbc/odbcinst.ini" <<EOF
[ODBC]
Trace = No

[PostgreSQL Unicode]
Description = PostgreSQL ODBC driver (Unicode)
Driver = $so
EOF
    cat >"$odbc/odbc.ini" <<EOF
[KontofluxTestOhneLogin]
Description = Kontoflux Testdatenbank ohne gespeicherte Anmeldung
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $PG_PORT
Database = $db
SSLmode = disable
EOF
    cat >"$odbc/benutzer-odbc.ini" <<EOF
[KontofluxTest]
Description = Kontoflux Testdatenbank
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $PG_PORT
Database = $db
Username = $rolle
Password = $passwort
SSLmode = disable
EOF
    chmod 600 "$odbc/benutzer-odbc.ini"

    # MariaDB beside PostgreSQL, when its server and driver are installed.
    local maria_so maria_passwort="" maria_connect=""
    maria_so="$(mariadb_treiber)"
    MARIA_PORT=""
    if [ -n "$maria_so" ] && command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null; then
        maria_starten "$ordner"
        maria_passwort="kf$(zufallswort)"
        mariadb --no-defaults -S "$MARIA_SOCKET" -u root -e "CREATE DATABASE $db CHARACTER SET utf8mb4;
            CREATE USER '$rolle'@'127.0.0.1' IDENTIFIED BY '$maria_passwort';
            GRANT ALL ON $db.* TO '$rolle'@'127.0.0.1';
            GRANT PROCESS, SUPER ON *.* TO '$rolle'@'127.0.0.1';" >&2
        cat >>"$odbc/odbcinst.ini" <<EOF

[MariaDB Unicode]
Description = MariaDB ODBC driver (Unicode)
Driver = $maria_so
EOF
        maria_connect="DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=$MARIA_PORT;DATABASE=$db;UID=$rolle;PWD=$maria_passwort"
        meldung "MariaDB läuft auf 127.0.0.1:$MARIA_PORT"
    else
        meldung "MariaDB nicht installiert (Pakete mariadb-server, odbc-mariadb): nur PostgreSQL"
    fi
    trap - ERR

    local connect="DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=$PG_PORT;DATABASE=$db;UID=$rolle;PWD=$passwort;SSLmode=disable"
    local name wert
    for name in ODBCSYSINI ODBCINI KONTOFLUX_PG_TMP KONTOFLUX_PG_PORT KONTOFLUX_PG_DSN KONTOFLUX_PG_DSN_OHNE_LOGIN \
        KONTOFLUX_PG_CONNECT KONTOFLUX_PG_USER KONTOFLUX_PG_PASSWORD KONTOFLUX_PG_DB PGHOST PGPORT PGUSER PGDATABASE \
        KONTOFLUX_MARIA_CONNECT KONTOFLUX_MARIA_PORT KONTOFLUX_MARIA_SOCKET; do
        case "$name" in
        ODBCSYSINI) wert="$odbc" ;;
        ODBCINI) wert="$odbc/benutzer-odbc.ini" ;;
        KONTOFLUX_PG_TMP) wert="$ordner" ;;
        KONTOFLUX_PG_PORT | PGPORT) wert="$PG_PORT" ;;
        KONTOFLUX_PG_DSN) wert="KontofluxTest" ;;
        KONTOFLUX_PG_DSN_OHNE_LOGIN) wert="KontofluxTestOhneLogin" ;;
        KONTOFLUX_PG_CONNECT) wert="$connect" ;;
        KONTOFLUX_PG_USER | PGUSER) wert="$rolle" ;;
        KONTOFLUX_PG_PASSWORD) wert="$passwort" ;;
        KONTOFLUX_PG_DB | PGDATABASE) wert="$db" ;;
        PGHOST) wert="$ordner" ;;
        KONTOFLUX_MARIA_CONNECT) wert="$maria_connect" ;;
        KONTOFLUX_MARIA_PORT) wert="$MARIA_PORT" ;;
        KONTOFLUX_MARIA_SOCKET) wert="${MARIA_PORT:+$MARIA_SOCKET}" ;;
        esac
        printf 'export %s=%q\n' "$name" "$wert"
    done
    meldung "PostgreSQL läuft auf 127.0.0.1:$PG_PORT (Ordner $ordner)"
}

stop() {
    local ordner="${1:-${KONTOFLUX_PG_TMP:-}}"
    if [ -z "$ordner" ]; then
        meldung "kein Ordner angegeben und KONTOFLUX_PG_TMP nicht gesetzt"
        return 0
    fi
    if [ ! -f "$ordner/$MARKE" ]; then
        meldung "$ordner ist kein Ordner der Testdienste; nichts gelöscht"
        return 1
    fi
    if [ -f "$ordner/pg/postmaster.pid" ]; then
        local bin
        bin="$(pg_bin)"
        als_besitzer "$bin/pg_ctl" -D "$ordner/pg" -m fast -w -t 30 stop >/dev/null 2>&1 ||
            als_besitzer "$bin/pg_ctl" -D "$ordner/pg" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    if [ -f "$ordner/maria/mysqld.pid" ]; then
        local pid i
        pid="$(cat "$ordner/maria/mysqld.pid")"
        # Only the server of this folder: its pid file names it.
        kill "$pid" 2>/dev/null || true
        for i in $(seq 1 60); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf -- "$ordner"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*)
    echo "Aufruf: $0 start|stop [ordner]" >&2
    exit 2
    ;;
esac
