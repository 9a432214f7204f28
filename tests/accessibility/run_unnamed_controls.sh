#!/usr/bin/env bash
# Runs unnamed_controls.py with a private session bus and its own accessibility bus, under a
# virtual X server, in a scratch home: nothing of the user's session or library is touched.
# Usage: run_unnamed_controls.sh [checker options] -- program [arguments...]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${QALMOR_A11Y_INNER:-}" ]; then
  SCRATCH="$(mktemp -d /tmp/qalmor-a11y.XXXXXX)"
  trap 'rm -rf "$SCRATCH"' EXIT
  mkdir -p "$SCRATCH/home" "$SCRATCH/runtime"
  chmod 700 "$SCRATCH/runtime"
  export HOME="$SCRATCH/home" XDG_RUNTIME_DIR="$SCRATCH/runtime" XDG_CONFIG_HOME="$SCRATCH/home/.config"
  export XDG_DATA_HOME="$SCRATCH/home/.local/share" XDG_CACHE_HOME="$SCRATCH/home/.cache"
  export QALMOR_DOCUMENTS_DIR="$SCRATCH/documents"
  export QALMOR_A11Y_INNER=1
  unset QT_QPA_PLATFORM QT_ACCESSIBILITY_BUS DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
  export QT_QPA_PLATFORM=xcb
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$@"
fi
# Inside the private bus: the accessibility bus and its registry, then the checker.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
LAUNCHER=$!
trap 'kill $LAUNCHER 2>/dev/null || true' EXIT
sleep 1
/usr/bin/python3 "$HERE/unnamed_controls.py" "$@"
