// Quality and speed of the spine overlay made by the overlay builder.
//
//   spine_quality_bench [--benchmark_filter=...]
//
// sample/*: the bundled sample region. The road graph is read from
// $ORVEX_SAMPLE_GRAPH (default build/sample/liechtenstein.graph, written by
// orvex-graph-build, see scripts/run-server.sh); the overlay is built in
// this run with the builder's defaults, or read from $ORVEX_SAMPLE_OVERLAY
// when that is set (to compare builder options). 200 random pairs of routable nodes
// (seed $ORVEX_BENCH_SEED, default 20250919):
//   sample/quality  the spine route's cost against the direct search's cost
//                   (spine_cost_ratio_median, _p90, _worst), how often the
//                   spine route is at least as cheap (spine_wins_pct), the
//                   same for lengths, and the time of each
//                   plan_route_extras_with_hints call (plan_ms_median, _p95,
//                   _max).
//   sample/plan     plan_route_extras_with_hints over the same pairs, one
//                   pair per iteration.
//
// synthetic/*: a 1.9-million-node grid (60 km by 320 km) from
// bench/synthetic_graph.hpp, written once into $ORVEX_BENCH_DIR (default
// build/bench-data) and reused, and its overlay built in this run with the
// builder's defaults (counters of synthetic/overlay_build); a trip of
// about 300 km:
//   synthetic/spine_plan    plan_route_extras_with_hints, which plans trips
//                           this long over the spine only; counters:
//                           route-search steps over the stitched legs
//                           (spine_steps), the same trip as one direct
//                           search (direct_steps, direct_ms) and the ratios
//                           (x_direct_time, x_direct_steps).
//   synthetic/overlay_build the build the plan runs on (one run; its time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/logging.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/spine_plan.hpp"
#include "spine_overlay/builder/overlay_build.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "spine_overlay/path_metrics.hpp"
#include "spine_overlay/route.hpp"
#include "spine_overlay/stitch.hpp"
#include "synthetic_graph.hpp"
#include "tarnvel_routing/router.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace orvex_bench {
namespace {

using orvex_router::LegEndpoint;
using orvex_router::SpineRoutingContext;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::RoutingProfile;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSpineMaxSteps = 30'000'000;  // what the EV routing service passes
// Every trip planned spine first, whatever its length: the quality of the
// skeleton route against the direct one is what this bench measures (the
// server's default of 60 km would plan the sample's short trips directly).
constexpr double kSpineMinTripKm = 0.0;
constexpr std::size_t kSamplePairs = 200;
const SyntheticGridSpec kCorridorGrid{600, 3200};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "spine_quality_bench: %s\n", what.c_str());
  std::abort();
}

std::string environment_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

const RoutingProfile& ev_profile() {
  static const RoutingProfile profile = tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{});
  return profile;
}

