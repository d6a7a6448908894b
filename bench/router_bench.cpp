// Route-search timings on synthetic grids: each strategy for short (~2 km),
// medium (~30 km) and long (~250 km) trips, against a plain binary-heap
// Dijkstra over the same graph and EV costs measured in the same run
// (counter "x_dijkstra": how many times faster), and the short trip on a
// 10-million-node grid against a 100-thousand-node one ("x_small_graph").
//
// Graph files are written once into $ORVEX_BENCH_DIR (default
// build/bench-data) and reused.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>

#include "bidirectional_search.hpp"
#include "search_rules.hpp"
#include "synthetic_graph.hpp"
#include "tarnvel_routing/edge_cost_table.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/router.hpp"
#include "triple_aware_search.hpp"
#include "turn_aware_search.hpp"

namespace orvex_bench {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::RoutingProfile;
namespace search = tarnvel_routing::search;

const SyntheticGridSpec kLargeGrid{3163, 3163};  // 10.0 million nodes, 316 km square
const SyntheticGridSpec kSmallGrid{317, 317};    // 100 thousand nodes

std::filesystem::path bench_directory() {
  const char* dir = std::getenv("ORVEX_BENCH_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path("build/bench-data");
}

const MappedGraph& graph_for(const SyntheticGridSpec& spec) {
  static std::map<std::uint32_t, std::unique_ptr<MappedGraph>> graphs;
  auto& slot = graphs[spec.rows];
  if (!slot) {
    auto path = ensure_synthetic_grid(spec, bench_directory());
    if (!path.ok()) {
      std::fprintf(stderr, "%s\n", common::to_string(path.error()).c_str());
      std::abort();
    }
    auto graph = MappedGraph::open(*path);
    if (!graph.ok()) {
      std::fprintf(stderr, "%s\n", common::to_string(graph.error()).c_str());
      std::abort();
    }
    slot = std::make_unique<MappedGraph>(std::move(graph).value());
  }
  return *slot;
}

const RoutingProfile& ev_profile() {
  static const RoutingProfile profile = tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{});
  return profile;
}

struct Trip {
  const char* name;
  std::uint32_t from_row, from_col, to_row, to_col;
};

const Trip kTrips[] = {
    {"short", 1500, 1500, 1514, 1510},   // about 2 km
    {"medium", 1400, 1400, 1600, 1560},  // about 30 km
    {"long", 200, 200, 2600, 1900},      // about 260 km
};

// The textbook baseline: Dijkstra with a binary heap and lazy deletion,
// stopping when the end is settled, no A* estimate and no access rules (the
// grid has none). It reads edges and prices them exactly as the searches
// do (search fields of the edge record, the profile's cost table), and like
// the searches it keeps its distance array between queries, resetting only
// the entries a query touched: the ratio compares search work, not
// allocation or cost evaluation.
class PlainDijkstra {
 public:
  struct Outcome {
    double cost = search::kUnreached;
    std::uint64_t pops = 0;
  };

  Outcome run(const MappedGraph& graph, NodeIndex start, NodeIndex end) {
    const tarnvel_routing::EdgeCostTable costs(ev_profile());
    forget_touched(graph.node_count());
    using Entry = std::pair<double, NodeIndex>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    Outcome outcome;
    improve(start, 0.0);
    queue.push({0.0, start});
    while (!queue.empty()) {
      const auto [d, u] = queue.top();
      queue.pop();
      ++outcome.pops;
      if (d > dist_[u]) continue;
      if (u == end) {
        outcome.cost = d;
        return outcome;
      }
      for (const auto e : graph.out_edges(u)) {
        const auto edge = graph.search_edge(e);
        const float cost = costs.cost(edge);
        if (cost >= tarnvel_routing::kImpassableCost) continue;
        const double next = d + static_cast<double>(cost);
        if (next < dist_[edge.target]) {
          improve(edge.target, next);
          queue.push({next, edge.target});
        }
      }
    }
    return outcome;
  }

 private:
  void forget_touched(std::size_t node_count) {
    if (dist_.size() != node_count) {
      dist_.assign(node_count, search::kUnreached);
      touched_.clear();
    }
    for (const NodeIndex node : touched_) dist_[node] = search::kUnreached;
    touched_.clear();
  }
  void improve(NodeIndex node, double cost) {
    if (dist_[node] == search::kUnreached) touched_.push_back(node);
    dist_[node] = cost;
  }

