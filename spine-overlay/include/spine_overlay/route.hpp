#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "spine_overlay/leg_cache.hpp"
#include "spine_overlay/loop_removal.hpp"
#include "spine_overlay/measured_route.hpp"
#include "spine_overlay/overlay.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace spine_overlay {

// The clusters a macro route passes and the candidates between them.
struct MacroPath {
  std::vector<std::uint32_t> clusters;
  std::vector<std::uint32_t> candidates;
};

// The nearest routable node within `radius_m`.
std::optional<std::uint32_t> snap_global_routable(const tarnvel_routing::MappedGraph& graph, double lat,
                                                  double lon, double radius_m);

// The nearest local node (off motorways and trunk roads), searched within
// growing radii up to `max_radius_m`: where chargers are placed.
std::optional<std::uint32_t> snap_charger_local(const tarnvel_routing::MappedGraph& graph, double lat,
                                                double lon, double max_radius_m);
bool is_local_node(const tarnvel_routing::MappedGraph& graph, std::uint32_t node);

// The nearest node of any cluster, searched within 5, 15, 50 and 150 km.
std::optional<std::uint32_t> nearest_skeleton_node(const tarnvel_routing::MappedGraph& graph,
                                                   const SpineOverlay& overlay, std::uint32_t node);

// A candidate's cost under the profile; the largest finite double when the
// index is beyond the table or the candidate uses toll roads in a country
// whose tolls are avoided.
double candidate_routing_cost(const tarnvel_routing::RoutingProfile& profile, const SpineOverlay& overlay,
                              std::uint32_t candidate);

// A* over clusters; nothing when the clusters do not connect.
std::optional<MacroPath> macro_dijkstra(const SpineOverlay& overlay,
                                        const tarnvel_routing::MappedGraph& graph,
                                        const tarnvel_routing::RoutingProfile& profile,
                                        std::uint32_t start_cluster, std::uint32_t end_cluster);

// The route from `start` to `end` over the skeleton: to the nearest
// skeleton node, across the overlay, and down to the end; loops removed
// unless `loop_removal` says otherwise (the server passes the switch it
// read at start), then measured as a whole. The legs over the overlay go
// through `cache` when one is given (stitch_spine_route).
common::Result<MeasuredRoute> try_spine_global_route(
    const tarnvel_routing::MappedGraph& graph, const SpineOverlay& overlay,
    const tarnvel_routing::RoutingProfile& profile, std::uint32_t start, std::uint32_t end,
    std::uint64_t max_steps, LoopRemoval loop_removal = LoopRemoval::enabled, LegCache* cache = nullptr);

}  // namespace spine_overlay
