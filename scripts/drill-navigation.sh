#!/usr/bin/env bash
# Reliability drill of navigation sessions (not part of CI): on a server of the
# sample region on a loopback port, rounds (ORVEX_DRILL_ROUNDS, default 2) of
# 100 StartNavigation calls in quick succession from clients that vanish at random points (killed before the
# first update or mid-stream, frozen so that they stop reading and killed
# later, or interrupted cleanly), interleaved with StopNavigation calls and
# plans. Afterwards no session may run, the server's threads and open file
# descriptors must be back where they were after the first session and its
# resident memory close to it, and a plan and a map query must still be
# answered. Prints the figures; exits 1 when a check fails.
#
# Bounded: every client runs under a time limit, and the drill as a whole
# under ORVEX_DRILL_LIMIT_S (default 600) seconds. The server listens on
# 127.0.0.1:${ORVEX_DRILL_PORT:-50163}; its compute-node address is a loopback
# port where nothing listens (no telemetry). ORVEX_DRILL_SEED fixes the
# random choices (default: the process id).
set -euo pipefail
cd "$(dirname "$0")/.."

port="${ORVEX_DRILL_PORT:-50163}"
address="127.0.0.1:$port"
limit_s="${ORVEX_DRILL_LIMIT_S:-600}"
RANDOM="${ORVEX_DRILL_SEED:-$$}"
calls=100
# Resident memory may grow this much over the figure after the first session
# (allocator caches, gRPC's per-connection buffers kept for reuse).
rss_slack_kb=8192
# ... and this much from the end of the first round to the end of the last.
rss_round_slack_kb=1024

if [ "${ORVEX_DRILL_INNER:-}" != 1 ]; then
  exec env ORVEX_DRILL_INNER=1 timeout --kill-after=10 "$limit_s" "$0" "$@"
fi

nice -n 10 cmake --preset release >/dev/null
nice -n 10 cmake --build --preset release -j 2 --target orvex-router-server orvex-cli orvex-graph-build \
  orvex-spine-build >/dev/null
bash scripts/build-sample.sh

sample_dir=build/sample
cli=build/bin/orvex-cli
work="$(mktemp -d)"
log="$work/server.log"
clients=()
cleanup() {
  for pid in "${clients[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  if [ -n "${server:-}" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

ORVEX_ROUTER_LOG=info build/bin/orvex-router-server --bind "$address" \
  --graph "$sample_dir/liechtenstein.graph" --overlay "$sample_dir/liechtenstein.overlay" \
  --charger-json "$sample_dir/liechtenstein.chargers.json" \
  --compute-node-addr "http://127.0.0.1:$((port + 1))" >"$log" 2>&1 &
server=$!
if ! grep -q -m1 "listening on" < <(timeout 60 tail -n +1 -f --pid="$server" "$log"); then
  echo "drill-navigation: the server did not start:" >&2
  cat "$log" >&2
  exit 1
fi

# One-off calls run under a time limit; navigating clients are started
# directly, so that the signals of the drill reach the client itself, and
# are all killed at the end.
client() { timeout --kill-after=5 60 "$cli" --server "$address" --timeout 30 "$@"; }
navigate=("$cli" --server "$address" navigate)

threads() { ls "/proc/$server/task" | wc -l; }
thread_names() { cat /proc/"$server"/task/*/comm 2>/dev/null | sort | uniq -c | tr -s ' ' | paste -sd, -; }
# The server's own threads carry its name (the main thread, the planning
# pool, the telemetry feed) or "nav_session"; gRPC's pools (event engine,
# executor, timers) grow under load and keep a thread or two of their own
# accord, so the check counts the server's own threads and the figures show
# all of them.
named() { { grep -cx -- "$1" /proc/"$server"/task/*/comm 2>/dev/null || true; } | awk -F: '{n += $2} END {print n + 0}'; }
threads_checked() { echo $(($(named orvex-router-se) + $(named nav_session))); }
fds() { ls "/proc/$server/fd" | wc -l; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$server/status"; }
count() { grep -c -- "$1" "$log" || true; }
sessions_started() { count "orvex_router::nav_session: Navigation session started"; }
sessions_ended() {
  echo $(($(count "orvex_router::nav_session: Navigation session cancelled") +
    $(count "orvex_router::nav_session: Navigation stream closed by client")))
}
# Waits up to 20 s for every started session to have ended.
settle() {
  for _ in $(seq 200); do
    [ "$(sessions_started)" -eq "$(sessions_ended)" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s for a client's first progress line.
first_progress() {
  for _ in $(seq 100); do
    grep -q "^progress: " "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

plan_args=(plan --from 47.0635,9.5144 --to 47.2120,9.5782 --soc 70)
client "${plan_args[@]}" --save-plan "$work/trip.json" >/dev/null

# The first session, followed and stopped cleanly: the baseline.
"${navigate[@]}" --plan-from "$work/trip.json" >"$work/first.out" 2>&1 &
first=$!
clients+=("$first")
first_progress "$work/first.out"
kill -INT "$first"
wait "$first"
settle
sleep 1
base_threads=$(threads)
base_checked=$(threads_checked)
base_names=$(thread_names)
base_fds=$(fds)
base_rss=$(rss_kb)
echo "after the first session: $base_threads threads, $base_fds open files, $base_rss kB resident"

declare -A ways=()
# One round: `calls` StartNavigation calls from vanishing clients, with
# StopNavigation calls and plans among them; then every client goes.
round() {
  local i pid way
  # The shell's notices of killed jobs go to a file, not to the figures.
  exec 3>&2 2>>"$work/jobs.log"
  for i in $(seq "$calls"); do
    "${navigate[@]}" --plan-from "$work/trip.json" >"$work/client-$i.out" 2>&1 &
    pid=$!
    clients+=("$pid")
    case $((RANDOM % 4)) in
      0) way="killed within 50 ms (mostly before the first update)"
         ( sleep "0.0$((RANDOM % 5 + 1))"; kill -KILL "$pid" 2>/dev/null || true ) & ;;
      1) way="killed mid-stream (0.1 to 0.9 s)"
         ( sleep "0.$((RANDOM % 9 + 1))"; kill -KILL "$pid" 2>/dev/null || true ) & ;;
      2) way="frozen (not reading) after 0.1 to 0.5 s, killed at the end"
         ( sleep "0.$((RANDOM % 5 + 1))"; kill -STOP "$pid" 2>/dev/null || true ) & ;;
      3) way="interrupted (Ctrl-C) after 0.1 to 0.9 s"
         ( sleep "0.$((RANDOM % 9 + 1))"; kill -INT "$pid" 2>/dev/null || true ) & ;;
    esac
    ways[$way]=$((${ways[$way]:-0} + 1))
    if ((i % 10 == 0)); then client navigate --stop >/dev/null & fi
    if ((i % 20 == 0)); then client "${plan_args[@]}" >/dev/null & fi
    sleep 0.05
  done
  sleep 2
  # Frozen clients hold their streams until they go.
  for pid in "${clients[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  client navigate --stop >/dev/null
  for pid in "${clients[@]}"; do wait "$pid" 2>/dev/null || true; done
  clients=()
  exec 2>&3 3>&-
}

