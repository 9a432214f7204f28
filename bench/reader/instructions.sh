#!/usr/bin/env bash
# Instructions the PDF engine spends on the first page of each book: the open and the render of
# page 1 at the bench's width, counted by callgrind inside the engine's requests (so the engine's
# own start is left out, as with a spare engine). Unlike times, the counts repeat on a busy
# machine. For comparison, mutool's whole process for the same page.
# Usage: bench/reader/instructions.sh BOOK.pdf...      (needs valgrind and mupdf-tools)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" -j2 --target qalmor-reader-bench qalmor-pdf-engine >/dev/null
WORK="$(mktemp -d /tmp/qalmor-instructions.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$WORK}"
millions() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
printf '| Book | Pages | engine: open | render page 1 | both | mutool draw (whole process) |\n|---|---|---|---|---|---|\n'
for pdf in "$@"; do
  rm -f "$WORK"/*.out*
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --trace-children=yes --collect-atstart=no \
    --toggle-collect='*Engine::answer(*' --dump-after='*Engine::render(*' --callgrind-out-file="$WORK/%p.out" \
    "$BUILD_DIR/bench/reader/qalmor-reader-bench" --first-page-only --skip-tools --runs 1 --pdf "$pdf" >/dev/null 2>&1 || true
  # The first engine that rendered page 1 (the bench opens the book twice, with and without a spare).
  dump="$(ls "$WORK"/*.out.1 2>/dev/null | head -1)"
  [ -n "$dump" ] || { echo "| $(basename "$pdf") | no page 1 rendered | | | | |"; continue; }
  total="$(awk '/^totals:/ { print $2 }' "$dump")"
  render="$(callgrind_annotate --inclusive=yes "$dump" 2>/dev/null | awk '/^ *[0-9,]+ .*Engine::render\(/ && !seen { gsub(",", "", $1); print $1; seen = 1 }')"
  valgrind --tool=callgrind --callgrind-out-file="$WORK/mutool.out" mutool draw -q -c rgb -w 1240 -o /dev/null -F ppm "$pdf" 1 >/dev/null 2>&1 || true
  tool="$(awk '/^totals:/ { print $2 }' "$WORK/mutool.out")"
  pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')"
  echo "| $(basename "$pdf") | ${pages:-?} | $(millions $((total - render)))M | $(millions "$render")M | $(millions "$total")M | $(millions "$tool")M |"
done
