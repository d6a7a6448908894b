#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvex_router/route_station.hpp"
#include "routing_store/charger_record.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace orvex_router {

// How far from the route the charging planner looks for chargers.
inline constexpr double kChargerCorridorM = 5000.0;

// The chargers found along a route, ordered by their distance along it.
struct ProjectedStations {
  // Every projected charger; equal distances keep the charger list's order.
  std::vector<RouteStation> unmerged{};
  // The same with stations closer than 2 km along the route to the last
  // kept one folded into it: the stronger one stays (on equal power the one
  // nearer the road).
  std::vector<RouteStation> merged{};
};

// Places the chargers within `corridor_m` of the route `path` on it: each
// compatible charger with usable power (charger_effective_kw_and_display)
// is attached to its nearest route node, but not to a node inside a run of
// flagged edges (it moves to the nearest node outside the run nearby, or is
// dropped), and leaves the road network at the nearest local road node
// within 1500 m.
ProjectedStations project_chargers_onto_route(const tarnvel_routing::MappedGraph& graph,
                                              std::span<const std::uint32_t> path,
                                              std::span<const routing_store::ChargerRecord> chargers,
                                              std::span<const std::string> vehicle_plugs,
                                              std::optional<double> vehicle_max_kw, double corridor_m);

}  // namespace orvex_router
