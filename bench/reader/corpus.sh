#!/usr/bin/env bash
# Real books for the reader bench: installs a few Debian documentation packages when missing
# (R's manuals, the Arabic and Persian TeX packages' manuals, typeset with pdfTeX, XeTeX and
# LuaTeX) and runs the bench's first-page table on their PDFs of at least 80 pages, beside the
# generated 1,500-page book. Usage: bench/reader/corpus.sh [more bench options]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ! -f /usr/share/R/doc/manual/R-intro.pdf ] || [ ! -d /usr/share/doc/texlive-doc/xelatex/bidi ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 r-doc-pdf texlive-lang-arabic
fi
args=(--pdf "${TMPDIR:-/tmp}/qalmor-bench-outlined-book-1500.pdf")
while IFS= read -r pdf; do
  pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/{print $2}')
  [ "${pages:-0}" -ge 80 ] && args+=(--pdf "$pdf")
done < <(find /usr/share/R/doc/manual /usr/share/doc/texlive-doc -name '*.pdf' ! -name refman.pdf | sort)
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The generated book is written by a first run when it is missing.
[ -f "${TMPDIR:-/tmp}/qalmor-bench-outlined-book-1500.pdf" ] || QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/reader/qalmor-reader-bench" --zoom-only >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/reader/qalmor-reader-bench" --first-page-only "${args[@]}" "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
