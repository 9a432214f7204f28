#!/usr/bin/env bash
# Load test of the catalogue server: /api/viewbooks and /api/searchbooks on a 100 000-book
# catalogue, 64 concurrent connections on loopback, with wrk. Each run lasts DURATION (15 s).
# Usage: bench/server/run.sh [sqlite|postgresql|all]      (default: all)
# Prints requests per second, median and 99th-percentile latency per load, and the server's CPU
# time per request (from /proc, so it holds up better than latency on a busy machine); "(1 conn)"
# lines show the time one request takes when nothing queues.
# Environment: BOOKS (100000), DURATION (15s), CONNECTIONS (64), THREADS (server threads, default 2).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HERE="$ROOT/bench/server"
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
SERVER="$BUILD_DIR/qalmor-server"
BOOKS="${BOOKS:-100000}"
DURATION="${DURATION:-15s}"
CONNECTIONS="${CONNECTIONS:-64}"
THREADS="${THREADS:-2}"
WORK="${BENCH_DIR:-/tmp/qalmor-bench}"
WHICH="${1:-all}"

command -v wrk >/dev/null || { echo "bench: wrk is missing (scripts/setup-deps.sh installs it)" >&2; exit 1; }
cmake --build "$BUILD_DIR" -j2 --target qalmor-server >/dev/null
mkdir -p "$WORK"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# One backend: build the catalogue if needed, serve it, run the three loads, stop the server.
bench_backend() {
  local name="$1" database="$2" count_cmd="$3"
  local files="$WORK/files"
  if [ ! -f "$WORK/$name-ready-$BOOKS" ]; then
    echo "== $name: building a catalogue of $BOOKS books"
    "$SERVER" demo --small --books "$BOOKS" --large-files 0 --distinct-pdfs 20 --database "$database" --files "$files" 2>&1 | tail -1
    touch "$WORK/$name-ready-$BOOKS"
  fi
  local subcategories
  subcategories="$(eval "$count_cmd")"
  local port
  port="$(free_port)"
  "$SERVER" serve --listen "127.0.0.1:$port" --database "$database" --files "$files" \
    --public-url "http://127.0.0.1:$port" --threads "$THREADS" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 100); do
    curl -s -o /dev/null -d 'limit=1&lastID=0' "http://127.0.0.1:$port/api/categories" && break
    sleep 0.1
  done
  # 64 connections for throughput and tail latency; one connection for the service time alone.
  for load in viewbooks searchbooks searchbooks-rare viewbooks@1 searchbooks@1; do
    local base="${load%@1}" connections="$CONNECTIONS" threads=2
    [ "$base" != "$load" ] && connections=1 && threads=1
    local script="$HERE/${base%-rare}.lua" words=common
    [ "$base" = searchbooks-rare ] && words=rare
    local out cpu_before cpu_after
    cpu_before="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    out="$(SUBCATEGORIES="$subcategories" SEARCH_WORDS="$words" wrk -t"$threads" -c"$connections" -d"$DURATION" --latency \
      -s "$script" "http://127.0.0.1:$port" 2>&1)"
    cpu_after="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    local rps p50 p99 errors requests cpu
    requests="$(echo "$out" | awk '/requests in/ {print $1}')"
    cpu="$(awk -v t="$((cpu_after - cpu_before))" -v n="$requests" -v hz="$(getconf CLK_TCK)" \
      'BEGIN { if (n > 0) printf "%.3f ms", t * 1000 / hz / n; else print "-" }')"
    rps="$(echo "$out" | awk '/Requests\/sec/ {print $2}')"
    p50="$(echo "$out" | awk '$1 == "50%" {print $2}')"
    p99="$(echo "$out" | awk '$1 == "99%" {print $2}')"
    errors="$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)"
    [ "$base" != "$load" ] && load="$base (1 conn)"
    printf '%-11s %-24s %10s req/s   p50 %8s   p99 %8s   cpu/req %9s   %s\n' "$name" "$load" "$rps" "$p50" "$p99" "$cpu" "$errors"
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

if [ "$WHICH" = sqlite ] || [ "$WHICH" = all ]; then
  DB="$WORK/catalogue.db"
  bench_backend sqlite "sqlite:$DB" "sqlite3 '$DB' 'SELECT COUNT(*) FROM subcategories'"
fi
if [ "$WHICH" = postgresql ] || [ "$WHICH" = all ]; then
  # A private cluster lives only as long as this call, so its catalogue is built each time.
  rm -f "$WORK"/postgresql-ready-*
  bash "$ROOT/scripts/with-postgres.sh" bash -c "
    $(declare -f free_port bench_backend)
    SERVER='$SERVER' BOOKS='$BOOKS' DURATION='$DURATION' CONNECTIONS='$CONNECTIONS' THREADS='$THREADS' WORK='$WORK' HERE='$HERE'
    bench_backend postgresql \"\$QALMOR_TEST_POSTGRES_URL\" 'psql -At \"\$QALMOR_TEST_POSTGRES_URL\" -c \"SELECT COUNT(*) FROM subcategories\"'
  "
fi
