/*
 * Turns simulated edges into cumulative distances and maps leg-end path indices onto them.
 * running_distances has one more entry than there are edges, so entry k is the distance at path
 * node k.
 */
#include "orvex_router/route_positions.hpp"

#include <algorithm>

namespace orvex_router {

std::vector<double> running_distances(std::span<const SimEdge> edges, double start_m) {
  std::vector<double> distances;
  distances.reserve(edges.size() + 1);
  double distance = start_m;
  distances.push_back(distance);
  for (const SimEdge& edge : edges) {
    distance += edge.distance_m;
    distances.push_back(distance);
  }
  return distances;
}

std::vector<double> leg_end_positions(const MultiLegRoute& route, std::span<const SimEdge> edges,
                                      double start_m) {
  const std::vector<double> distances = running_distances(edges, start_m);
  std::vector<double> positions;
  positions.reserve(route.leg_end_path_indices.size());
  for (const std::size_t node : route.leg_end_path_indices) {
    // Indices past the last node clamp to the total; with 3 edges there are 4 distances, and index
    // 7 reads distances[3].
    positions.push_back(distances[std::min(node, distances.size() - 1)]);
  }
  return positions;
}

}  // namespace orvex_router
