#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster: a temporary folder, a free loopback port,
# trust authentication for local connections only. Exports QALMOR_TEST_POSTGRES_URL for the
# command and removes the cluster afterwards. Usage: scripts/with-postgres.sh COMMAND [ARGS...]
set -euo pipefail

PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
  echo "with-postgres: PostgreSQL server binaries not found; running without it" >&2
  exec "$@"
fi

PG_DIR="$(mktemp -d /tmp/qalmor-pg.XXXXXX)"
# The server refuses to run as root: as root, run it as the postgres user.
RUN=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$PG_DIR"
  RUN=(runuser -u postgres --)
fi
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

stop_cluster() {
  "${RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop_cluster EXIT

"${RUN[@]}" "$PG_BIN/initdb" -D "$PG_DIR/data" -U qalmor -A trust -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1 \
  || { cat "$PG_DIR/initdb.log" >&2; exit 1; }
"${RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $PORT -k $PG_DIR -c fsync=off -c max_connections=200" start >/dev/null \
  || { cat "$PG_DIR/server.log" >&2; exit 1; }
"${RUN[@]}" "$PG_BIN/createdb" -h 127.0.0.1 -p "$PORT" -U qalmor qalmor_test

export QALMOR_TEST_POSTGRES_URL="postgresql://qalmor@127.0.0.1:$PORT/qalmor_test"
echo "with-postgres: $QALMOR_TEST_POSTGRES_URL" >&2
set +e
"$@"
status=$?
set -e
exit $status
