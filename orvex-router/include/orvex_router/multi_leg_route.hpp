#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/spine_plan.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// A route through several points: the legs joined at their shared nodes.
struct MultiLegRoute {
  std::vector<std::int64_t> osm_ids;
  std::vector<std::uint32_t> path;
  double distance_m = 0.0;
  double cost = 0.0;
  double energy_wh = 0.0;
  double time_s = 0.0;
  // For each leg, the running sum of the legs' distances up to and including it.
  std::vector<double> leg_end_distances_m;
  // For each leg, the position in `path` of its last node.
  std::vector<std::size_t> leg_end_path_indices;
};

// Step limit of every leg's spine-first planning.
inline constexpr std::uint64_t kLegMaxSteps = 30'000'000;

// Routes from `start` through `waypoints` (in order) to `end`, one leg per
// consecutive pair, each planned spine first. A waypoint's node hint is the
// end hint of the leg into it and the start hint of the leg out of it. The
// first leg that fails ends the call with its error, flattened to one line.
// Logs each leg and its path ends.
common::Result<MultiLegRoute> route_multi_leg(const SpineRoutingContext* context, const LegEndpoint& start,
                                              std::span<const LegEndpoint> waypoints, const LegEndpoint& end,
                                              double spine_min_trip_km,
                                              const tarnvel_routing::RoutingProfile& profile);

// Appends `leg` to the route, joining its ids and nodes at a shared first
// node (the junction appears once).
void join_leg(MultiLegRoute& route, const DistanceRouteResult& leg);

}  // namespace orvex_router
