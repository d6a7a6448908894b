#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// One route edge as the battery simulation sees it under the forecast
// profile: its length, driving time and traction energy.
struct SimEdge {
  double distance_m = 0.0;
  double time_s = 0.0;
  double energy_wh = 0.0;

  friend bool operator==(const SimEdge&, const SimEdge&) = default;
};

// One simulation edge per consecutive node pair of `path`, from the first
// outgoing edge joining the pair; a pair without such an edge gives a zero
// edge. Energy and time are the per-edge terms of the route summaries
// (spine_overlay::leg_energy, graph_path_travel_time_s), except that the
// profile's plan speed cap, when above 0, caps the driving speed. A car
// profile gives no simulation edges.
std::vector<SimEdge> build_sim_edges(const tarnvel_routing::MappedGraph& graph,
                                     std::span<const std::uint32_t> path,
                                     const tarnvel_routing::RoutingProfile& forecast_profile);

}  // namespace orvex_router
