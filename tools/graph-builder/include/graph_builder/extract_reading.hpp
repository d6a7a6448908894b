#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "graph_builder/boundary_relations.hpp"
#include "graph_builder/charging_stations.hpp"
#include "graph_builder/country_polygons.hpp"
#include "graph_builder/junction_kinds.hpp"
#include "graph_builder/label_pools.hpp"
#include "graph_builder/node_locations.hpp"
#include "graph_builder/road_ways.hpp"
#include "graph_builder/turn_restrictions.hpp"

namespace graph_builder {

struct ExtractOptions {
  RoadWayOptions roads;
  // Take the national boundaries from the extract itself (else the caller
  // reads a boundary file with read_country_polygons).
  bool boundaries_from_extract = true;
};

// What the build keeps of an extract.
struct ExtractContents {
  LabelPools labels;
  RoadWays roads;
  std::vector<TurnRestriction> restrictions;
  NodeLocations locations;
  std::unordered_map<std::int64_t, NodeMarks> node_marks;  // wanted nodes with useful tags
  std::vector<ChargingStation> stations;
  CountryPolygons countries;
  std::vector<BoundaryOutcome> boundary_outcomes;
  std::uint64_t relations_read = 0;
  std::uint64_t ways_read = 0;
  std::uint64_t nodes_read = 0;
};

// Reads the extract in three passes, holding only what the graph needs:
// relations (turn restrictions, national boundaries), ways (car roads,
// boundary member ways, charging stations drawn as ways), and nodes (the
// locations of the nodes of those ways, road node tags, charging stations).
common::Result<ExtractContents> read_extract(const std::filesystem::path& input,
                                             const ExtractOptions& options, common::Progress& progress);

// The national boundaries of a boundary file (any .osm.pbf or .osm holding
// the boundary relations with their ways and nodes).
common::Result<CountryPolygons> read_country_polygons(const std::filesystem::path& path,
                                                      std::vector<BoundaryOutcome>& outcomes,
                                                      common::Progress& progress);

}  // namespace graph_builder
