#!/usr/bin/env bash
# Runs unnamed_controls.py with a private session bus and its own accessibility bus, under a
# virtual X server, in a scratch home: nothing of the user's session or library is touched.
# Usage: run_unnamed_controls.sh [checker options] -- program [arguments...]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A virtual X server with a cookie of its own, on the first display number from 100 up whose lock
# file and socket are both absent, so that a display left behind by a killed server (its lock and
# socket still in /tmp) is never taken; when another run takes the number first, the server exits
# and the next number is tried. -noreset: the server must not reset (and drop its state) when its
# last client leaves, as the accessibility launcher connects and leaves while the program starts.
# After ten numbers the server's last log is printed and the run fails.
XVFB_PID=""
stop_virtual_display() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}
start_virtual_display() {
  export XAUTHORITY="$SCRATCH/Xauthority"
  local cookie display tries=0
  cookie="$(mcookie)"
  for display in $(seq 100 199); do
    if [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; then
      continue
    fi
    tries=$((tries + 1))
    [ "$tries" -gt 10 ] && break
    : >"$XAUTHORITY"
    xauth add ":$display" . "$cookie" 2>>"$SCRATCH/xvfb.log" || continue
    Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
      >"$SCRATCH/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      if DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$display"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    echo "run_unnamed_controls: the virtual X server on :$display did not come up" >&2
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