status=0
rounds="${ORVEX_DRILL_ROUNDS:-2}"
declare -a round_rss=()
started=$(date +%s%N)
for r in $(seq "$rounds"); do
  round
  if ! settle; then
    echo "FAIL: $(($(sessions_started) - $(sessions_ended))) sessions still run after round $r" >&2
    status=1
  fi
  sleep 2
  round_rss+=("$(rss_kb)")
  echo "after round $r ($((r * calls)) calls, $(sessions_started) sessions started in all):" \
    "$(threads) threads ($(threads_checked) of the server's own, $(named nav_session) session threads)," \
    "$(fds) open files, ${round_rss[-1]} kB resident"
done
drill_s=$(( ($(date +%s%N) - started) / 1000000000 ))
end_threads=$(threads)
end_checked=$(threads_checked)
end_names=$(thread_names)
end_session_threads=$(named nav_session)
end_fds=$(fds)
end_rss=$(rss_kb)

plan_ok=yes
client "${plan_args[@]}" >/dev/null || plan_ok=no
map_ok=yes
client segments --around 47.1410,9.5215 --zoom 14 >/dev/null || map_ok=no

echo "clients: $rounds rounds of $calls StartNavigation calls in ${drill_s} s, each with $((calls / 10))" \
  "StopNavigation calls and $((calls / 20)) plans among them"
for way in "${!ways[@]}"; do echo "  ${ways[$way]} $way"; done
echo "sessions: $(sessions_started) started, $(count 'Navigation session cancelled') cancelled," \
  "$(count 'Navigation stream closed by client') closed by their client" \
  "($(count 'closed by client before first update') before the first update)"
echo "after the drill: $end_threads threads ($end_checked of the server's own, $end_session_threads" \
  "session threads), $end_fds open files, $end_rss kB resident"
echo "  (after the first session: $base_threads threads ($base_checked of the server's own)," \
  "$base_fds open files, $base_rss kB resident)"
echo "plan answered: $plan_ok, map query answered: $map_ok"

if [ "$end_session_threads" -ne 0 ]; then echo "FAIL: $end_session_threads session threads" >&2; status=1; fi
if [ "$end_checked" -ne "$base_checked" ]; then
  echo "FAIL: threads $base_threads ($base_names) -> $end_threads ($end_names)" >&2
  status=1
fi
if [ "$end_fds" -ne "$base_fds" ]; then echo "FAIL: open files $base_fds -> $end_fds" >&2; status=1; fi
if [ "$end_rss" -gt $((base_rss + rss_slack_kb)) ]; then
  echo "FAIL: resident memory $base_rss kB -> $end_rss kB" >&2
  status=1
fi
# Later rounds must not add to what the first one settled at.
if [ "$end_rss" -gt $((round_rss[0] + rss_round_slack_kb)) ]; then
  echo "FAIL: resident memory grew from round to round: ${round_rss[*]} kB" >&2
  status=1
fi
if [ "$plan_ok" != yes ] || [ "$map_ok" != yes ]; then echo "FAIL: the server stopped answering" >&2; status=1; fi
[ "$status" -eq 0 ] && echo "drill passed"
exit "$status"
