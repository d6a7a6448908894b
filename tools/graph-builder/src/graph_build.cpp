/*
 * Runs the whole graph build from options to a checked file. It validates the default country and
 * opens the elevation tiles, reads the extract (and a boundary file when given), then assembles
 * the road network with node marks, junction kinds, elevations and resolved turn restrictions. The
 * graph file and optional charger file are written next. Last, the graph is reopened through the
 * routing reader to compare counts and count main-component nodes. A BuildSummary is filled step
 * by step along the way, and each stage runs inside a progress phase.
 */
#include "graph_builder/graph_build.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/thousands.hpp"
#include "graph_builder/charger_file.hpp"
#include "graph_builder/elevation_tiles.hpp"
#include "graph_builder/extract_reading.hpp"
#include "graph_builder/graph_file.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace graph_builder {
namespace {

// The edge record stores elevations as unsigned decimetres.
constexpr double kMaxStoredElevationM = 6553.5;

// 0 means no country, so a table bit b is stored as b + 1; e.g. a code at bit 5 becomes 6. No code
// given yields 0.
common::Result<std::uint8_t> country_number(const std::optional<std::string>& code) {
  if (!code) {
    return std::uint8_t{0};
  }
  const auto bit = tarnvel_routing::country_code_to_bit(*code);
  if (!bit) {
    return common::Error(fmt::format("default country \"{}\" is not a code of the country table", *code));
  }
  return static_cast<std::uint8_t>(*bit + 1);
}

common::Result<std::optional<ElevationTiles>> open_tiles(
    const std::optional<std::filesystem::path>& directory) {
  if (!directory) {
    // A missing directory is not an error; elevations then stay unknown.
    return std::optional<ElevationTiles>();
  }
  auto tiles = ElevationTiles::open_directory(*directory);
  if (!tiles) {
    return std::move(tiles).error();
  }
  return std::optional<ElevationTiles>(std::move(tiles).value());
}

// The extract, with the national boundaries from it or from the boundary
// file, and the fallback country set.
common::Result<ExtractContents> read_sources(const BuildOptions& options, std::uint8_t fallback_country,
                                             common::Progress& progress) {
  ExtractOptions extract_options;
  extract_options.roads.keep_closed_roads = options.keep_closed_roads;
  // The extract's own boundaries are collected only when no boundary file is given, so the two
  // sources never both fill the countries.
  extract_options.boundaries_from_extract = !options.boundary_file.has_value();
  auto contents = read_extract(options.input, extract_options, progress);
  if (!contents) {
    return std::move(contents).error();
  }
  if (options.boundary_file) {
    // The boundary file's outcomes go into the same list the extract pass fills.
    auto countries = read_country_polygons(*options.boundary_file, contents->boundary_outcomes, progress);
    if (!countries) {
      return std::move(countries).error();
    }
    contents->countries = std::move(countries).value();
  }
  // Set after either source has provided the polygons, so it applies whichever source was used.
  contents->countries.set_fallback(fallback_country);
  return contents;
}

// Elevation of every node; NaN where no tile covers it.
std::vector<float> node_elevations(const RoadNetwork& network, ElevationTiles* tiles,
                                   common::Progress& progress) {
  // NaN is the marker that edge_record later tests to decide whether an edge has elevation.
  std::vector<float> elevations(network.node_count(), std::numeric_limits<float>::quiet_NaN());
  if (tiles == nullptr) {
    return elevations;
  }
  for (NodeIndex n = 0; n < network.node_count(); ++n) {
    const LonLat position = network.position(n);
    if (const auto elevation = tiles->elevation_at(position.lat, position.lon)) {
      // The stored form is unsigned decimetres, and 6553.5 m is 65535 dm, so values are clamped
      // into 0..6553.5; e.g. -12 m becomes 0.
      elevations[n] = static_cast<float>(std::clamp(*elevation, 0.0, kMaxStoredElevationM));
    }
    // Progress is updated every 65536 nodes, with the node index also shown as the count.
    if (n % 65536 == 0) {
      progress.update(n, network.node_count(), n);
    }
  }
  return elevations;
}

std::unordered_map<NodeIndex, NodeMarks> marks_by_node(const ExtractContents& contents,
                                                       const RoadNetwork& network) {
  std::unordered_map<NodeIndex, NodeMarks> marks;
  for (const auto& [osm_id, mark] : contents.node_marks) {
    // Marked nodes that did not end up in the network, e.g. on a way that was not kept, are
    // dropped.
    if (const auto node = network.node_of_osm_id(osm_id)) {
      marks.emplace(*node, mark);
    }
  }
  return marks;
}

// The road network and everything derived from it.
common::Result<AssembledGraph> assemble_graph(const ExtractContents& contents, ElevationTiles* tiles,
                                              BuildSummary& summary, common::Progress& progress) {
  auto network = build_road_network(contents.roads, contents.locations);
  if (!network) {
    return std::move(network).error();
  }
  AssembledGraph graph{std::move(network).value(), {}, {}, {}, {}};
  // Marks are computed first because compute_junction_kinds reads them.
  graph.marks = marks_by_node(contents, graph.network);
  graph.junction_kinds = compute_junction_kinds(graph.network, contents.roads, graph.marks);
  graph.elevations = node_elevations(graph.network, tiles, progress);
  graph.restriction_pairs =
      resolve_turn_restrictions(contents.restrictions, contents.roads, graph.network, summary.restrictions);
  summary.nodes = graph.network.node_count();
  summary.edges = graph.network.edge_count();
  summary.road_ways = contents.roads.ways().size();
  summary.closed_ways_left_out = contents.roads.closed_ways_left_out();
  summary.missing_way_nodes = graph.network.missing_way_nodes();
  return graph;
}

// Creates the directory a file is to be written into, when it is missing.
common::Status create_parent_directory(const std::filesystem::path& file) {
  const auto parent = file.parent_path();
  std::error_code error;
  // A bare file name has an empty parent, meaning the working directory, and nothing is created.
  // An error from is_directory itself is not reported; only create_directories can fail the call.
  if (!parent.empty() && !std::filesystem::is_directory(parent, error)) {
    std::filesystem::create_directories(parent, error);
    if (error) {
      return common::Error(fmt::format("create directory {} for {}: {}", parent.string(),
                                       file.filename().string(), error.message()));
    }
  }
  return {};
}

common::Status write_outputs(const BuildOptions& options, const ExtractContents& contents,
                             const AssembledGraph& graph, BuildSummary& summary) {
  if (auto status = create_parent_directory(options.output); !status) {
    return status;
  }
  // The cell size may be coarser than requested; see choose_cell_size.
  const float cell_size = choose_cell_size(graph.network.positions(), options.cell_size_deg);
  const auto written =
      write_graph_file(graph, contents.roads, contents.labels, contents.countries, cell_size, options.output);
  if (!written) {
    return written.error();
  }
  summary.graph_bytes = written->bytes;
  summary.edges_with_elevation = written->edges_with_elevation;
  summary.edges_with_country = written->edges_with_country;
  summary.nodes_with_junction_kind = written->nodes_with_junction_kind;
  // The charger file is written only after the graph file has succeeded.
  if (options.chargers_output) {
    if (auto status = create_parent_directory(*options.chargers_output); !status) {
      return status;
    }
    if (auto status = write_charger_file(*options.chargers_output, contents.stations); !status) {
      return status;
    }
  }
  return {};
}

// Opens the written graph through the reader and counts its main component.
common::Status check_written_graph(const std::filesystem::path& output, BuildSummary& summary) {
  auto graph = tarnvel_routing::MappedGraph::open(output);
  if (!graph) {
    return std::move(graph).error().with_context(fmt::format("reopen written graph {}", output.string()));
  }
  // The reopened node and edge counts must match what was assembled, or the build fails.
  if (graph->node_count() != summary.nodes || graph->edge_count() != summary.edges) {
    return common::Error(fmt::format("reopened graph {} has {} nodes and {} edges, written were {} and {}",
                                     output.string(), graph->node_count(), graph->edge_count(), summary.nodes,
                                     summary.edges));
  }
  for (NodeIndex n = 0; n < graph->node_count(); ++n) {
    // Adds to whatever value the summary already holds.
    summary.main_component_nodes += graph->in_main_component(n) ? 1u : 0u;
  }
  return {};
}

}  // namespace

