#!/usr/bin/env bash
# Installs the two reference renderers (Debian packages poppler-utils, mupdf-tools) if missing,
# builds the benches and runs them once: page rendering (with the given options), then find in the
# book and the thumbnail grid. Usage: bench/reader/run.sh [rendering bench options]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if ! command -v pdftoppm >/dev/null || ! command -v mutool >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 poppler-utils mupdf-tools
fi
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" -j2 --target qalmor-reader-bench qalmor-find-bench
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/reader/qalmor-reader-bench" "$@"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/reader/qalmor-find-bench"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
