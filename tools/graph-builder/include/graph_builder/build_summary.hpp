#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph_builder/boundary_relations.hpp"
#include "graph_builder/turn_restrictions.hpp"

namespace graph_builder {

// What one build made, for the summary at the end of a run.
struct BuildSummary {
  std::uint32_t nodes = 0;
  std::uint32_t edges = 0;
  std::size_t road_ways = 0;
  std::size_t closed_ways_left_out = 0;
  std::size_t missing_way_nodes = 0;
  RestrictionStats restrictions;
  std::uint32_t main_component_nodes = 0;
  std::uint32_t edges_with_elevation = 0;
  std::uint32_t edges_with_country = 0;
  std::uint32_t nodes_with_junction_kind = 0;
  std::vector<BoundaryOutcome> boundaries;
  std::vector<std::string> elevation_problems;
  std::size_t chargers = 0;
  std::uint64_t graph_bytes = 0;
  double seconds = 0.0;
};

// The summary as printed at the end of a run, one fact per line.
std::string format_summary(const BuildSummary& summary);

}  // namespace graph_builder
