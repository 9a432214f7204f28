#!/usr/bin/env bash
# Sets up, builds, starts the catalogue server on a demo catalogue and opens the app on it.
# The catalogue lives in the data folder (.data/ at the repository root, or $QALMOR_DATA_DIR);
# it is created on the first run. When mosquitto is installed, a private MQTT broker for push
# messages runs beside the server on 127.0.0.1 ($QALMOR_PUSH_PORT, default 1883) and the app
# listens to it. The server and the broker stop when the app exits.
# Usage: scripts/run.sh [app args...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup-deps.sh

BUILD_DIR="${QALMOR_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

DATA_DIR="${QALMOR_DATA_DIR:-$ROOT/.data}"
SERVER_ADDRESS="127.0.0.1:8000"
SERVER_URL="http://$SERVER_ADDRESS"
DATABASE="sqlite:$DATA_DIR/catalogue.db"
mkdir -p "$DATA_DIR"

# First run: build the demo catalogue (a minute or two; the marker is written only on success).
if [ ! -f "$DATA_DIR/demo-ready" ]; then
  echo "run: creating the demo catalogue in $DATA_DIR"
  "$BUILD_DIR/qalmor-server" demo --database "$DATABASE" --files "$DATA_DIR/files"
  touch "$DATA_DIR/demo-ready"
fi

"$BUILD_DIR/qalmor-server" serve --listen "$SERVER_ADDRESS" --database "$DATABASE" \
  --files "$DATA_DIR/files" --public-url "$SERVER_URL" &
SERVER_PID=$!
BROKER_PID=""
stop_server() {
  kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true
  if [ -n "$BROKER_PID" ]; then kill "$BROKER_PID" 2>/dev/null || true; wait "$BROKER_PID" 2>/dev/null || true; fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM HUP   # runs the EXIT trap too

# Wait until the server answers (it exits at once when the port is taken).
for _ in $(seq 1 100); do
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "run: the catalogue server did not start (is $SERVER_ADDRESS in use?)" >&2
    exit 1
  fi
  if curl -s -o /dev/null -X POST -d 'limit=1&lastID=0' "$SERVER_URL/api/categories"; then
    break
  fi
  sleep 0.1
done

# Push messages: a private broker on the loopback interface only, no persistence.
PUSH_ARGS=()
MOSQUITTO="$(command -v mosquitto || true)"
[ -n "$MOSQUITTO" ] || [ ! -x /usr/sbin/mosquitto ] || MOSQUITTO=/usr/sbin/mosquitto
if [ -n "$MOSQUITTO" ]; then
  PUSH_PORT="${QALMOR_PUSH_PORT:-1883}"
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$PUSH_PORT" >"$DATA_DIR/mosquitto.conf"
  "$MOSQUITTO" -c "$DATA_DIR/mosquitto.conf" 2>"$DATA_DIR/mosquitto.log" &
  BROKER_PID=$!
  sleep 0.3
  if kill -0 "$BROKER_PID" 2>/dev/null; then
    PUSH_ARGS=(--messaging-broker "mqtt://127.0.0.1:$PUSH_PORT")
    echo "run: push messages on mqtt://127.0.0.1:$PUSH_PORT, topic qalmor/announcements"
  else
    echo "run: the MQTT broker did not start (is 127.0.0.1:$PUSH_PORT in use?); push is off" >&2
    BROKER_PID=""
  fi
fi

"$BUILD_DIR/qalmor" --api-base-url "$SERVER_URL" --connectivity-host localhost "${PUSH_ARGS[@]}" "$@"
