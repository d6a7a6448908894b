// Opening road graph files and spatial lookups on a synthetic graph of about
// ten million nodes, written with the graph writer at the first run.
//
//   graph_bench [--benchmark_filter=...]   (files go to $TMPDIR/orvex_graph_bench)
//
// Open_* report the time to open one file; OpenRatio_* open the large and
// the small file of one version in the same iteration and report how many
// times longer the large one took ("large/small"): near 1 when opening
// costs the mapping and not the graph's size.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/logging.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace tarnvel_routing {
namespace {

// The large lattice has 10 000 000 nodes. Its edges come to 2 × 3999 × 2500 row edges plus 2 ×
// 2499 × 1000 cross-street edges, about 24.99 million in all, which is the 2.5 per node that
// add_lattice reserves.
constexpr std::uint32_t kLargeRows = 2500;
constexpr std::uint32_t kLargeCols = 4000;  // 10 000 000 nodes
constexpr std::uint32_t kSmallRows = 100;
constexpr std::uint32_t kSmallCols = 100;  // 10 000 nodes
constexpr double kSouth = 45.0;
constexpr double kWest = 5.0;
// With this step the large lattice spans 2500 × 0.0015 = 3.75° of latitude and 4000 × 0.0015 = 6°
// of longitude from the south-west corner, the rectangle that query_points samples.
constexpr double kSpacingDeg = 0.0015;  // about 170 m north-south, 115 m east-west

// A road lattice: every row is a two-way street, every fourth column a
// two-way cross street; node positions jitter by up to a third of the
// spacing. Ends up with about 2.5 edges per node.
void add_lattice(GraphWriter& writer, std::uint32_t rows, std::uint32_t cols) {
  // The fixed seed makes a lattice written in a later run identical to one written earlier, so it
  // does not matter which run first wrote the files that are reused.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> jitter(-kSpacingDeg / 3, kSpacingDeg / 3);
  // Nodes are numbered row by row, so (1, 0) on the large lattice is 4000. Each node's osm_id is
  // its index plus one.
  const auto index = [cols](std::uint32_t r, std::uint32_t c) { return r * cols + c; };
  writer.reserve(std::size_t{rows} * cols, std::size_t{rows} * cols * 5 / 2);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      // A braced initialiser evaluates in order, so each node draws its latitude jitter before its
      // longitude jitter and the random sequence stays reproducible.
      writer.add_node({.lat = static_cast<float>(kSouth + r * kSpacingDeg + jitter(random)),
                       .lon = static_cast<float>(kWest + c * kSpacingDeg + jitter(random)),
                       .osm_id = static_cast<std::int64_t>(index(r, c)) + 1});
    }
  }
  // Both class codes are looked up once, before the edge loops, and dereferenced directly.
  const std::uint8_t residential = *road_class_code("residential");
  const std::uint8_t secondary = *road_class_code("secondary");
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      // Each node adds only its own outgoing edges, and the neighbour adds the reverse edge on its
      // own turn, which makes every street two-way. Every edge gets 150 m and 50 km/h, whatever
      // the jittered positions are.
      const NodeIndex from = index(r, c);
      const auto add = [&](NodeIndex to, std::uint8_t road_class) {
        writer.add_edge(
            {.from = from, .to = to, .length_m = 150.0f, .road_class = road_class, .max_speed_kmh = 50});
      };
      if (c > 0) add(index(r, c - 1), residential);
      if (c + 1 < cols) add(index(r, c + 1), residential);
      if (c % 4 == 0 && r > 0) add(index(r - 1, c), secondary);
      if (c % 4 == 0 && r + 1 < rows) add(index(r + 1, c), secondary);
    }
  }
}

// create_directories does nothing when the directory already exists, so repeated calls are
// harmless.
std::filesystem::path bench_directory() {
  const auto directory = std::filesystem::temp_directory_path() / "orvex_graph_bench";
  std::filesystem::create_directories(directory);
  return directory;
}

// Writes the lattice in the current version and in version 3 unless the
// files are there already; returns {current, version 3}.
std::pair<std::filesystem::path, std::filesystem::path> lattice_files(std::uint32_t rows,
                                                                      std::uint32_t cols) {
  const std::string stem = "lattice_" + std::to_string(rows) + "x" + std::to_string(cols);
  const auto current = bench_directory() / (stem + "_v7.graph");
  const auto version3 = bench_directory() / (stem + "_v3.graph");
  // The shortcut needs both files. If only one is present, both are written again from a freshly
  // built lattice.
  if (std::filesystem::exists(current) && std::filesystem::exists(version3)) {
    return {current, version3};
  }
  std::fprintf(stderr, "writing %s ...\n", current.c_str());
  // The lattice is added once and written twice, with only the format version changed between the
  // two writes.
  GraphWriter writer({.version = graph_format::kCurrentVersion});
  add_lattice(writer, rows, cols);
  for (const auto& [version, path] :
       {std::pair{graph_format::kCurrentVersion, current}, std::pair{3u, version3}}) {
    writer.set_options({.version = version});
    // The file is written under a .part name and renamed afterwards. An interrupted write
    // therefore never leaves a file under the final name that the existence check would accept on
    // the next run.
    const auto written = writer.write_file(path.string() + ".part");
    if (!written.ok()) {
      std::fprintf(stderr, "%s\n", to_string(written.error()).c_str());
      std::exit(1);
    }
    std::filesystem::rename(path.string() + ".part", path);
  }
  return {current, version3};
}

