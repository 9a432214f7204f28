#!/usr/bin/env bash
# Sets up, builds and runs every test headless. Usage: scripts/test.sh [ctest args...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup-deps.sh

BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
# ccache makes a second build of the same sources (another checkout, a clean CI clone) cheap:
# paths inside the checkout are hashed relative to it, so any clone's folder name hits.
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

# Headless, with a private runtime folder and a private session bus.
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
RUNTIME_DIR="$(mktemp -d /tmp/qalmor-test-runtime.XXXXXX)"
chmod 700 "$RUNTIME_DIR"
export XDG_RUNTIME_DIR="$RUNTIME_DIR"
cleanup() {
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
  rm -rf "$RUNTIME_DIR"
}
trap cleanup EXIT
DBUS_INFO="$(dbus-daemon --session --print-address=1 --print-pid=1 --fork)"
export DBUS_SESSION_BUS_ADDRESS="$(echo "$DBUS_INFO" | sed -n 1p)"
DBUS_PID="$(echo "$DBUS_INFO" | sed -n 2p)"

# A private PostgreSQL for the catalogue server suite, which also runs on SQLite.
bash scripts/with-postgres.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"

# The Debian package, the installed tree and their validators.
bash scripts/check-package.sh "$BUILD_DIR"
