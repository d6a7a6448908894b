// Trip planning with charging stops on a synthetic corridor, in process.
//
//   charge_plan_bench [--benchmark_filter=...]
//
// The corridor is a grid from bench/synthetic_graph.hpp, 6 km wide and
// 650 km long (61 × 6500 nodes, 100 m apart, a motorway along row 50 and
// across every 50th column, primaries every 10th line), written once into
// $ORVEX_BENCH_DIR (default build/bench-data) and reused; its spine overlay
// is built in this run with the builder's defaults. Chargers stand beside
// the motorway every 30 to 80 km (a fixed sequence of spacings and powers).
// The car: the built-in vehicle with a 90 kWh battery (the grid's roads
// are costly to drive), leaving at 80 %, reserve 10 %, charged to 80 % at
// every stop.
//
//   corridor/plan_300km   PlanRouteV2 with charging over about 300 km
//   corridor/plan_600km   the same over about 600 km
//
// Each plan is one iteration (plan_continuation, the planner behind
// PlanRouteV2, with a fresh copy of the profiles as a request has).
// Counters: the trip's length and charging stops, the planner's
// iterations, its energy per km, p50 and p95 of the plan's wall time and
// of its CPU time (ms, the steadier figure on a shared machine), and the
// share of the
// plan time spent routing (remainders and segments to the stations),
// projecting chargers onto the route (and resolving pins), in the
// forecast (simulation edges, stop choice, final replay) and building the
// answer (polyline, elevation, maneuvers, speeds).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/logging.hpp"
#include "common/progress.hpp"
#include "orvex_router/continuation_planner.hpp"
#include "orvex_router/spine.hpp"
#include "spine_overlay/builder/overlay_build.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "synthetic_graph.hpp"

namespace orvex_bench {
namespace {

using orvex_router::ContinuationTimings;
using orvex_router::SpineRoutingContext;
using routing_store::ChargerRecord;
using tarnvel_routing::MappedGraph;
using Clock = std::chrono::steady_clock;

const SyntheticGridSpec kCorridor{61, 6500};
constexpr std::uint32_t kMotorwayRow = 50;
constexpr std::uint32_t kChargerRow = 49;  // a residential street beside the motorway
constexpr double kSpineMinTripKm = 60.0;
// The grid's motorways cost about 320 Wh/km with the built-in vehicle: a
// battery of this size takes it some 190 km from 80 % down to the reserve,
// so that 300 km need one stop and 600 km three.
constexpr double kBatteryKwh = 90.0;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "charge_plan_bench: %s\n", what.c_str());
  std::abort();
}

std::filesystem::path bench_directory() {
  const char* value = std::getenv("ORVEX_BENCH_DIR");
  return value != nullptr && *value != '\0' ? value : "build/bench-data";
}

// Chargers beside the motorway, 30 to 80 km apart, 50 to 150 kW.
std::vector<ChargerRecord> corridor_chargers() {
  constexpr std::array<std::uint32_t, 7> kSpacingKm{42, 67, 31, 78, 55, 36, 71};
  constexpr std::array<float, 4> kPowerKw{150.0F, 50.0F, 100.0F, 75.0F};
  std::vector<ChargerRecord> chargers;
  std::uint32_t col = 183;  // not on a primary or motorway column
  for (std::size_t i = 0; col < kCorridor.cols; ++i) {
    ChargerRecord charger;
    charger.id = static_cast<std::int64_t>(1000 + i);
    charger.lat = kCorridor.south_lat + kChargerRow * kGridStepLatDeg + 0.0003;
    charger.lon = kCorridor.west_lon + col * kGridStepLonDeg;
    charger.operator_name = "Corridor " + std::to_string(i + 1);
    charger.connector_offers = {routing_store::ConnectorOffer{"ccs", 4, kPowerKw[i % kPowerKw.size()]}};
    chargers.push_back(std::move(charger));
    col += kSpacingKm[i % kSpacingKm.size()] * 10;  // 10 columns per kilometre
  }
  return chargers;
}

std::unique_ptr<SpineRoutingContext> build_corridor() {
  auto path = ensure_synthetic_grid(kCorridor, bench_directory());
  if (!path.ok()) fail(common::to_string(path.error()));
  auto graph = MappedGraph::open(*path);
  if (!graph.ok()) fail(common::to_string(graph.error()));
  auto progress = common::Progress::silent();
  auto built =
      spine_overlay::builder::build_overlay(*graph, spine_overlay::builder::BuildOptions{}, progress);
  if (!built.ok()) fail(common::to_string(built.error()));
  const auto counts = built->contents.graph;
  auto overlay = spine_overlay::SpineOverlay::from_bytes(
      spine_overlay::OverlayWriter(std::move(built->contents)).bytes(), counts);
  if (!overlay.ok()) fail(common::to_string(overlay.error()));
  return std::make_unique<SpineRoutingContext>(std::move(graph).value(), std::move(overlay).value(),
                                               corridor_chargers());
}

