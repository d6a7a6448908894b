#include <iostream>

#include <fmt/format.h>

#include "spine_overlay/loop_removal.hpp"
#include "spine_overlay/path_join.hpp"
#include "spine_overlay/path_metrics.hpp"
#include "spine_overlay/route.hpp"
#include "spine_overlay/stitch.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;

// A stretch of the route: its nodes and search cost.
struct Piece {
  std::vector<std::uint32_t> nodes;
  double cost = 0.0;
};

// One end of the spine: the node where the route joins or leaves the
// skeleton, and the leg between it and the route's own end (if any).
struct SpineEnd {
  std::uint32_t node;
  std::optional<Piece> leg;
};

common::Result<Piece> search(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t from,
                             std::uint32_t to, std::uint64_t max_steps, const char* context) {
  auto found = tarnvel_routing::find_route_with_approach(graph, from, to, profile, max_steps, std::nullopt);
  if (const auto* error = std::get_if<tarnvel_routing::RouteFindError>(&found)) {
    return common::Error(std::string(context) + error->message());
  }
  auto& path = std::get<tarnvel_routing::RoutePath>(found);
  return Piece{std::move(path.nodes), path.cost};
}

// Joins the route's end at `node` to the skeleton: directly when the node
// is a cluster member, else by a search to or from the nearest member.
common::Result<SpineEnd> spine_end_for(const MappedGraph& graph, const SpineOverlay& overlay,
                                       const RoutingProfile& profile, std::uint32_t node,
                                       std::uint64_t max_steps, bool at_start) {
  if (overlay.cluster_of_node(node)) {
    return SpineEnd{node, std::nullopt};
  }
  const std::optional<std::uint32_t> skeleton = nearest_skeleton_node(graph, overlay, node);
  if (!skeleton) {
    return common::Error(at_start ? "no skeleton node near start (searched up to 150 km)"
                                  : "no skeleton node near end (searched up to 150 km)");
  }
  auto leg = at_start ? search(graph, profile, node, *skeleton, max_steps, "A* start\u2192skeleton: ")
                      : search(graph, profile, *skeleton, node, max_steps, "A* skeleton\u2192end: ");
  if (!leg.ok()) {
    return std::move(leg).error();
  }
  return SpineEnd{*skeleton, std::move(leg).value()};
}

// The stretch between the two spine ends, over the overlay.
common::Result<Piece> middle_piece(const MappedGraph& graph, const SpineOverlay& overlay,
                                   const RoutingProfile& profile, std::uint32_t spine_start,
                                   std::uint32_t spine_end, std::uint64_t max_steps) {
  const auto start_cluster = overlay.cluster_of_node(spine_start);
  if (!start_cluster) {
    return common::Error("spine_start not on skeleton (internal bug)");
  }
  const auto end_cluster = overlay.cluster_of_node(spine_end);
  if (!end_cluster) {
    return common::Error("spine_end not on skeleton (internal bug)");
  }
  if (*start_cluster == *end_cluster) {
    return search(graph, profile, spine_start, spine_end, max_steps, "A* same-cluster: ");
  }
  const auto macro = macro_dijkstra(overlay, graph, profile, *start_cluster, *end_cluster);
  if (!macro) {
    return common::Error(
        fmt::format("macro spine search could not connect clusters {} -> {}", *start_cluster, *end_cluster));
  }
  auto stitched = stitch_spine_route(graph, overlay, profile, spine_start, spine_end, macro->clusters,
                                     macro->candidates, max_steps);
  if (!stitched.ok()) {
    return std::move(stitched).error();
  }
  return Piece{std::move(stitched->nodes), stitched->cost};
}

}  // namespace

common::Result<SpineRoute> try_spine_global_route(const MappedGraph& graph, const SpineOverlay& overlay,
                                                  const RoutingProfile& profile, std::uint32_t start,
                                                  std::uint32_t end, std::uint64_t max_steps,
                                                  LoopRemoval loop_removal) {
  auto first = spine_end_for(graph, overlay, profile, start, max_steps, /*at_start=*/true);
  if (!first.ok()) {
    return std::move(first).error();
  }
  auto last = spine_end_for(graph, overlay, profile, end, max_steps, /*at_start=*/false);
  if (!last.ok()) {
    return std::move(last).error();
  }
  auto middle = middle_piece(graph, overlay, profile, first->node, last->node, max_steps);
  if (!middle.ok()) {
    return std::move(middle).error();
  }

  SpineRoute route;
  for (const Piece* piece :
       {first->leg ? &*first->leg : nullptr, &*middle, last->leg ? &*last->leg : nullptr}) {
    if (piece != nullptr) {
      concat_u32(route.path, piece->nodes);
      route.cost += piece->cost;
    }
  }
  remove_path_loops_unless_disabled(route.path, loop_removal, std::cerr);
  route.osm_ids = osm_ids_of(graph, route.path);
  route.distance_m = graph_path_length_m_pub(graph, route.path);
  route.energy_wh = leg_energy(graph, route.path, profile);
  route.time_s = graph_path_travel_time_s(graph, route.path, profile);
  return route;
}

}  // namespace spine_overlay