common::Result<BuildSummary> build_graph(const BuildOptions& options, common::Progress& progress) {
  const auto started = std::chrono::steady_clock::now();
  // Checked before any file is read, so a bad code fails fast.
  const auto fallback_country = country_number(options.default_country);
  if (!fallback_country) {
    return fallback_country.error();
  }
  auto tiles = open_tiles(options.elevation_directory);
  if (!tiles) {
    return std::move(tiles).error();
  }
  const auto contents = read_sources(options, *fallback_country, progress);
  if (!contents) {
    return contents.error();
  }

  BuildSummary summary;
  // Copied before assembly; it holds outcomes from whichever boundary source was used.
  summary.boundaries = contents->boundary_outcomes;
  summary.chargers = contents->stations.size();
  progress.start_phase("road graph");
  // tiles holds a Result wrapping an optional; the tiles are passed by pointer only when a
  // directory was given.
  const auto graph = assemble_graph(*contents, tiles->has_value() ? &**tiles : nullptr, summary, progress);
  if (!graph) {
    return graph.error();
  }
  if (tiles->has_value()) {
    // Read after assembly, since tiles are consulted during node_elevations.
    summary.elevation_problems = (*tiles)->tile_problems();
  }
  progress.finish_phase(fmt::format("{} nodes, {} edges", common::group_thousands(summary.nodes),
                                    common::group_thousands(summary.edges)));

  progress.start_phase("write");
  if (auto status = write_outputs(options, *contents, *graph, summary); !status) {
    return std::move(status).error();
  }
  // Runs after writing, and inside the write phase, so a file the reader rejects fails the build.
  if (auto status = check_written_graph(options.output, summary); !status) {
    return std::move(status).error();
  }
  progress.finish_phase(fmt::format("{} bytes", common::group_thousands(summary.graph_bytes)));
  // Covers everything from validation through the final check.
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return summary;
}

}  // namespace graph_builder