const SpineRoutingContext& corridor() {
  static const std::unique_ptr<SpineRoutingContext> context = build_corridor();
  return *context;
}

orvex_router::PreparedTrip prepared_trip() {
  tarnvel_routing::EvConfig config;
  config.battery_capacity_kwh = static_cast<float>(kBatteryKwh);
  orvex_router::PreparedTrip trip;
  trip.routing_profile = tarnvel_routing::EvProfile::from_config(config);
  trip.forecast_profile = trip.routing_profile;
  trip.capacity_kwh = kBatteryKwh;
  trip.initial_soc_percent = 80.0;
  trip.reserve_percent = 10.0;
  trip.target_percent = 80.0;
  return trip;
}

orvex_router::TripRequest trip_along(double km) {
  const double lat = kCorridor.south_lat + kMotorwayRow * kGridStepLatDeg;
  const double west = kCorridor.west_lon + 120 * kGridStepLonDeg;
  orvex_router::TripRequest request;
  request.current_position = orvex_router::CurrentPosition{lat, west, 0};
  orvex_router::TripWaypoint destination;
  destination.latitude = lat;
  destination.longitude = west + km * 10.0 * kGridStepLonDeg;
  destination.label = "east";
  request.destination = destination;
  return request;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double milliseconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// CPU time of the calling thread: on a shared machine the steadier measure.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void BM_CorridorPlan(benchmark::State& state) {
  const SpineRoutingContext& context = corridor();
  const orvex_router::TripRequest request = trip_along(static_cast<double>(state.range(0)));
  std::vector<double> plan_ms;
  std::vector<double> plan_cpu_ms;
  ContinuationTimings total;
  double distance_km = 0.0;
  double energy_wh = 0.0;
  std::size_t stops = 0;
  for (auto _ : state) {
    const orvex_router::PreparedTrip trip = prepared_trip();  // a request's own copies
    ContinuationTimings timings;
    const auto begin = Clock::now();
    const double cpu_begin = thread_cpu_ms();
    auto plan = orvex_router::plan_continuation(context, trip, request, kSpineMinTripKm, &timings);
    plan_cpu_ms.push_back(thread_cpu_ms() - cpu_begin);
    plan_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    if (!plan.ok()) {
      state.SkipWithError(common::to_string(plan.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(plan->route_polyline.data());
    distance_km = plan->total_distance_m / 1000.0;
    energy_wh = plan->total_energy_wh;
    stops = plan->charge_stops.size();
    total.routing += timings.routing;
    total.projection += timings.projection;
    total.forecast += timings.forecast;
    total.response += timings.response;
    total.iterations = timings.iterations;
  }
  double all_ms = 0.0;
  for (const double ms : plan_ms) all_ms += ms;
  state.counters["trip_km"] = distance_km;
  state.counters["stops"] = static_cast<double>(stops);
  state.counters["iterations"] = total.iterations;
  state.counters["p50_ms"] = percentile(plan_ms, 0.50);
  state.counters["p95_ms"] = percentile(plan_ms, 0.95);
  state.counters["cpu_p50_ms"] = percentile(plan_cpu_ms, 0.50);
  state.counters["cpu_p95_ms"] = percentile(plan_cpu_ms, 0.95);
  state.counters["wh_per_km"] = energy_wh / distance_km;
  state.counters["routing_pct"] = 100.0 * milliseconds(total.routing) / all_ms;
  state.counters["projection_pct"] = 100.0 * milliseconds(total.projection) / all_ms;
  state.counters["forecast_pct"] = 100.0 * milliseconds(total.forecast) / all_ms;
  state.counters["response_pct"] = 100.0 * milliseconds(total.response) / all_ms;
}

BENCHMARK(BM_CorridorPlan)
    ->Name("corridor/plan_300km")
    ->Arg(300)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorridorPlan)
    ->Name("corridor/plan_600km")
    ->Arg(600)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex_bench

int main(int argc, char** argv) {
  // The planner logs every iteration at info level; keep the table readable.
  common::logging::install(
      common::logging::LevelFilter::parse("warn").value_or(common::logging::LevelFilter::info()));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