struct Files {
  std::filesystem::path large_current;
  std::filesystem::path large_version3;
  std::filesystem::path small_current;
  std::filesystem::path small_version3;
};

// This function-local static checks or writes the four files once per process, large lattice
// first. It is called before any timed loop, so writing never falls inside a measurement.
const Files& files() {
  static const Files made = [] {
    const auto [large_current, large_version3] = lattice_files(kLargeRows, kLargeCols);
    const auto [small_current, small_version3] = lattice_files(kSmallRows, kSmallCols);
    return Files{large_current, large_version3, small_current, small_version3};
  }();
  return made;
}

// Any open error ends the process with status 1 instead of being reported through the benchmark
// state.
MappedGraph open_or_exit(const std::filesystem::path& path) {
  auto graph = MappedGraph::open(path);
  if (!graph.ok()) {
    std::fprintf(stderr, "%s\n", to_string(graph.error()).c_str());
    std::exit(1);
  }
  return std::move(graph).value();
}

double seconds_to_open(const std::filesystem::path& path) {
  const auto started = std::chrono::steady_clock::now();
  // The temporary graph is destroyed at the end of this statement, before the clock is read again,
  // so the figure includes closing the file as well as opening it.
  benchmark::DoNotOptimize(open_or_exit(path));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void open_file(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(open_or_exit(path));
  }
}

// Opens the large file once and the small file `small_opens` times per
// iteration, timing each side on its own.
void open_ratio(benchmark::State& state, const std::filesystem::path& large,
                const std::filesystem::path& small) {
  // Each iteration adds one large open and twenty small opens divided by twenty, so both sums hold
  // one open per iteration. For example, 1.2 ms large and 0.1 ms small give large_ms 1.2, small_ms
  // 0.1 and large/small 12.
  constexpr int kSmallOpens = 20;
  double large_seconds = 0.0;
  double small_seconds = 0.0;
  for (auto _ : state) {
    large_seconds += seconds_to_open(large);
    for (int i = 0; i < kSmallOpens; ++i) {
      small_seconds += seconds_to_open(small) / kSmallOpens;
    }
  }
  state.counters["large_ms"] = large_seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["small_ms"] = small_seconds * 1e3 / static_cast<double>(state.iterations());
  // Both sums cover the same iterations, so the ratio of the totals equals the ratio of the
  // per-iteration means.
  state.counters["large/small"] = large_seconds / small_seconds;
}

void BM_Open_Current_10M(benchmark::State& state) { open_file(state, files().large_current); }
void BM_Open_Current_10k(benchmark::State& state) { open_file(state, files().small_current); }
void BM_Open_Version3_10M(benchmark::State& state) { open_file(state, files().large_version3); }
void BM_Open_Version3_10k(benchmark::State& state) { open_file(state, files().small_version3); }
void BM_OpenRatio_Current(benchmark::State& state) {
  open_ratio(state, files().large_current, files().small_current);
}
void BM_OpenRatio_Version3(benchmark::State& state) {
  open_ratio(state, files().large_version3, files().small_version3);
}

// Query points spread over the large lattice (fixed seed).
std::vector<std::pair<double, double>> query_points() {
  // The fixed seed gives the same 4096 points in every run, drawn over the unjittered extent of
  // the large lattice.
  std::mt19937 random(99);
  std::uniform_real_distribution<double> lat(kSouth, kSouth + kLargeRows * kSpacingDeg);
  std::uniform_real_distribution<double> lon(kWest, kWest + kLargeCols * kSpacingDeg);
  std::vector<std::pair<double, double>> points(4096);
  for (auto& point : points) {
    point = {lat(random), lon(random)};
  }
  return points;
}

// The large graph is opened once and stays open for both lookup benchmarks, so lookups never
// include opening time.
const MappedGraph& large_graph() {
  static const MappedGraph graph = open_or_exit(files().large_current);
  return graph;
}

void BM_FindNearestRoutable(benchmark::State& state) {
  const MappedGraph& graph = large_graph();
  const auto points = query_points();
  std::size_t i = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    // Queries cycle through the points in order and wrap around, so a long run repeats the same
    // lookups.
    const auto& [lat, lon] = points[i++ % points.size()];
    // The benchmark argument is passed as the search distance; one cell runs for each value
    // registered below.
    const auto nearest = find_nearest_routable(graph, lat, lon, static_cast<double>(state.range(0)));
    found += nearest ? 1 : 0;
    benchmark::DoNotOptimize(nearest);
  }
  // This is the share of lookups that found a node; 0.5 means half of them did.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_FindWithin(benchmark::State& state) {
  const MappedGraph& graph = large_graph();
  const auto points = query_points();
  std::size_t i = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    const auto& [lat, lon] = points[i++ % points.size()];
    const auto within = find_within(graph, lat, lon, static_cast<double>(state.range(0)));
    nodes += within.size();
    benchmark::DoNotOptimize(within.data());
  }
  // This is the mean number of nodes returned per lookup.
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Open_Current_10M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open_Current_10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRatio_Current)->Unit(benchmark::kMillisecond);
// Large version-3 cells run a fixed three iterations and report milliseconds, which bounds how
// long the cell runs.
BENCHMARK(BM_Open_Version3_10M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Open_Version3_10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRatio_Version3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindNearestRoutable)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindWithin)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnvel_routing

int main(int argc, char** argv) {
  // The dereference relies on "off" parsing; no log lines then mix with the result table.
  common::logging::install(*common::logging::LevelFilter::parse("off"));
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the program with status 1 before any lattice file is written.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
