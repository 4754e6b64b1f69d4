#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the ranking service's tests and benchmarks:
# its own folder, 127.0.0.1 only, a free port, no password (trust, for 127.0.0.1
# and the socket in the folder only).
#   bash tools/pg_cluster.sh start DIR   makes the cluster in DIR (empty or new) and
#                                        starts it; prints its URL on stdout:
#                                        postgresql://postgres@127.0.0.1:PORT/postgres
#   bash tools/pg_cluster.sh stop DIR    stops it (DIR stays; remove it yourself)
# PostgreSQL refuses to run as root: under root the cluster runs as the postgres
# system user (from Debian's postgresql package), which is given DIR.
set -euo pipefail

usage() { echo "usage: bash tools/pg_cluster.sh start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg_cluster: no PostgreSQL server found under /usr/lib/postgresql: bash tools/deps.sh installs it" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
      id postgres >/dev/null 2>&1 || { echo "pg_cluster: running as root needs the postgres system user" >&2; exit 1; }
      chown postgres: "$dir"
      if ! runuser -u postgres -- test -w "$dir"; then
        echo "pg_cluster: the postgres user cannot reach $dir (a parent folder is closed to it)" >&2
        exit 1
      fi
    fi
    data=$dir/data
    if [ ! -f "$data/PG_VERSION" ]; then
      as_owner "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || {
        echo "pg_cluster: initdb failed:" >&2
        tail -20 "$dir/initdb.log" >&2
        exit 1
      }
      # No TCP but 127.0.0.1, no other socket than the one in DIR.
      as_owner tee "$data/pg_hba.conf" >/dev/null <<EOF
local all all trust
host all all 127.0.0.1/32 trust
EOF
    fi
    # A free port: try a few at random; the server itself says when one is taken.
    for attempt in 1 2 3 4 5 6 7 8; do
      port=$((20000 + RANDOM % 40000))
      rm -f "$dir/postgres.log"
      as_owner tee "$data/postgresql.auto.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 300
EOF
      if as_owner "$bin/pg_ctl" -D "$data" -l "$dir/postgres.log" -w -t 30 start >/dev/null 2>&1; then
        echo "postgresql://postgres@127.0.0.1:$port/postgres"
        exit 0
      fi
      grep -q "could not bind\|already in use" "$dir/postgres.log" 2>/dev/null || break
    done
    echo "pg_cluster: the server did not start (attempt $attempt):" >&2
    tail -20 "$dir/postgres.log" >&2 2>/dev/null || true
    exit 1
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    data=$(cd "$dir" && pwd)/data
    [ -f "$data/postmaster.pid" ] || exit 0
    as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_owner "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1
    ;;
  *) usage ;;
esac
