#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "graph_builder/country_polygons.hpp"
#include "graph_builder/junction_kinds.hpp"
#include "graph_builder/label_pools.hpp"
#include "graph_builder/road_network.hpp"
#include "graph_builder/road_ways.hpp"
#include "graph_builder/turn_restrictions.hpp"

namespace graph_builder {

// The road graph with everything derived from it, ready to be written.
struct AssembledGraph {
  RoadNetwork network;
  std::unordered_map<NodeIndex, NodeMarks> marks;
  std::vector<std::uint8_t> junction_kinds;  // by node
  std::vector<float> elevations;             // by node, metres; NaN where unknown
  std::vector<RestrictionPair> restriction_pairs;
};

// What writing found out about the file.
struct WrittenGraph {
  std::uint64_t bytes = 0;
  std::uint32_t edges_with_elevation = 0;
  std::uint32_t edges_with_country = 0;
  std::uint32_t nodes_with_junction_kind = 0;
};

// Grids with more cells than this get coarser cells.
inline constexpr double kMaxGridCells = 16.0 * 1024 * 1024;

// The requested cell size, doubled until the grid over the points has at
// most kMaxGridCells cells.
float choose_cell_size(std::span<const LonLat> positions, float requested);

// Writes the graph file (the current version, every section) through the
// project's graph writer: nodes with junction kinds and exit labels, edges
// with their way's attributes, the country at the edge's midpoint and the
// elevations of both ends when both are known, the label pools and the
// restriction pairs.
common::Result<WrittenGraph> write_graph_file(const AssembledGraph& graph, const RoadWays& roads,
                                              const LabelPools& labels, const CountryPolygons& countries,
                                              float cell_size_deg, const std::filesystem::path& output);

}  // namespace graph_builder
