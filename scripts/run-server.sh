#!/usr/bin/env bash
# Installs what is needed, builds the release binaries, prepares the bundled
# sample region and serves it on the default address. Extra arguments are
# passed to the server (for example --bind 127.0.0.1:50052).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

sample_dir=build/sample
graph="$sample_dir/liechtenstein.graph"
overlay="$sample_dir/liechtenstein.overlay"
chargers="$sample_dir/liechtenstein.chargers.json"

if [ ! -f "$graph" ] || [ ! -f "$overlay" ]; then
  if [ ! -x build/bin/orvex-graph-build ] || [ ! -x build/bin/orvex-spine-build ]; then
    echo "run-server: the bundled sample region is not built yet: this build has no graph and" >&2
    echo "run-server: overlay builders (orvex-graph-build, orvex-spine-build) to make it from data/." >&2
    exit 1
  fi
  mkdir -p "$sample_dir"
  build/bin/orvex-graph-build data/liechtenstein-2025-09-19.osm.pbf --output "$graph" \
    --elevation data/elevation --chargers "$chargers"
  build/bin/orvex-spine-build "$graph" --output "$overlay"
fi

charger_args=()
if [ -f "$chargers" ]; then
  charger_args=(--charger-json "$chargers")
fi
exec build/bin/orvex-router-server --graph "$graph" --overlay "$overlay" "${charger_args[@]}" "$@"