  std::vector<double> dist_;
  std::vector<NodeIndex> touched_;
};

PlainDijkstra& plain_dijkstra() {
  static PlainDijkstra baseline;
  return baseline;
}

double seconds_of(const std::function<void()>& run, int repetitions) {
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / repetitions;
}

// Baseline seconds per query, measured once per trip after one untimed
// query (the searches are timed warm as well).
double baseline_seconds(const Trip& trip) {
  static std::map<std::string, double> measured;
  auto [entry, inserted] = measured.try_emplace(trip.name, 0.0);
  if (inserted) {
    const MappedGraph& graph = graph_for(kLargeGrid);
    const NodeIndex start = grid_node(kLargeGrid, trip.from_row, trip.from_col);
    const NodeIndex end = grid_node(kLargeGrid, trip.to_row, trip.to_col);
    const auto query = [&] { benchmark::DoNotOptimize(plain_dijkstra().run(graph, start, end)); };
    query();
    entry->second = seconds_of(query, 3);
  }
  return entry->second;
}

enum class Strategy { turn_aware, bidirectional, triple_aware };

tarnvel_routing::RouteResult run_strategy(Strategy strategy, const MappedGraph& graph, NodeIndex start,
                                          NodeIndex end) {
  const search::SearchRules rules(graph, ev_profile(), start, end);
  switch (strategy) {
    case Strategy::turn_aware:
      return search::turn_aware_search(rules, start, end, 30'000'000, std::nullopt);
    case Strategy::bidirectional:
      return search::bidirectional_search(rules, start, end, 30'000'000);
    case Strategy::triple_aware:
      return search::triple_aware_search(rules, start, end, 30'000'000, std::nullopt);
  }
  return tarnvel_routing::RouteFindError::no_route();
}

void BM_Route(benchmark::State& state, Strategy strategy, const Trip& trip) {
  const MappedGraph& graph = graph_for(kLargeGrid);
  const NodeIndex start = grid_node(kLargeGrid, trip.from_row, trip.from_col);
  const NodeIndex end = grid_node(kLargeGrid, trip.to_row, trip.to_col);
  const double baseline = baseline_seconds(trip);
  std::uint64_t steps = 0;
  run_strategy(strategy, graph, start, end);  // warms the per-thread label arrays
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto result = run_strategy(strategy, graph, start, end);
    if (const auto* path = std::get_if<tarnvel_routing::RoutePath>(&result)) {
      steps = path->steps;
    } else {
      state.SkipWithError("no route");
    }
  }
  const double per_query = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
                           static_cast<double>(state.iterations());
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["dijkstra_ms"] = baseline * 1e3;
  state.counters["x_dijkstra"] = baseline / per_query;
}

void BM_Dijkstra(benchmark::State& state, const Trip& trip) {
  const MappedGraph& graph = graph_for(kLargeGrid);
  const NodeIndex start = grid_node(kLargeGrid, trip.from_row, trip.from_col);
  const NodeIndex end = grid_node(kLargeGrid, trip.to_row, trip.to_col);
  std::uint64_t pops = plain_dijkstra().run(graph, start, end).pops;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain_dijkstra().run(graph, start, end));
  }
  state.counters["steps"] = static_cast<double>(pops);
}

// The same short trip (bidirectional search, as the server runs it on a
// graph without turn restrictions) on the small grid, for the size ratio.
void BM_ShortTripGraphSize(benchmark::State& state) {
  const Trip small_trip{"short-small", 150, 150, 164, 160};
  const Trip& large_trip = kTrips[0];
  const MappedGraph& small = graph_for(kSmallGrid);
  const MappedGraph& large = graph_for(kLargeGrid);
  const auto query = [](const MappedGraph& graph, const SyntheticGridSpec& spec, const Trip& trip) {
    return tarnvel_routing::find_route_with_approach(graph, grid_node(spec, trip.from_row, trip.from_col),
                                                     grid_node(spec, trip.to_row, trip.to_col), ev_profile(),
                                                     30'000'000, std::nullopt);
  };
  const double small_seconds =
      seconds_of([&] { benchmark::DoNotOptimize(query(small, kSmallGrid, small_trip)); }, 50);
  query(large, kLargeGrid, large_trip);  // sizes the per-thread label arrays for the large grid
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(large, kLargeGrid, large_trip));
  }
  const double per_query = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
                           static_cast<double>(state.iterations());
  state.counters["small_graph_us"] = small_seconds * 1e6;
  state.counters["x_small_graph"] = per_query / small_seconds;
}

void register_benchmarks() {
  const std::pair<Strategy, const char*> strategies[] = {{Strategy::turn_aware, "turn_aware"},
                                                         {Strategy::bidirectional, "bidirectional"},
                                                         {Strategy::triple_aware, "triple_aware"}};
  for (const Trip& trip : kTrips) {
    for (const auto& [strategy, name] : strategies) {
      benchmark::RegisterBenchmark(
          (std::string("route/") + name + "/" + trip.name).c_str(),
          [strategy = strategy, &trip](benchmark::State& state) { BM_Route(state, strategy, trip); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(trip.name == std::string("long") ? 0.01 : 0.5);
    }
    benchmark::RegisterBenchmark((std::string("route/plain_dijkstra/") + trip.name).c_str(),
                                 [&trip](benchmark::State& state) { BM_Dijkstra(state, trip); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.01);
  }
  benchmark::RegisterBenchmark("route/short_trip_10M_vs_100k", BM_ShortTripGraphSize)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace orvex_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orvex_bench::register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
