#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "spine_overlay/overlay.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay {

// One road-graph route between two nodes with its measures.
struct Leg {
  std::vector<std::uint32_t> nodes;
  double length_m = 0.0;
  double cost = 0.0;
  double energy_wh = 0.0;
  double time_s = 0.0;
};

// A stretch of route made of several legs.
struct StitchedPiece {
  std::vector<std::int64_t> osm_ids;
  std::vector<std::uint32_t> nodes;
  double length_m = 0.0;
  double cost = 0.0;
  double energy_wh = 0.0;
  double time_s = 0.0;
};

// A route-search failure as an error value with exactly the search's text.
common::Error route_err(const tarnvel_routing::RouteFindError& error);

// The route search from `from` to `to`, measured.
common::Result<Leg> route_leg(const tarnvel_routing::MappedGraph& graph,
                              const tarnvel_routing::RoutingProfile& profile, std::uint32_t from,
                              std::uint32_t to, std::uint64_t max_steps,
                              std::optional<std::int64_t> approach);

// Turns a macro route (clusters and the candidates between them) into one
// road-graph route from `spine_start` to `spine_end`: a leg to each
// candidate's entry node, the candidate's own leg to its exit node, and a
// last leg to the end. Each leg arrives from the previous leg's
// last-but-one node.
common::Result<StitchedPiece> stitch_spine_route(const tarnvel_routing::MappedGraph& graph,
                                                 const SpineOverlay& overlay,
                                                 const tarnvel_routing::RoutingProfile& profile,
                                                 std::uint32_t spine_start, std::uint32_t spine_end,
                                                 const std::vector<std::uint32_t>& cluster_path,
                                                 const std::vector<std::uint32_t>& candidate_path,
                                                 std::uint64_t max_steps);

// The OSM ids of a node path.
std::vector<std::int64_t> osm_ids_of(const tarnvel_routing::MappedGraph& graph,
                                     const std::vector<std::uint32_t>& nodes);

}  // namespace spine_overlay
