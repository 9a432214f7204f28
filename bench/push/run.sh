#!/usr/bin/env bash
# Push figures: latency mosquitto_pub -> notification call (push_bench), and the memory of the
# app with the listener idle for a minute, against the same app with push off.
# Usage: bench/push/run.sh [messages]   (after a build into build/ or $QALMOR_BUILD_DIR)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
WORK="$(mktemp -d /tmp/qalmor-push-bench.XXXXXX)"
chmod 700 "$WORK"
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CACHE_HOME="$WORK/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

DBUS_INFO="$(dbus-daemon --session --print-address=1 --print-pid=1 --fork)"
export DBUS_SESSION_BUS_ADDRESS="$(echo "$DBUS_INFO" | sed -n 1p)"
DBUS_PID="$(echo "$DBUS_INFO" | sed -n 2p)"
BROKER_PID=""
APP_PID=""
cleanup() {
  for pid in "$APP_PID" "$BROKER_PID" "$DBUS_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD_DIR/bench/push/push_bench" "${1:-1000}"
echo "load average after latency: $(cut -d' ' -f1-3 /proc/loadavg)"

# Memory: the app on an empty library, idle for a minute, with and without the listener.
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$PORT" >"$WORK/mosquitto.conf"
MOSQUITTO="$(command -v mosquitto || echo /usr/sbin/mosquitto)"
"$MOSQUITTO" -c "$WORK/mosquitto.conf" 2>"$WORK/mosquitto.log" &
BROKER_PID=$!
sleep 0.5

rss_after_a_minute() {  # label, app args...
  local label="$1"; shift
  mkdir -p "$WORK/docs-$label"
  QT_MESSAGE_PATTERN="%{category}: %{message}" "$BUILD_DIR/qalmor" --documents-dir "$WORK/docs-$label" --api-base-url http://127.0.0.1:9 "$@" \
    >"$WORK/app-$label.log" 2>&1 &
  APP_PID=$!
  sleep 5
  local early; early="$(awk '/VmRSS/ {print $2}' /proc/$APP_PID/status)"
  sleep 55
  local late peak
  late="$(awk '/VmRSS/ {print $2}' /proc/$APP_PID/status)"
  peak="$(awk '/VmHWM/ {print $2}' /proc/$APP_PID/status)"
  echo "$label: RSS at 5 s ${early} kB, at 60 s ${late} kB, peak ${peak} kB"
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}
rss_after_a_minute push-off
rss_after_a_minute push-on --messaging-broker "mqtt://127.0.0.1:$PORT"
grep -h "qalmor.push" "$WORK/app-push-on.log" | head -3 || true
echo "load average after memory: $(cut -d' ' -f1-3 /proc/loadavg)"
