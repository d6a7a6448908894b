// Prints the planner's answer for many random trips, one line per trip, so
// that two builds can be compared with diff: a change meant to keep every
// answer must leave the output byte for byte the same.
//
//   plan_answers_dump --graph G --overlay O [--pairs N] [--seed S] [--profile ev|car|shortest]
//   plan_answers_dump --grid ROWSxCOLS [--dir D] [--pairs N] ...
//   plan_answers_dump --graph G --overlay O --trips bench/data/liechtenstein-pairs.tsv
//
// The first form plans over a graph and overlay on disk (for example the
// sample region of scripts/build-sample.sh); the second writes a synthetic
// grid (bench/synthetic_graph.hpp) into D, builds its overlay with the
// overlay builder's defaults and plans over that.
//
// Trips come in three kinds, by index modulo 3: between the coordinates of
// two routable nodes, between the same kind of nodes given as hints, and
// between two random points of the graph's bounding box (which may be too
// far from any road). With --trips, the trips are read from a file instead
// (one trip a line: start lon, start lat, end lon, end lat, as the plan
// benchmark's pairs). Each line reads
//   <index> <start lat,lon> <end lat,lon> <path hash> <distance_m> <cost> <energy_wh> <time_s>
// with the measures as hexadecimal floats (every bit shows), or
//   <index> <start lat,lon> <end lat,lon> error: <the error's text>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/logging.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/spine_plan.hpp"
#include "spine_overlay/builder/overlay_build.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "synthetic_graph.hpp"
#include "tarnvel_routing/spatial.hpp"
#include "trip_pairs.hpp"

namespace orvex_bench {
namespace {

using orvex_router::LegEndpoint;
using orvex_router::SpineRoutingContext;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::RoutingProfile;

constexpr std::uint64_t kSpineMaxSteps = 30'000'000;  // what the EV routing service passes

struct Options {
  std::string graph;
  std::string overlay;
  std::string grid;
  std::string directory = "build/bench-data";
  std::size_t pairs = 300;
  std::uint64_t seed = 20250919;
  std::string profile = "ev";
  std::string trips_file;
  double spine_min_trip_km = 60.0;
};

common::Result<RoutingProfile> profile_named(const std::string& name) {
  if (name == "ev") {
    return RoutingProfile(tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{}));
  }
  if (name == "car") {
    return RoutingProfile(tarnvel_routing::CarProfile::with_builtin_tables("car", false));
  }
  if (name == "shortest") {
    return RoutingProfile(tarnvel_routing::CarProfile::with_builtin_tables("shortest", true));
  }
  return common::Error("unknown profile \"" + name + "\" (ev, car or shortest)");
}

common::Result<SyntheticGridSpec> parse_grid(const std::string& text) {
  unsigned rows = 0;
  unsigned cols = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%ux%u%c", &rows, &cols, &tail) != 2 || rows < 2 || cols < 2) {
    return common::Error("invalid grid \"" + text + "\" (ROWSxCOLS, at least 2x2)");
  }
  SyntheticGridSpec spec;
  spec.rows = rows;
  spec.cols = cols;
  return spec;
}

// The grid with an overlay built by the overlay builder with its defaults.
common::Result<std::unique_ptr<SpineRoutingContext>> grid_context(const SyntheticGridSpec& spec,
                                                                  const std::filesystem::path& directory) {
  auto path = ensure_synthetic_grid(spec, directory);
  if (!path.ok()) {
    return std::move(path).error();
  }
  auto graph = MappedGraph::open(*path);
  if (!graph.ok()) {
    return std::move(graph).error();
  }
  auto progress = common::Progress::silent();
  auto built =
      spine_overlay::builder::build_overlay(*graph, spine_overlay::builder::BuildOptions{}, progress);
  if (!built.ok()) {
    return std::move(built).error();
  }
  const auto counts = built->contents.graph;
  auto overlay = spine_overlay::SpineOverlay::from_bytes(
      spine_overlay::OverlayWriter(std::move(built->contents)).bytes(), counts);
  if (!overlay.ok()) {
    return std::move(overlay).error();
  }
  return std::make_unique<SpineRoutingContext>(std::move(graph).value(), std::move(overlay).value(),
                                               std::vector<routing_store::ChargerRecord>{});
}

common::Result<std::unique_ptr<SpineRoutingContext>> load_context(const Options& options) {
  if (!options.grid.empty()) {
    auto spec = parse_grid(options.grid);
    if (!spec.ok()) {
      return std::move(spec).error();
    }
    return grid_context(*spec, options.directory);
  }
  auto loaded = SpineRoutingContext::load(options.graph, options.overlay);
  if (!loaded.ok()) {
    return std::move(loaded).error();
  }
  return std::make_unique<SpineRoutingContext>(std::move(loaded).value());
}

struct Box {
  double south = std::numeric_limits<double>::max();
  double north = std::numeric_limits<double>::lowest();
  double west = std::numeric_limits<double>::max();
  double east = std::numeric_limits<double>::lowest();
};

Box bounding_box(const MappedGraph& graph) {
  Box box;
  for (NodeIndex node = 0; node < graph.node_count(); ++node) {
    const auto at = graph.node_lat_lon(node);
    box.south = std::min(box.south, static_cast<double>(at.lat));
    box.north = std::max(box.north, static_cast<double>(at.lat));
    box.west = std::min(box.west, static_cast<double>(at.lon));
    box.east = std::max(box.east, static_cast<double>(at.lon));
  }
  return box;
}

struct Trip {
  LegEndpoint start;
  LegEndpoint end;
};

// The trips of one run; the same seed gives the same trips on the same graph.
class TripMaker {
 public:
  TripMaker(const MappedGraph& graph, std::uint64_t seed)
      : graph_(graph), random_(seed), any_node_(0, graph.node_count() - 1), box_(bounding_box(graph)) {}

