/*
 * Routes a trip through its waypoints one leg at a time and joins the legs into one route.
 * route_multi_leg plans start to first waypoint, and so on through last waypoint to end, in order.
 * It logs each leg against the graph when a routing context is given, and folds each leg into the
 * growing MultiLegRoute with join_leg. join_leg also records where each leg ends, both by
 * cumulative distance and by index in the joined path.
 */
#include "orvex_router/multi_leg_route.hpp"

#include <string>

#include <fmt/format.h>

#include "common/logging.hpp"
#include "spine_overlay/path_join.hpp"

namespace orvex_router {
namespace {

std::string hint_text(const std::optional<std::uint32_t>& hint) {
  return hint ? fmt::format("Some({})", *hint) : std::string("None");
}

// How a path end compares with the node the caller resolved for it.
std::string end_mark(const std::optional<std::uint32_t>& hint, std::uint32_t node) {
  // "(no hint)" means the caller gave no node to compare with, not that the path end is wrong.
  if (!hint) {
    return "(no hint)";
  }
  return *hint == node ? "\u2713match" : "\u2717MISMATCH";
}

void log_leg(std::size_t index, const LegEndpoint& from, const LegEndpoint& to,
             const DistanceRouteResult& leg, const tarnvel_routing::MappedGraph& graph) {
  // Leg logs go to the gRPC service's logger, so they appear next to the request that caused them.
  const auto log = common::logging::logger("orvex_router::grpc_service");
  log->info("  leg {}: ({},{})[node={}]\u2192({},{})[node={}] = {} km, {} Wh, {}s", index, from.lat, from.lon,
            hint_text(from.node_hint), to.lat, to.lon, hint_text(to.node_hint), leg.distance_m / 1000.0,
            leg.energy_wh, leg.time_s);
  // A leg with an empty path gets only the summary line.
  if (leg.path.empty()) {
    return;
  }
  const std::uint32_t first = leg.path.front();
  const std::uint32_t last = leg.path.back();
  const auto first_position = graph.node_lat_lon(first);
  const auto last_position = graph.node_lat_lon(last);
  log->info("    path: {} nodes, first={} ({},{}) {}, last={} ({},{}) {}", leg.path.size(), first,
            first_position.lat, first_position.lon, end_mark(from.node_hint, first), last, last_position.lat,
            last_position.lon, end_mark(to.node_hint, last));
}

}  // namespace

void join_leg(MultiLegRoute& route, const DistanceRouteResult& leg) {
  spine_overlay::concat_osm(route.osm_ids, leg.osm_ids);
  spine_overlay::concat_u32(route.path, leg.path);
  // The totals are running sums over the legs joined so far.
  route.distance_m += leg.distance_m;
  route.cost += leg.cost;
  route.energy_wh += leg.energy_wh;
  route.time_s += leg.time_s;
  // The recorded value is cumulative. Legs of 10 km and 5 km record 10000 then 15000.
  route.leg_end_distances_m.push_back(route.distance_m);
  // This records the last index of the joined path after this leg, and 0 while the path is still
  // empty.
  route.leg_end_path_indices.push_back(route.path.empty() ? 0 : route.path.size() - 1);
}

common::Result<MultiLegRoute> route_multi_leg(const SpineRoutingContext* context, const LegEndpoint& start,
                                              std::span<const LegEndpoint> waypoints, const LegEndpoint& end,
                                              double spine_min_trip_km,
                                              const tarnvel_routing::RoutingProfile& profile) {
  std::vector<LegEndpoint> points;
  // With n waypoints there are n + 2 points and n + 1 legs.
  points.reserve(waypoints.size() + 2);
  points.push_back(start);
  points.insert(points.end(), waypoints.begin(), waypoints.end());
  points.push_back(end);

  MultiLegRoute route;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    auto leg = plan_route_extras_with_hints(profile, kLegMaxSteps, context, points[i], points[i + 1],
                                            spine_min_trip_km);
    if (!leg.ok()) {
      // The first failing leg aborts the whole route, and legs already joined are discarded.
      return common::Error(common::to_string(leg.error()));
    }
    // Logging needs the graph from the context, so it is skipped when no context is given.
    if (context != nullptr) {
      log_leg(i, points[i], points[i + 1], *leg, context->graph());
    }
    join_leg(route, *leg);
  }
  return route;
}

}  // namespace orvex_router
