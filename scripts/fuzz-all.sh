#!/usr/bin/env bash
# Runs every fuzz target of the clang-fuzz preset (libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer), one after the other, for
# the given number of seconds each, and prints one line per target: the
# inputs executed, the corpus size and whether it found anything.
#
#   scripts/fuzz-all.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; without targets every *_fuzz target of
# the build runs. Corpora grow in build/fuzz/corpus/<target> (kept between
# runs), logs go to build/fuzz/logs/<target>.log, and a crashing input is
# saved as build/fuzz/findings/<target>/crash-*. The exit status is 1 when
# any target found something. On a shared machine run it under
# `nice -n 19`; the targets run one at a time on one core each.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build=build/fuzz

cmake --preset clang-fuzz >/dev/null
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([a-z_]*_fuzz\): .*/\1/p' | sort -u)
fi
cmake --build "$build" -j2 --target "${targets[@]}" graph_fuzz_seeds spine_overlay_fuzz_seeds >/dev/null

# Starting inputs: generated files where a generator exists, small texts
# for the text readers.
seed_dir="$build/seeds"
mkdir -p "$seed_dir"/{graph_file_fuzz,spine_overlay_fuzz,charger_overlay_fuzz,vehicle_config_fuzz,wire_decode_fuzz}
"$build/bin/graph_fuzz_seeds" "$seed_dir/graph_file_fuzz" >/dev/null
"$build/bin/spine_overlay_fuzz_seeds" "$seed_dir/spine_overlay_fuzz" >/dev/null
cat >"$seed_dir/charger_overlay_fuzz/two.json" <<'EOF'
[{"id": 1, "source": "osm", "lat": 47.14, "lon": 9.52, "power_kw": 150, "is_fast_ac": false,
  "is_fast_dc": true, "operator": "A", "plug_types": "ccs;type2",
  "connector_offers": [{"plug": "ccs", "count": 2, "power_kw": 150.0}]},
 {"id": 2, "source": "osm", "lat": 47.1, "lon": 9.5, "power_kw": null, "is_fast_ac": true,
  "is_fast_dc": false, "nearest_node_id": 7, "edge_offset_m": 1.5}]
EOF
cat >"$seed_dir/vehicle_config_fuzz/every_key.yaml" <<'EOF'
name: Tarnvel GT
vehicle_mass_kg: 2150
battery_capacity_kwh: 82.5
base_consumption_wh_per_km: 1.65e2
regen_efficiency: .7
motor_efficiency: 0.92
aero_factor: 0x1
time_weight: 3.25
road_class_factors: {motorway: 0.9, residential: 1.5}
speed_table:
  motorway: 120
  service: 0
initial_charge_kwh: 60
min_charge_kwh: ~
charge_target_pct: 0.85
max_charge_power_kw: 250
plug_types: [CCS, "Type 2"]
forecast_drive_speed_factor: 0.9
forecast_intersection_delay_s: 2
forecast_intersection_min_out_degree: 4
unknown: [1, {a: b}]
EOF
printf '\x09\x00\x00\x00\x00\x00\x00\x47\x40\x11\x00\x00\x00\x00\x00\x00\x22\x40\x20\x19' \
  >"$seed_dir/wire_decode_fuzz/coordinates.bin"

mkdir -p "$build/logs"
found=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  seeds=()
  if [ -d "$seed_dir/$target" ]; then
    seeds=("$seed_dir/$target")
  fi
  log="$build/logs/$target.log"
  status=0
  "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    outcome="nothing found"
  else
    outcome="FOUND (exit $status), see $log and $findings/"
    found=1
  fi
  printf '%-22s %6ss  %12s inputs  corpus %5s  %s\n' "$target" "$seconds" "${executed:-?}" \
    "$(find "$corpus" -type f | wc -l)" "$outcome"
done
exit "$found"
