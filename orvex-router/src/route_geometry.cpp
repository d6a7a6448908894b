/*
 * Turns a routed node path into per-node coordinates, per-edge speed limits and a distance-keyed
 * elevation profile. The last two walk each consecutive node pair, find the connecting edge with
 * spine_overlay::edge_between and read its data from the mapped graph.
 */
#include "orvex_router/route_geometry.hpp"

#include "spine_overlay/path_metrics.hpp"

namespace orvex_router {

std::vector<GeoPoint> build_polyline(const tarnvel_routing::MappedGraph& graph,
                                     std::span<const std::uint32_t> path) {
  std::vector<GeoPoint> polyline;
  polyline.reserve(path.size());
  for (const std::uint32_t node : path) {
    const tarnvel_routing::NodePosition position = graph.node_lat_lon(node);
    polyline.push_back({static_cast<double>(position.lat), static_cast<double>(position.lon)});
  }
  return polyline;
}

std::vector<std::uint32_t> build_segment_speeds(std::span<const std::uint32_t> path,
                                                const tarnvel_routing::MappedGraph& graph) {
  std::vector<std::uint32_t> speeds;
  // A path of fewer than two nodes has no edge, so the result is empty.
  if (path.size() < 2) {
    return speeds;
  }
  speeds.reserve(path.size() - 1);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const auto edge = spine_overlay::edge_between(graph, path[i], path[i + 1]);
    // A pair with no connecting edge still gets an entry, 0, so entry i always belongs to path[i]
    // to path[i+1].
    speeds.push_back(edge ? graph.edge(*edge).max_speed_kmh : 0U);
  }
  return speeds;
}

std::vector<ProfileSample> build_elevation_profile(std::span<const std::uint32_t> path,
                                                   const tarnvel_routing::MappedGraph& graph) {
  std::vector<ProfileSample> profile;
  if (path.size() < 2) {
    return profile;
  }
  double distance = 0.0;
  // At distance 0 the gap test below compares 500 m against kElevationSampleGapM.
  double last_sample = -500.0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const auto edge_index = spine_overlay::edge_between(graph, path[i], path[i + 1]);
    // A pair without an edge adds no distance to the profile.
    if (!edge_index) {
      continue;
    }
    const tarnvel_routing::EdgeInfo edge = graph.edge(*edge_index);
    // Edges without elevation still advance the distance, so later samples keep their place along
    // the route.
    if (!edge.has_elevation) {
      distance += edge.length_m;
      continue;
    }
    // The start sample is written only after a gap; after an elevated edge the gap is 0, since
    // that edge's end sample already marks this point.
    if (distance - last_sample >= kElevationSampleGapM) {
      profile.push_back({distance, edge.elevation_from_m});
    }
    distance += edge.length_m;
    // Every elevated edge adds its end sample.
    profile.push_back({distance, edge.elevation_to_m});
    last_sample = distance;
  }
  return profile;
}

}  // namespace orvex_router
