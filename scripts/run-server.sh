#!/usr/bin/env bash
# Installs what is needed, builds the release binaries, prepares the bundled
# sample region and serves it on the default address. Extra arguments are
# passed to the server (for example --bind 127.0.0.1:50052).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
bash scripts/build-sample.sh

sample_dir=build/sample
charger_args=()
if [ -f "$sample_dir/liechtenstein.chargers.json" ]; then
  charger_args=(--charger-json "$sample_dir/liechtenstein.chargers.json")
fi
exec build/bin/orvex-router-server --graph "$sample_dir/liechtenstein.graph" \
  --overlay "$sample_dir/liechtenstein.overlay" "${charger_args[@]}" "$@"
