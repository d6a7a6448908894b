#include "orvex_router/spine_plan.hpp"

#include <cmath>

#include "common/haversine.hpp"
#include "spine_overlay/measured_route.hpp"
#include "spine_overlay/route.hpp"
#include "spine_overlay/stitch.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;

std::optional<std::uint32_t> resolve(const MappedGraph& graph, const LegEndpoint& endpoint) {
  if (endpoint.node_hint) {
    return endpoint.node_hint;
  }
  return spine_overlay::snap_global_routable(graph, endpoint.lat, endpoint.lon, kSnapRadiusM);
}

common::Result<DistanceRouteResult> spine_attempt(const RoutingProfile& profile, std::uint64_t max_steps,
                                                  const SpineRoutingContext& context,
                                                  const LegEndpoint& start, const LegEndpoint& end) {
  const auto start_node = resolve(context.graph(), start);
  if (!start_node) {
    return common::Error("spine-first: no routable global-graph node within 5000 m of start");
  }
  const auto end_node = resolve(context.graph(), end);
  if (!end_node) {
    return common::Error("spine-first: no routable global-graph node within 5000 m of end");
  }
  return spine_overlay::try_spine_global_route(context.graph(), context.overlay(), profile, *start_node,
                                               *end_node, max_steps, context.loop_removal());
}

common::Result<DistanceRouteResult> direct_attempt(const RoutingProfile& profile,
                                                   const SpineRoutingContext& context,
                                                   const LegEndpoint& start, const LegEndpoint& end) {
  const MappedGraph& graph = context.graph();
  const auto start_node = resolve(graph, start);
  if (!start_node) {
    return common::Error("direct A*: no routable node near start");
  }
  const auto end_node = resolve(graph, end);
  if (!end_node) {
    return common::Error("direct A*: no routable node near end");
  }
  auto found =
      spine_overlay::route_leg(graph, profile, *start_node, *end_node, kDirectSearchMaxSteps, std::nullopt);
  if (!found.ok()) {
    return common::Error("direct A*: " + found.error().message());
  }
  return spine_overlay::measure_route(graph, profile, std::move(found->nodes), found->cost);
}

}  // namespace

common::Result<DistanceRouteResult> plan_route_extras_with_hints(
    const RoutingProfile& profile, std::uint64_t spine_max_steps, const SpineRoutingContext* context,
    const LegEndpoint& start, const LegEndpoint& end, double /*spine_min_trip_km*/) {
  if (context == nullptr) {
    return common::Error("no spine routing context loaded (--spine-global-graph + --spine-overlay required)");
  }
  const double trip_km = common::haversine_m(start.lat, start.lon, end.lat, end.lon) / 1000.0;
  auto spine = spine_attempt(profile, spine_max_steps, *context, start, end);
  if (trip_km >= kDirectSearchLimitKm || std::isnan(trip_km)) {
    return spine;
  }
  auto direct = direct_attempt(profile, *context, start, end);
  if (!direct.ok()) {
    return spine;
  }
  if (!spine.ok() || direct->cost < spine->cost) {
    return direct;
  }
  return spine;
}

}  // namespace orvex_router
