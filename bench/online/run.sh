#!/usr/bin/env bash
# First page of a large book in the online reader on loopback, against its anchor: curl of the
# whole file, then mutool draw of page 1 at the same width (RGB). Two books: the demo's 25 MB
# book as the server writes it (linearised) and the same book not linearised (qpdf rewrites it).
# The reader runs as in the program, with a spare PDF engine waiting (NO_SPARE=1: without).
# Usage: bench/online/run.sh [ROUNDS]      (default 5)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
ROUNDS="${1:-5}"
WORK="$(mktemp -d /tmp/qalmor-online-bench.XXXXXX)"
trap 'kill "${SERVER_PID:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
for tool in mutool qpdf curl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup-deps.sh, mupdf-tools)" >&2; exit 1; }
done
cmake --build "$BUILD_DIR" -j2 --target qalmor-server qalmor-online-bench qalmor-pdf-engine >/dev/null

"$BUILD_DIR/qalmor-server" demo --books 2 --large-files 1 --database "sqlite:$WORK/catalogue.db" --files "$WORK/files" 2>/dev/null
qpdf "$WORK/files/demo/large-1.pdf" "$WORK/files/demo/plain-1.pdf"   # written without linearisation
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$BUILD_DIR/qalmor-server" serve --listen "127.0.0.1:$PORT" --database "sqlite:$WORK/catalogue.db" --files "$WORK/files" \
  --public-url "http://127.0.0.1:$PORT" 2>/dev/null &
SERVER_PID=$!
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$PORT/files/demo/large-1.pdf" && break; sleep 0.1; done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for book in large-1 plain-1; do
  url="http://127.0.0.1:$PORT/files/demo/$book.pdf"
  echo "== $book.pdf ($(stat -c %s "$WORK/files/demo/$book.pdf") bytes)"
  anchors=()
  for _ in $(seq 1 "$ROUNDS"); do
    start=$(date +%s%N)
    curl -s -o "$WORK/anchor.pdf" "$url"
    mutool draw -q -c rgb -w 1240 -F pnm -o "$WORK/anchor.pnm" "$WORK/anchor.pdf" 1 2>/dev/null
    anchors+=("$(( ($(date +%s%N) - start) / 1000000 ))")
  done
  echo "anchor (curl + mutool draw), ms: ${anchors[*]}; median $(printf '%s\n' "${anchors[@]}" | sort -n | sed -n "$(( (ROUNDS + 1) / 2 ))p")"
  QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/online/qalmor-online-bench" ${NO_SPARE:+--no-spare} "$url" "$ROUNDS"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
