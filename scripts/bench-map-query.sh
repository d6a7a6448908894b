#!/usr/bin/env bash
# The map query load benchmark: builds the release binaries and the sample
# region, starts a server on a loopback port, runs segments_load_bench against
# it and stops the server. Extra arguments go to the bench (see --help).
# The port is ORVEX_BENCH_PORT (default 50153).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target orvex-router-server orvex-graph-build \
  orvex-spine-build segments_load_bench
bash scripts/build-sample.sh

address="127.0.0.1:${ORVEX_BENCH_PORT:-50153}"
sample_dir=build/sample
log="$(mktemp)"
ORVEX_ROUTER_LOG=info build/bin/orvex-router-server --bind "$address" \
  --graph "$sample_dir/liechtenstein.graph" --overlay "$sample_dir/liechtenstein.overlay" \
  --charger-json "$sample_dir/liechtenstein.chargers.json" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$log"' EXIT

# Wait for the server's "listening on" line (or its end).
if ! grep -q -m1 "listening on" < <(timeout 60 tail -n +1 -f --pid="$server" "$log"); then
  echo "bench-map-query: the server did not start:" >&2
  cat "$log" >&2
  exit 1
fi
build/bin/segments_load_bench --server "$address" "$@"
