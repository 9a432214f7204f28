#!/usr/bin/env bash
# Peak memory of one catalogue request whose server floods the reply (4 MiB cap), ROUNDS times
# for each framing. Usage: bench/catalogue/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
rounds="${2:-5}"
port=$((20000 + RANDOM % 20000))
uptime
for framing in chunked until-close; do
  flag=""; [ "$framing" = until-close ] && flag="--until-close"
  python3 "$here/flood_server.py" "$port" $flag > /tmp/qalmor-flood-server.log &
  server=$!
  until grep -q ready /tmp/qalmor-flood-server.log 2>/dev/null; do sleep 0.1; done
  for _ in $(seq "$rounds"); do
    echo "$framing $("$build/bench/catalogue/qalmor-flood-bench" "$port" 2>/dev/null)"
  done
  kill "$server"; wait "$server" 2>/dev/null || true
  port=$((port + 1))
done
