#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"

namespace spine_overlay {

// A route over the road graph with its measures: the OSM id of every node,
// the node path, its length, the search cost it was found at, its traction
// energy and its travel time. What a planner answers, whichever search
// found the path.
struct MeasuredRoute {
  std::vector<std::int64_t> osm_ids;
  std::vector<std::uint32_t> path;
  double distance_m = 0.0;
  double cost = 0.0;
  double energy_wh = 0.0;
  double time_s = 0.0;
};

// Measures a whole node path under the profile (path_metrics.hpp): its OSM
// ids, length, energy and travel time. `cost` is the search cost the path
// was found at and is carried as it is.
MeasuredRoute measure_route(const tarnvel_routing::MappedGraph& graph,
                            const tarnvel_routing::RoutingProfile& profile, std::vector<std::uint32_t> path,
                            double cost);

// The OSM ids of a node path.
std::vector<std::int64_t> osm_ids_of(const tarnvel_routing::MappedGraph& graph,
                                     std::span<const std::uint32_t> nodes);

}  // namespace spine_overlay
