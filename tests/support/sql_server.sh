#!/bin/sh
# A database server of a test's own, kept by this script for as long as its
# standard input stays open:
#
#   sql_server.sh postgresql|mariadb
#
# Makes a folder of its own (under $TMPDIR; /tmp when that is unset or
# long), sets up a new server in it and starts it listening only on a socket
# in that folder (no TCP). When the server takes connections it prints
# "ready FOLDER" on standard output. When standard input ends (the test
# closed it, or the test process ended in any way, a kill included) it stops
# the server and removes the folder. Run as root, the server runs as the
# system's own user of that server (postgres for PostgreSQL, which refuses
# root; root for MariaDB). On failure it shows the server's log on standard
# error and ends with 1.
set -u
kind=${1:-}
case "$kind" in
  postgresql | mariadb) ;;
  *) echo "usage: sql_server.sh postgresql|mariadb" >&2; exit 2 ;;
esac

# A socket's path has room for about 100 bytes: a long TMPDIR gives way to /tmp.
base=${TMPDIR:-/tmp}
[ ${#base} -le 60 ] || base=/tmp
dir=$(mktemp -d "$base/telvane-$kind.XXXXXX") || exit 1
pid=
stop() {
  if [ -n "$pid" ]; then
    # PostgreSQL's fast shutdown is SIGINT, MariaDB's normal one SIGTERM.
    if [ "$kind" = postgresql ]; then kill -INT "$pid" 2>/dev/null; else kill -TERM "$pid" 2>/dev/null; fi
    wait "$pid" 2>/dev/null
    pid=
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' HUP INT TERM
fail() {
  echo "sql_server.sh: $1" >&2
  for log in "$dir"/*.log; do [ -f "$log" ] && sed 's/^/  /' "$log" >&2; done
  exit 1
}

# The server's user may not enter the caller's folder.
cd "$dir" || fail "cannot enter $dir"

# As root, commands run as the server's user.
as_server=
if [ "$(id -u)" -eq 0 ] && [ "$kind" = postgresql ]; then
  id postgres >/dev/null 2>&1 || fail "the user postgres is missing: apt-get install postgresql"
  chown postgres: "$dir"
  as_server="setpriv --reuid=postgres --regid=postgres --clear-groups"
fi

# Waits (at most a minute, for a slow or busy machine) until the command
# succeeds, or fails when the server has ended.
await() {
  tries=0
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || fail "the $kind server ended before it took connections"
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "the $kind server took no connections within a minute"
    sleep 0.1
  done
}

if [ "$kind" = postgresql ]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$bin/initdb" ] || fail "PostgreSQL's server is missing: apt-get install postgresql"
  $as_server "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$dir/initdb.log" 2>&1 || fail "initdb failed"
  # Not durable (a test's data): no waits for the disk.
  $as_server "$bin/postgres" -D "$dir/data" -k "$dir" -c listen_addresses= \
    -c unix_socket_permissions=0700 -c fsync=off -c full_page_writes=off -c synchronous_commit=off \
    </dev/null >"$dir/server.log" 2>&1 &
  pid=$!
  await $as_server "$bin/pg_isready" -q -h "$dir" -d postgres -U postgres
else
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] ||
    fail "MariaDB's server is missing: apt-get install mariadb-server"
  PATH=$PATH:/usr/sbin
  user=
  [ "$(id -u)" -eq 0 ] && user=--user=root
  # Not durable (a test's data): no waits for the disk.
  fast="--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-flush-method=nosync"
  # A temporary folder of this server's own: every MariaDB server removes
  # all the temporary tables it finds in its temporary folder when it
  # starts, those of the servers running beside it included (the setup's
  # own, mariadb-install-db, then fails on a table gone).
  mkdir "$dir/tmp" || fail "cannot make $dir/tmp"
  mariadb-install-db --no-defaults $user --datadir="$dir/data" --auth-root-authentication-method=normal \
    --skip-test-db --skip-name-resolve --tmpdir="$dir/tmp" $fast >"$dir/install.log" 2>&1 || fail "mariadb-install-db failed"
  mariadbd --no-defaults $user --datadir="$dir/data" --socket="$dir/mysqld.sock" --skip-networking \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" --character-set-server=utf8mb4 --tmpdir="$dir/tmp" $fast \
    </dev/null >/dev/null 2>&1 &
  pid=$!
  await mariadb --no-defaults --socket="$dir/mysqld.sock" -u root -e "SELECT 1"
fi

echo "ready $dir"
# Until the test closes standard input, or ends.
while read -r _; do :; done