double milliseconds_since(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

MappedGraph open_graph(const std::filesystem::path& path) {
  auto graph = MappedGraph::open(path);
  if (!graph.ok()) fail(common::to_string(graph.error()));
  return std::move(graph).value();
}

// A routing context over `graph_path` with an overlay freshly built with
// the builder's defaults; its figures go to `stats` when given.
std::unique_ptr<SpineRoutingContext> context_with_built_overlay(
    const std::filesystem::path& graph_path, spine_overlay::builder::BuildStats* stats = nullptr) {
  MappedGraph graph = open_graph(graph_path);
  auto progress = common::Progress::silent();
  auto built = spine_overlay::builder::build_overlay(graph, spine_overlay::builder::BuildOptions{}, progress);
  if (!built.ok()) fail(common::to_string(built.error()));
  if (stats != nullptr) *stats = built->stats;
  const auto counts = built->contents.graph;
  auto overlay = spine_overlay::SpineOverlay::from_bytes(
      spine_overlay::OverlayWriter(std::move(built->contents)).bytes(), counts);
  if (!overlay.ok()) fail(common::to_string(overlay.error()));
  return std::make_unique<SpineRoutingContext>(std::move(graph), std::move(overlay).value(),
                                               std::vector<routing_store::ChargerRecord>{});
}

// --- sample region -----------------------------------------------------------

struct Trip {
  LegEndpoint start;
  LegEndpoint end;
};

const SpineRoutingContext& sample_context() {
  static const std::unique_ptr<SpineRoutingContext> context = [] {
    const std::filesystem::path path =
        environment_or("ORVEX_SAMPLE_GRAPH", "build/sample/liechtenstein.graph");
    if (!std::filesystem::exists(path)) {
      fail(path.string() + " not found: build the sample graph with orvex-graph-build first");
    }
    if (const char* overlay = std::getenv("ORVEX_SAMPLE_OVERLAY"); overlay != nullptr) {
      auto loaded = SpineRoutingContext::load(path, overlay);
      if (!loaded.ok()) fail(common::to_string(loaded.error()));
      return std::make_unique<SpineRoutingContext>(std::move(loaded).value());
    }
    return context_with_built_overlay(path);
  }();
  return *context;
}

LegEndpoint endpoint_at(const MappedGraph& graph, NodeIndex node) {
  const auto at = graph.node_lat_lon(node);
  return {at.lat, at.lon, std::nullopt};
}

const std::vector<Trip>& sample_trips() {
  static const std::vector<Trip> trips = [] {
    const MappedGraph& graph = sample_context().graph();
    std::mt19937_64 random(std::stoull(environment_or("ORVEX_BENCH_SEED", "20250919")));
    std::uniform_int_distribution<NodeIndex> any_node(0, graph.node_count() - 1);
    const tarnvel_routing::RoutableNode routable{graph};
    const auto pick = [&] {
      NodeIndex node = any_node(random);
      while (!routable(node)) node = any_node(random);
      return node;
    };
    std::vector<Trip> made;
    while (made.size() < kSamplePairs) {
      const NodeIndex a = pick();
      const NodeIndex b = pick();
      if (a != b) made.push_back({endpoint_at(graph, a), endpoint_at(graph, b)});
    }
    return made;
  }();
  return trips;
}

// The value at share q (0 … 1) of an ascending list.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

struct TripCosts {
  double spine_cost = 0.0;
  double direct_cost = 0.0;
  double spine_m = 0.0;
  double direct_m = 0.0;
};

// The spine route alone and the direct search alone, between the nodes the
// planner snaps the trip to.
std::optional<TripCosts> spine_and_direct(const SpineRoutingContext& context, const Trip& trip) {
  const MappedGraph& graph = context.graph();
  const auto start =
      spine_overlay::snap_global_routable(graph, trip.start.lat, trip.start.lon, orvex_router::kSnapRadiusM);
  const auto end =
      spine_overlay::snap_global_routable(graph, trip.end.lat, trip.end.lon, orvex_router::kSnapRadiusM);
  if (!start || !end || *start == *end) return std::nullopt;
  auto spine = spine_overlay::try_spine_global_route(graph, context.overlay(), ev_profile(), *start, *end,
                                                     kSpineMaxSteps);
  auto direct = spine_overlay::route_leg(graph, ev_profile(), *start, *end,
                                         orvex_router::kDirectSearchMaxSteps, std::nullopt);
  if (!spine.ok() || !direct.ok()) return std::nullopt;
  return TripCosts{spine->cost, direct->cost, spine->distance_m,
                   spine_overlay::graph_path_length_m_pub(graph, direct->nodes)};
}

void BM_SampleQuality(benchmark::State& state) {
  const SpineRoutingContext& context = sample_context();
  std::vector<double> cost_ratios;
  std::vector<double> length_ratios;
  std::vector<double> plan_ms;
  std::size_t spine_wins = 0;
  std::size_t failures = 0;
  for (auto _ : state) {
    for (const Trip& trip : sample_trips()) {
      const auto begin = Clock::now();
      auto plan = orvex_router::plan_route_extras_with_hints(ev_profile(), kSpineMaxSteps, &context,
                                                             trip.start, trip.end, kSpineMinTripKm);
      plan_ms.push_back(milliseconds_since(begin));
      const auto costs = spine_and_direct(context, trip);
      if (!plan.ok() || !costs) {
        ++failures;
        continue;
      }
      cost_ratios.push_back(costs->spine_cost / costs->direct_cost);
      length_ratios.push_back(costs->spine_m / costs->direct_m);
      if (costs->spine_cost <= costs->direct_cost) ++spine_wins;
    }
  }
  state.counters["pairs"] = static_cast<double>(sample_trips().size());
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["spine_cost_ratio_median"] = quantile(cost_ratios, 0.5);
  state.counters["spine_cost_ratio_p90"] = quantile(cost_ratios, 0.9);
  state.counters["spine_cost_ratio_worst"] = quantile(cost_ratios, 1.0);
  state.counters["spine_length_ratio_median"] = quantile(length_ratios, 0.5);
  state.counters["spine_length_ratio_worst"] = quantile(length_ratios, 1.0);
  state.counters["spine_wins_pct"] =
      cost_ratios.empty() ? 0.0
                          : 100.0 * static_cast<double>(spine_wins) / static_cast<double>(cost_ratios.size());
  state.counters["plan_ms_median"] = quantile(plan_ms, 0.5);
  state.counters["plan_ms_p95"] = quantile(plan_ms, 0.95);
  state.counters["plan_ms_max"] = quantile(plan_ms, 1.0);
}

void BM_SamplePlan(benchmark::State& state) {
  const SpineRoutingContext& context = sample_context();
  const std::vector<Trip>& trips = sample_trips();
  std::size_t next = 0;
  for (auto _ : state) {
    const Trip& trip = trips[next++ % trips.size()];
    benchmark::DoNotOptimize(orvex_router::plan_route_extras_with_hints(
        ev_profile(), kSpineMaxSteps, &context, trip.start, trip.end, kSpineMinTripKm));
  }
}

// --- synthetic corridor --------------------------------------------------------

std::filesystem::path bench_directory() { return environment_or("ORVEX_BENCH_DIR", "build/bench-data"); }

std::filesystem::path corridor_graph_path() {
  auto path = ensure_synthetic_grid(kCorridorGrid, bench_directory());
  if (!path.ok()) fail(common::to_string(path.error()));
  return *path;
}

struct CorridorBuild {
  std::unique_ptr<SpineRoutingContext> context;
  spine_overlay::builder::BuildStats stats;
  double build_s = 0.0;
};

const CorridorBuild& corridor() {
  static const CorridorBuild built = [] {
    const auto begin = Clock::now();
    CorridorBuild made;
    made.context = context_with_built_overlay(corridor_graph_path(), &made.stats);
    made.build_s = milliseconds_since(begin) / 1000.0;
    return made;
  }();
  return built;
}

constexpr std::uint32_t kTripRow = 300;
constexpr std::uint32_t kTripFromCol = 100;
constexpr std::uint32_t kTripToCol = 3100;

// Heap pops of the route searches a spine route makes, leg by leg as the
// stitcher runs them (without the approach points, which do not change
// what a leg visits on this grid).
std::uint64_t spine_search_steps(const SpineRoutingContext& context, NodeIndex start, NodeIndex end) {
  const MappedGraph& graph = context.graph();
  const auto& overlay = context.overlay();
  std::uint64_t steps = 0;
  const auto leg = [&](NodeIndex from, NodeIndex to) {
    auto found = tarnvel_routing::find_route_with_approach(graph, from, to, ev_profile(), kSpineMaxSteps,
                                                           std::nullopt);
    if (const auto* path = std::get_if<tarnvel_routing::RoutePath>(&found)) steps += path->steps;
  };
  const auto spine_start =
      overlay.cluster_of_node(start) ? start : *spine_overlay::nearest_skeleton_node(graph, overlay, start);
  const auto spine_end =
      overlay.cluster_of_node(end) ? end : *spine_overlay::nearest_skeleton_node(graph, overlay, end);
  leg(start, spine_start);
  const auto macro =
      spine_overlay::macro_dijkstra(overlay, graph, ev_profile(), *overlay.cluster_of_node(spine_start),
                                    *overlay.cluster_of_node(spine_end));
  if (!macro) fail("the corridor's clusters do not connect");
  NodeIndex current = spine_start;
  for (const std::uint32_t index : macro->candidates) {
    const auto candidate = *overlay.candidate(index);
    leg(current, candidate.entry_node);
    leg(candidate.entry_node, candidate.exit_node);
    current = candidate.exit_node;
  }
  leg(current, spine_end);
  leg(spine_end, end);
  return steps;
}

void BM_CorridorSpinePlan(benchmark::State& state) {
  const SpineRoutingContext& context = *corridor().context;
  const MappedGraph& graph = context.graph();
  const NodeIndex start = grid_node(kCorridorGrid, kTripRow, kTripFromCol);
  const NodeIndex end = grid_node(kCorridorGrid, kTripRow, kTripToCol);
  const LegEndpoint from = endpoint_at(graph, start);
  const LegEndpoint to = endpoint_at(graph, end);
  double length_m = 0.0;
  const auto begin = Clock::now();
  for (auto _ : state) {
    auto plan = orvex_router::plan_route_extras_with_hints(ev_profile(), kSpineMaxSteps, &context, from, to,
                                                           kSpineMinTripKm);
    if (!plan.ok()) {
      state.SkipWithError(common::to_string(plan.error()).c_str());
      return;
    }
    length_m = plan->distance_m;
  }
  const double plan_ms = milliseconds_since(begin) / static_cast<double>(state.iterations());

  const auto direct_begin = Clock::now();
  auto direct = tarnvel_routing::find_route_with_approach(graph, start, end, ev_profile(), kSpineMaxSteps,
                                                          std::nullopt);
  const double direct_ms = milliseconds_since(direct_begin);
  const auto* direct_path = std::get_if<tarnvel_routing::RoutePath>(&direct);
  const auto spine_steps = static_cast<double>(spine_search_steps(context, start, end));
  const double direct_steps = direct_path != nullptr ? static_cast<double>(direct_path->steps) : 0.0;
  state.counters["trip_km"] = length_m / 1000.0;
  state.counters["spine_steps"] = spine_steps;
  state.counters["direct_steps"] = direct_steps;
  state.counters["direct_ms"] = direct_ms;
  state.counters["x_direct_time"] = direct_ms / plan_ms;
  state.counters["x_direct_steps"] = spine_steps > 0.0 ? direct_steps / spine_steps : 0.0;
  state.counters["clusters"] = static_cast<double>(context.overlay().cluster_count());
}

void BM_CorridorOverlayBuild(benchmark::State& state) {
  const CorridorBuild& built = corridor();
  for (auto _ : state) {
    state.SetIterationTime(built.build_s);
  }
  state.counters["nodes"] = static_cast<double>(built.context->graph().node_count());
  state.counters["clusters"] = static_cast<double>(built.stats.clusters);
  state.counters["candidates"] = static_cast<double>(built.stats.candidates);
}

BENCHMARK(BM_SampleQuality)->Name("sample/quality")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamplePlan)->Name("sample/plan")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorridorSpinePlan)->Name("synthetic/spine_plan")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CorridorOverlayBuild)
    ->Name("synthetic/overlay_build")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvex_bench

int main(int argc, char** argv) {
  // The graph reader and the route search log at info level; keep the
  // benchmark table readable.
  common::logging::install(
      common::logging::LevelFilter::parse("warn").value_or(common::logging::LevelFilter::info()));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
