#!/usr/bin/env bash
# Builds the bundled sample region (graph, spine overlay, chargers) into
# build/sample/ from data/ unless it is there already. Needs the release
# tools in build/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."

sample_dir=build/sample
graph="$sample_dir/liechtenstein.graph"
overlay="$sample_dir/liechtenstein.overlay"
chargers="$sample_dir/liechtenstein.chargers.json"

if [ -f "$graph" ] && [ -f "$overlay" ]; then
  exit 0
fi
if [ ! -x build/bin/orvex-graph-build ] || [ ! -x build/bin/orvex-spine-build ]; then
  echo "build-sample: the graph and overlay builders (orvex-graph-build, orvex-spine-build) are not" >&2
  echo "build-sample: built yet: run 'cmake --preset release && cmake --build --preset release' first." >&2
  exit 1
fi
mkdir -p "$sample_dir"
build/bin/orvex-graph-build data/liechtenstein-2025-09-19.osm.pbf --output "$graph" \
  --elevation data/elevation --chargers "$chargers"
build/bin/orvex-spine-build "$graph" --output "$overlay"
