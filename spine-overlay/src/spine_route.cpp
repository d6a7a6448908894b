#include <iostream>

#include <fmt/format.h>

#include "spine_overlay/loop_removal.hpp"
#include "spine_overlay/path_join.hpp"
#include "spine_overlay/route.hpp"
#include "spine_overlay/stitch.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutePath;
using tarnvel_routing::RoutingProfile;

// One end of the spine: the node where the route joins or leaves the
// skeleton, and the leg between it and the route's own end (if any).
struct SpineEnd {
  std::uint32_t node;
  std::optional<RoutePath> leg;
};

// A route search without approach whose error text starts with `context`.
common::Result<RoutePath> search(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t from,
                                 std::uint32_t to, std::uint64_t max_steps, const char* context) {
  auto leg = route_leg(graph, profile, from, to, max_steps, std::nullopt);
  if (!leg.ok()) {
    return common::Error(std::string(context) + leg.error().message());
  }
  return leg;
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
common::Result<RoutePath> middle_piece(const MappedGraph& graph, const SpineOverlay& overlay,
                                       const RoutingProfile& profile, std::uint32_t spine_start,
                                       std::uint32_t spine_end, std::uint64_t max_steps, LegCache* cache) {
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
  return stitch_spine_route(graph, overlay, profile, spine_start, spine_end, macro->clusters,
                            macro->candidates, max_steps, cache);
}

}  // namespace

common::Result<MeasuredRoute> try_spine_global_route(const MappedGraph& graph, const SpineOverlay& overlay,
                                                     const RoutingProfile& profile, std::uint32_t start,
                                                     std::uint32_t end, std::uint64_t max_steps,
                                                     LoopRemoval loop_removal, LegCache* cache) {
  auto first = spine_end_for(graph, overlay, profile, start, max_steps, /*at_start=*/true);
  if (!first.ok()) {
    return std::move(first).error();
  }
  auto last = spine_end_for(graph, overlay, profile, end, max_steps, /*at_start=*/false);
  if (!last.ok()) {
    return std::move(last).error();
  }
  auto middle = middle_piece(graph, overlay, profile, first->node, last->node, max_steps, cache);
  if (!middle.ok()) {
    return std::move(middle).error();
  }

  // The pieces' costs are summed; the measures are taken over the whole
  // path once its loops are gone.
  std::vector<std::uint32_t> path;
  double cost = 0.0;
  for (const RoutePath* piece :
       {first->leg ? &*first->leg : nullptr, &*middle, last->leg ? &*last->leg : nullptr}) {
    if (piece != nullptr) {
      concat_u32(path, piece->nodes);
      cost += piece->cost;
    }
  }
  remove_path_loops_unless_disabled(path, loop_removal, std::cerr);
  return measure_route(graph, profile, std::move(path), cost);
}

}  // namespace spine_overlay
