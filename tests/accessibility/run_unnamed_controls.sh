#!/usr/bin/env bash
# Runs unnamed_controls.py with a private session bus and its own accessibility bus, under a
# virtual X server, in a scratch home: nothing of the user's session or library is touched.
# Usage: run_unnamed_controls.sh [checker options] -- program [arguments...]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A virtual X server on a display that the server picks itself (-displayfd), so that a display
# left behind by a killed server (its lock file and socket still in /tmp) is never taken, and two
# runs at once never pick the same number. A server that does not come up, or does not answer, is
# tried again; after three tries its log is printed and the run fails.
XVFB_PID=""
stop_virtual_display() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}
start_virtual_display() {
  export XAUTHORITY="$SCRATCH/Xauthority"
  : >"$XAUTHORITY"
  local cookie try display
  cookie="$(mcookie)"
  for try in 1 2 3; do
    rm -f "$SCRATCH/display"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -auth "$XAUTHORITY" \
      3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # The server writes its display number and a newline once it takes connections.
    for _ in $(seq 1 100); do
      if grep -q '^[0-9][0-9]*$' "$SCRATCH/display" 2>/dev/null || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    display="$(grep -m1 '^[0-9][0-9]*$' "$SCRATCH/display" 2>/dev/null || true)"
    if [ -n "$display" ] && xauth add ":$display" . "$cookie" 2>>"$SCRATCH/xvfb.log" \
        && DISPLAY=":$display" xdpyinfo >/dev/null 2>>"$SCRATCH/xvfb.log"; then
      export DISPLAY=":$display"
      return 0
    fi
    echo "run_unnamed_controls: the virtual X server did not come up (try $try)" >&2
    stop_virtual_display
  done
  echo "run_unnamed_controls: no virtual X server; its last log:" >&2
  cat "$SCRATCH/xvfb.log" >&2
  exit 1
}

if [ -z "${QALMOR_A11Y_INNER:-}" ]; then
  SCRATCH="$(mktemp -d /tmp/qalmor-a11y.XXXXXX)"
  trap 'stop_virtual_display; rm -rf "$SCRATCH"' EXIT
  mkdir -p "$SCRATCH/home" "$SCRATCH/runtime"
  chmod 700 "$SCRATCH/runtime"
  export HOME="$SCRATCH/home" XDG_RUNTIME_DIR="$SCRATCH/runtime" XDG_CONFIG_HOME="$SCRATCH/home/.config"
  export XDG_DATA_HOME="$SCRATCH/home/.local/share" XDG_CACHE_HOME="$SCRATCH/home/.cache"
  export QALMOR_DOCUMENTS_DIR="$SCRATCH/documents"
  export QALMOR_A11Y_INNER=1
  unset QT_QPA_PLATFORM QT_ACCESSIBILITY_BUS DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
  export QT_QPA_PLATFORM=xcb
  start_virtual_display
  dbus-run-session -- "$0" "$@"
  exit $?
fi
# Inside the private bus: the accessibility bus and its registry, then the checker.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
LAUNCHER=$!
trap 'kill $LAUNCHER 2>/dev/null || true' EXIT
sleep 1
/usr/bin/python3 "$HERE/unnamed_controls.py" "$@"
