/*
 * Finds graph nodes near a point or near another node using tarnvel_routing::find_nearest with a
 * node filter. It tries a fixed ladder of growing radii and returns the first hit, so a close
 * match costs only a small search.
 */
#include <algorithm>
#include <array>

#include "spine_overlay/route.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::MappedGraph;

constexpr std::array<double, 7> kChargerRadiiM = {150.0, 300.0, 600.0, 1000.0, 1500.0, 2500.0, 5000.0};
constexpr std::array<double, 4> kSkeletonRadiiM = {5000.0, 15000.0, 50000.0, 150000.0};

// Nodes that belong to a cluster of the overlay.
struct SkeletonNode {
  // Held by reference, so the overlay must outlive the filter.
  const SpineOverlay& overlay;
  bool operator()(tarnvel_routing::NodeIndex v) const noexcept {
    return overlay.cluster_of_node(v).has_value();
  }
};

template <typename Test>
std::optional<std::uint32_t> nearest(const MappedGraph& graph, const Test& test, double lat, double lon,
                                     double radius_m) {
  const auto found = tarnvel_routing::find_nearest(graph, test, lat, lon, radius_m);
  if (!found) {
    return std::nullopt;
  }
  return found->node;
}

}  // namespace

std::optional<std::uint32_t> snap_global_routable(const MappedGraph& graph, double lat, double lon,
                                                  double radius_m) {
  return nearest(graph, tarnvel_routing::RoutableNode{graph}, lat, lon, radius_m);
}

bool is_local_node(const MappedGraph& graph, std::uint32_t node) {
  return tarnvel_routing::LocalNode{graph}(node);
}

// For a maximum of 400 m the searches run at 150, 300 and then 400 m, stopping there because 400
// reached the maximum. For a maximum of 8000 m all seven rungs run, followed by one last search at
// 8000 m.
std::optional<std::uint32_t> snap_charger_local(const MappedGraph& graph, double lat, double lon,
                                                double max_radius_m) {
  const tarnvel_routing::LocalNode local{graph};
  double previous = 0.0;
  bool tried_any = false;
  for (const double ladder_radius : kChargerRadiiM) {
    const double radius = std::min(ladder_radius, max_radius_m);
    if (tried_any && radius <= previous) {
      continue;
    }
    if (auto node = nearest(graph, local, lat, lon, radius)) {
      return node;
    }
    tried_any = true;
    previous = radius;
    if (radius >= max_radius_m) {
      return std::nullopt;
    }
  }
  // Reached only when every rung missed and the maximum lies beyond the last rung of 5000 m.
  if (max_radius_m > kChargerRadiiM.back()) {
    return nearest(graph, local, lat, lon, max_radius_m);
  }
  return std::nullopt;
}

// Looks for any cluster member around the node's own position, widening to at most 150 km.
std::optional<std::uint32_t> nearest_skeleton_node(const MappedGraph& graph, const SpineOverlay& overlay,
                                                   std::uint32_t node) {
  const tarnvel_routing::NodePosition position = graph.node_lat_lon(node);
  const SkeletonNode skeleton{overlay};
  for (const double radius : kSkeletonRadiiM) {
    if (auto found = nearest(graph, skeleton, position.lat, position.lon, radius)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace spine_overlay
