#!/usr/bin/env bash
# Reconnect drill for the server's telemetry feed (not part of the test run).
#
# Serves the sample region with orvex-router-server and feeds it from
# orvex-compute-node-sim driving a route, both on loopback. Then it restarts
# the simulator RESTARTS times at random moments (SIGTERM, or once SIGKILL),
# freezes it once with SIGSTOP so that only the keep-alive pings can notice
# the silent peer, and counts the server's reconnects from its log lines. At
# the end it compares the server's thread count and open file descriptors
# (/proc/PID/task, /proc/PID/fd) with the values after the first connect.
#
#   scripts/drill-telemetry.sh            # 20 restarts
#   RESTARTS=5 DRILL_SEED=7 scripts/drill-telemetry.sh
#
# Needs the release binaries in build/bin/ (BIN_DIR to use others) and the
# sample region (scripts/build-sample.sh). Bounded: every wait has a
# deadline, and the whole drill stops after MAX_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."

bin_dir=${BIN_DIR:-build/bin}
restarts=${RESTARTS:-20}
max_seconds=${MAX_SECONDS:-900}
seed=${DRILL_SEED:-$$}
RANDOM=$seed
server_bin="$bin_dir/orvex-router-server"
simulator_bin="$bin_dir/orvex-compute-node-sim"
for binary in "$server_bin" "$simulator_bin"; do
  if [ ! -x "$binary" ]; then
    echo "drill: $binary is missing: cmake --preset release && cmake --build --preset release" >&2
    exit 1
  fi
done
scripts/build-sample.sh
graph=build/sample/liechtenstein.graph
overlay=build/sample/liechtenstein.overlay

work=$(mktemp -d /tmp/drill-telemetry.XXXXXX)
server_pid=""
simulator_pid=""
cleanup() {
  if [ -n "$simulator_pid" ]; then kill -KILL "$simulator_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill -KILL "$server_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
started=$(date +%s)
check_time() {
  if (($(date +%s) - started > max_seconds)); then
    echo "drill: stopped after $max_seconds s" >&2
    exit 1
  fi
}
# Waits until the server has logged `count` lines containing `text`.
await_count() {
  local text=$1 count=$2 deadline=$(($(date +%s) + ${3:-60}))
  until [ "$(grep -cF -- "$text" "$work/server.log" || true)" -ge "$count" ]; do
    if (($(date +%s) > deadline)); then
      echo "drill: no $count× '$text' in the server log ($work/server.log)" >&2
      exit 1
    fi
    check_time
    sleep 0.2
  done
}
count_of() { grep -cF -- "$1" "$work/server.log" || true; }
threads_of() { find "/proc/$1/task" -mindepth 1 -maxdepth 1 | wc -l; }
fds_of() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 | wc -l; }
random_seconds() { # a random duration in [$1, $2) seconds, in steps of 0.1 s
  local tenths=$(($1 * 10 + RANDOM % (($2 - $1) * 10)))
  printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}
seconds_since() { awk -v now="$(date +%s.%N)" -v then="$1" 'BEGIN { printf "%.1f", now - then }'; }

node_port=$(free_port)
server_port=$(free_port)
url="http://127.0.0.1:$node_port"
# A 200 km straight route to drive along during the whole drill.
cat >"$work/route.geojson" <<'EOF'
{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"energy_wh": 36000},
 "geometry": {"type": "LineString", "coordinates": [[9.52, 47.14], [9.52, 48.94]]}}]}
EOF

start_simulator() {
  "$simulator_bin" --listen "127.0.0.1:$node_port" drive "$work/route.geojson" --speed-kmh 90 \
    >>"$work/simulator.log" 2>&1 &
  simulator_pid=$!
}

start_simulator
ORVEX_ROUTER_LOG=info "$server_bin" --graph "$graph" --overlay "$overlay" --bind "127.0.0.1:$server_port" \
  --compute-node-addr "$url" >"$work/server.log" 2>&1 &
server_pid=$!

gps_connected="GPS stream connected to $url"
vehicle_connected="Vehicle telemetry stream connected to $url"
await_count "$gps_connected" 1
await_count "$vehicle_connected" 1
sleep 2
threads_before=$(threads_of "$server_pid")
fds_before=$(fds_of "$server_pid")
echo "drill: connected; server threads $threads_before, open fds $fds_before (seed $seed)"

kill_at=$((1 + RANDOM % restarts))
freeze_at=$((1 + RANDOM % restarts))
freeze_noticed_s=""
for ((i = 1; i <= restarts; i++)); do
  check_time
  sleep "$(random_seconds 1 8)"
  gps_before=$(count_of "$gps_connected")
  vehicle_before=$(count_of "$vehicle_connected")
  if ((i == freeze_at)); then
    # A frozen node keeps its connections open and answers nothing: only
    # the keep-alive pings can tell.
    ended_before=$(count_of "stream ended, reconnecting")
    frozen_at=$(date +%s.%N)
    kill -STOP "$simulator_pid"
    await_count "stream ended, reconnecting" $((ended_before + 2)) 60
    freeze_noticed_s=$(seconds_since "$frozen_at")
    kill -KILL "$simulator_pid"
    how="SIGSTOP, noticed after $freeze_noticed_s s, then SIGKILL"
  elif ((i == kill_at)); then
    kill -KILL "$simulator_pid"
    how=SIGKILL
  else
    kill -TERM "$simulator_pid"
    how=SIGTERM
  fi
  wait "$simulator_pid" 2>/dev/null || true
  down=$(random_seconds 0 6)
  sleep "$down"
  start_simulator
  await_count "$gps_connected" $((gps_before + 1)) 60
  await_count "$vehicle_connected" $((vehicle_before + 1)) 60
  echo "drill: restart $i/$restarts ($how, down ${down} s): reconnected"
done

sleep 2
threads_after=$(threads_of "$server_pid")
fds_after=$(fds_of "$server_pid")
echo
echo "restarts of the simulator:        $restarts (one SIGKILL, one SIGSTOP then SIGKILL, the rest SIGTERM)"
echo "GPS stream connected lines:       $(count_of "$gps_connected")"
echo "vehicle stream connected lines:   $(count_of "$vehicle_connected")"
echo "stream ended lines:               $(count_of "stream ended, reconnecting")"
echo "connect warnings:                 $(count_of "telemetry connect to")"
echo "RPC failed warnings:              $(count_of "stream RPC failed")"
echo "frozen node noticed after:        ${freeze_noticed_s} s"
echo "server threads after first connect / at the end: $threads_before / $threads_after"
echo "server open fds after first connect / at the end: $fds_before / $fds_after"
if ((threads_after > threads_before || fds_after > fds_before)); then
  echo "drill: the server holds more threads or file descriptors than after the first connect" >&2
  exit 1
fi
echo "drill: passed (logs in $work)"
