#!/usr/bin/env bash
# Checks that a cross build answers exactly as the native one: builds the
# bundled sample region with both builds' builders (the cross ones under the
# emulator) and compares the files byte for byte (the builders' reports but
# for their time line), then starts both servers,
# each on its own files, plans the same fixed trips through PlanRoute and
# PlanRouteV2 (with several start charges) and compares the answers byte for
# byte (distances, times, energies, costs, charge levels, charging stops,
# maneuvers and all).
#
#   scripts/compare-arch-answers.sh --native-bin build/bin --cross-bin build/arm64/bin \
#     --runner "qemu-aarch64 -L /" [--cross-sample DIR] [--count 30]
#
# --native-bin needs orvex-graph-build, orvex-spine-build, orvex-router-server
# and plan_wire_answers; --cross-bin the first three. --cross-sample reuses a
# sample region the cross builders built already (the test run's fixture).
# Ports: ORVEX_COMPARE_PORT and the next one (default 50170, 50171).
# Exit status 0 when everything matches, 1 on a difference or a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

native_bin=build/bin
cross_bin=build/arm64/bin
runner="qemu-aarch64 -L /"
cross_sample=""
count=30
while [ $# -gt 0 ]; do
  case "$1" in
    --native-bin) native_bin="$2"; shift 2 ;;
    --cross-bin) cross_bin="$2"; shift 2 ;;
    --runner) runner="$2"; shift 2 ;;
    --cross-sample) cross_sample="$2"; shift 2 ;;
    --count) count="$2"; shift 2 ;;
    *) echo "compare-arch-answers: unknown argument $1" >&2; exit 2 ;;
  esac
done
read -r -a runner_command <<<"$runner"

for program in "$native_bin"/{orvex-graph-build,orvex-spine-build,orvex-router-server,plan_wire_answers} \
  "$cross_bin"/{orvex-graph-build,orvex-spine-build,orvex-router-server}; do
  if [ ! -x "$program" ]; then
    echo "compare-arch-answers: $program is not built" >&2
    exit 1
  fi
done

work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

build_sample() {  # output directory, binary directory, runner...
  local output="$1" bin="$2"
  shift 2
  cmake "-DRUNNER=$*" -DGRAPH_BUILD="$bin/orvex-graph-build" -DSPINE_BUILD="$bin/orvex-spine-build" \
    -DEXTRACT=data/liechtenstein-2025-09-19.osm.pbf -DELEVATION=data/elevation \
    -DOUTPUT_DIR="$output" -P cmake/build-sample-region.cmake
}

echo "compare-arch-answers: building the sample region with the native builders"
build_sample "$work/native" "$native_bin"
if [ -z "$cross_sample" ]; then
  echo "compare-arch-answers: building the sample region with the cross builders under ${runner_command[0]}"
  build_sample "$work/cross" "$cross_bin" "${runner_command[@]}"
  cross_sample="$work/cross"
fi

status=0
compare() {  # label, native file, cross file
  if cmp -s "$2" "$3"; then
    echo "compare-arch-answers: $1: identical"
  else
    echo "compare-arch-answers: $1 differs:"
    diff "$2" "$3" | head -10 || true
    status=1
  fi
}
for file in liechtenstein.graph liechtenstein.overlay liechtenstein.chargers.json; do
  compare "$file" "$work/native/$file" "$cross_sample/$file"
done
# The builders' reports, but for the time they took.
for file in graph-build.txt spine-build.txt; do
  grep -v '^time:' "$work/native/$file" >"$work/native-$file"
  grep -v '^time:' "$cross_sample/$file" >"$work/cross-$file"
  compare "$file (without the time line)" "$work/native-$file" "$work/cross-$file"
done

port=${ORVEX_COMPARE_PORT:-50170}
start_server() {  # log file, port, data directory, command...
  local log="$1" address="127.0.0.1:$2" data="$3"
  shift 3
  ORVEX_ROUTER_LOG=warn,orvex_router_server=info "$@" --bind "$address" \
    --graph "$data/liechtenstein.graph" --overlay "$data/liechtenstein.overlay" \
    --charger-json "$data/liechtenstein.chargers.json" --config-dir "$work/no-config" \
    --compute-node-addr http://127.0.0.1:9 >"$log" 2>&1 &
  servers+=($!)
}
start_server "$work/native-server.log" "$port" "$work/native" "$native_bin/orvex-router-server"
start_server "$work/cross-server.log" "$((port + 1))" "$cross_sample" \
  "${runner_command[@]}" "$cross_bin/orvex-router-server"

# plan_wire_answers waits for each server to accept calls.
answers() {  # port, output file
  "$native_bin/plan_wire_answers" --server "127.0.0.1:$1" --pairs bench/data/liechtenstein-pairs.tsv \
    --count "$count" >"$2"
}
if ! answers "$port" "$work/native.answers"; then
  echo "compare-arch-answers: the native server did not answer:" >&2
  cat "$work/native-server.log" >&2
  exit 1
fi
if ! answers "$((port + 1))" "$work/cross.answers"; then
  echo "compare-arch-answers: the cross server did not answer:" >&2
  cat "$work/cross-server.log" >&2
  exit 1
fi

calls=$(grep -c '^Plan' "$work/native.answers" || true)
planned=$(grep -c ' success: true' "$work/native.answers" || true)
with_stops=$(grep -c ' charge_stops {' "$work/native.answers" || true)
echo "compare-arch-answers: $calls calls, $planned planned, $with_stops with charging stops"
if [ "$planned" -eq 0 ]; then
  echo "compare-arch-answers: no call planned a route: nothing was compared" >&2
  status=1
fi
if diff -u "$work/native.answers" "$work/cross.answers" >"$work/answers.diff"; then
  echo "compare-arch-answers: the answers are identical"
else
  echo "compare-arch-answers: the answers differ (native -, cross +):"
  head -c 20000 "$work/answers.diff"
  status=1
fi
exit "$status"
