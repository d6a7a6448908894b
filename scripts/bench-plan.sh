#!/usr/bin/env bash
# The trip planning benchmark: builds the release binaries and the sample
# region, starts a server on a loopback port (timing start to listening),
# replays the fixed Liechtenstein trip pairs through PlanRoute and PlanRouteV2
# with plan_load_bench, then reports the server's resident memory and stops
# it. Extra arguments go to the bench (see --help). The port is
# ORVEX_BENCH_PORT (default 50154). Then plans with charging stops over a
# synthetic 650 km corridor in process (charge_plan_bench; skipped with
# ORVEX_BENCH_CHARGING=0).
#
# ORVEX_BENCH_BASELINE_SERVER names another orvex-router-server binary (for
# example one built from an earlier commit): the same replay then runs
# against it first, and the figures of this build are printed as ratios to
# the baseline's, both measured in this run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target orvex-router-server orvex-graph-build \
  orvex-spine-build plan_load_bench charge_plan_bench
bash scripts/build-sample.sh

address="127.0.0.1:${ORVEX_BENCH_PORT:-50154}"
sample_dir=build/sample
server=""
log=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap cleanup EXIT

# replay BINARY OUTPUT: starts the server BINARY, replays the pairs and
# writes the bench's table to OUTPUT (and to standard output).
replay() {
  local binary="$1" output="$2"
  log="$(mktemp)"
  local started listening
  started=$(date +%s%N)
  ORVEX_ROUTER_LOG=warn,orvex_router_server=info "$binary" --bind "$address" \
    --graph "$sample_dir/liechtenstein.graph" --overlay "$sample_dir/liechtenstein.overlay" \
    --charger-json "$sample_dir/liechtenstein.chargers.json" >"$log" 2>/dev/null &
  server=$!
  # Wait for the server's "listening on" line (or its end).
  if ! grep -q -m1 "listening on" < <(timeout 60 tail -n +1 -f --pid="$server" "$log"); then
    echo "bench-plan: the server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  listening=$(date +%s%N)
  echo "server: $binary"
  echo "start to listening: $(( (listening - started) / 1000000 )) ms (including process start)"
  echo "resident memory after start: $(awk '/VmRSS/ {print $2, $3}' "/proc/$server/status")"
  build/bin/plan_load_bench --server "$address" --pairs bench/data/liechtenstein-pairs.tsv "${bench_args[@]}" |
    tee "$output"
  echo "resident memory after the replay: $(awk '/VmRSS/ {print $2, $3}' "/proc/$server/status")"
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  rm -f "$log"
  log=""
  echo
}

bench_args=("$@")
if [ -n "${ORVEX_BENCH_BASELINE_SERVER:-}" ]; then
  tables="$(mktemp -d)"
  replay "$ORVEX_BENCH_BASELINE_SERVER" "$tables/baseline"
  replay build/bin/orvex-router-server "$tables/current"
  echo "This build against the baseline (same pairs, same run):"
  echo "| method | clients | plans/s (× baseline) | p50 (÷ baseline) |"
  echo "|---|---|---|---|"
  # Table rows: | method | clients | plans/s | p50 | ...
  paste -d'|' <(grep '^| Plan' "$tables/baseline") <(grep '^| Plan' "$tables/current") |
    awk -F'|' '{ printf "| %s | %s | %s → %s (%.1f×) | %s → %s ms (%.3f) |\n", $2, $3, $4, $15, $15 / $4, $5, $16, $16 / $5 }' |
    sed 's/  */ /g'
  rm -rf "$tables"
else
  replay build/bin/orvex-router-server /dev/null
fi
if [ "${ORVEX_BENCH_CHARGING:-1}" != 0 ]; then
  build/bin/charge_plan_bench
fi