  Trip make(std::size_t index) {
    switch (index % 3) {
      case 0:
        return {at_node(routable_node(), false), at_node(routable_node(), false)};
      case 1:
        return {at_node(routable_node(), true), at_node(routable_node(), true)};
      default:
        return {somewhere(), somewhere()};
    }
  }

 private:
  NodeIndex routable_node() {
    const tarnvel_routing::RoutableNode routable{graph_};
    NodeIndex node = any_node_(random_);
    while (!routable(node)) {
      node = any_node_(random_);
    }
    return node;
  }

  LegEndpoint at_node(NodeIndex node, bool as_hint) const {
    const auto at = graph_.node_lat_lon(node);
    return {static_cast<double>(at.lat), static_cast<double>(at.lon),
            as_hint ? std::optional<std::uint32_t>(node) : std::nullopt};
  }

  LegEndpoint somewhere() {
    std::uniform_real_distribution<double> lat(box_.south, box_.north);
    std::uniform_real_distribution<double> lon(box_.west, box_.east);
    const double chosen_lat = lat(random_);
    return {chosen_lat, lon(random_), std::nullopt};
  }

  const MappedGraph& graph_;
  std::mt19937_64 random_;
  std::uniform_int_distribution<NodeIndex> any_node_;
  Box box_;
};

// FNV-1a over the node indices and OSM ids of a route.
std::uint64_t path_hash(const orvex_router::DistanceRouteResult& route) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (value >> (8 * byte)) & 0xFFU;
      hash *= 1099511628211ULL;
    }
  };
  mix(route.path.size());
  for (const std::uint32_t node : route.path) {
    mix(node);
  }
  mix(route.osm_ids.size());
  for (const std::int64_t id : route.osm_ids) {
    mix(static_cast<std::uint64_t>(id));
  }
  return hash;
}

void print_answer(std::size_t index, const Trip& trip,
                  const common::Result<orvex_router::DistanceRouteResult>& answer) {
  std::printf("%zu %.7f,%.7f %.7f,%.7f ", index, trip.start.lat, trip.start.lon, trip.end.lat, trip.end.lon);
  if (!answer.ok()) {
    std::printf("error: %s\n", common::to_string(answer.error()).c_str());
    return;
  }
  std::printf("%016" PRIx64 " %a %a %a %a\n", path_hash(*answer), answer->distance_m, answer->cost,
              answer->energy_wh, answer->time_s);
}

// The trips of a file of trip pairs.
std::vector<Trip> read_trips(const std::string& path) {
  std::vector<Trip> trips;
  for (const orvex_bench::TripPair& pair : orvex_bench::read_trip_pairs(path)) {
    Trip trip;
    trip.start.lon = pair.from_lon;
    trip.start.lat = pair.from_lat;
    trip.end.lon = pair.to_lon;
    trip.end.lat = pair.to_lat;
    trips.push_back(trip);
  }
  return trips;
}

int run(const Options& options) {
  auto profile = profile_named(options.profile);
  if (!profile.ok()) {
    std::fprintf(stderr, "plan_answers_dump: %s\n", common::to_string(profile.error()).c_str());
    return 2;
  }
  auto context = load_context(options);
  if (!context.ok()) {
    std::fprintf(stderr, "plan_answers_dump: %s\n", common::to_string(context.error()).c_str());
    return 1;
  }
  const SpineRoutingContext& loaded = **context;
  const auto plan = [&](std::size_t index, const Trip& trip) {
    print_answer(index, trip,
                 orvex_router::plan_route_extras_with_hints(*profile, kSpineMaxSteps, &loaded, trip.start,
                                                            trip.end, options.spine_min_trip_km));
  };
  if (!options.trips_file.empty()) {
    const std::vector<Trip> listed = read_trips(options.trips_file);
    if (listed.empty()) {
      std::fprintf(stderr, "plan_answers_dump: no trips in %s\n", options.trips_file.c_str());
      return 1;
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
      plan(index, listed[index]);
    }
    return 0;
  }
  TripMaker trips(loaded.graph(), options.seed);
  for (std::size_t index = 0; index < options.pairs; ++index) {
    plan(index, trips.make(index));
  }
  return 0;
}

}  // namespace
}  // namespace orvex_bench

int main(int argc, char** argv) {
  common::logging::install(
      common::logging::LevelFilter::parse("warn").value_or(common::logging::LevelFilter::info()));
  orvex_bench::Options options;
  CLI::App app{"Prints the planner's answers for random trips, one line each, for before/after diffs."};
  auto* graph = app.add_option("--graph", options.graph, "road graph file");
  auto* overlay = app.add_option("--overlay", options.overlay, "spine overlay file of that graph");
  auto* grid = app.add_option("--grid", options.grid, "a synthetic grid ROWSxCOLS instead of files");
  graph->needs(overlay);
  overlay->needs(graph);
  grid->excludes(graph);
  app.add_option("--dir", options.directory, "where the synthetic grid's graph file is kept")
      ->capture_default_str();
  app.add_option("--pairs", options.pairs, "how many trips")->capture_default_str();
  app.add_option("--seed", options.seed, "random seed of the trips")->capture_default_str();
  app.add_option("--profile", options.profile, "ev, car or shortest")->capture_default_str();
  app.add_option("--trips", options.trips_file, "plan the trips of this file (lon lat lon lat a line)");
  app.add_option("--spine-min-trip-km", options.spine_min_trip_km,
                 "trips shorter than this are planned directly first")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (options.grid.empty() && options.graph.empty()) {
    std::fprintf(stderr, "plan_answers_dump: give --graph and --overlay, or --grid\n");
    return 2;
  }
  return orvex_bench::run(options);
}
