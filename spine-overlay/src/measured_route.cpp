/*
 * Turns a node path and its search cost into a measured route: each node's OSM id, the length, the
 * energy and the travel time, all read from the graph under the profile; the cost is passed
 * through unchanged.
 */
#include "spine_overlay/measured_route.hpp"

#include "spine_overlay/path_metrics.hpp"

namespace spine_overlay {

MeasuredRoute measure_route(const tarnvel_routing::MappedGraph& graph,
                            const tarnvel_routing::RoutingProfile& profile, std::vector<std::uint32_t> path,
                            double cost) {
  MeasuredRoute route;
  route.osm_ids = osm_ids_of(graph, path);
  route.distance_m = graph_path_length_m_pub(graph, path);
  route.cost = cost;
  route.energy_wh = leg_energy(graph, path, profile);
  route.time_s = graph_path_travel_time_s(graph, path, profile);
  // The path moves in last, after every measurement has read it.
  route.path = std::move(path);
  return route;
}

std::vector<std::int64_t> osm_ids_of(const tarnvel_routing::MappedGraph& graph,
                                     std::span<const std::uint32_t> nodes) {
  std::vector<std::int64_t> ids;
  ids.reserve(nodes.size());
  for (const std::uint32_t node : nodes) {
    ids.push_back(graph.node_osm_id(node));
  }
  return ids;
}

}  // namespace spine_overlay
