/*
 * Plans one leg between two endpoints with either spine-overlay routing or a direct A* search on
 * the global graph. Both endpoints are resolved to graph nodes once, from a node hint or by
 * snapping within kSnapRadiusM. A trip shorter than spine_min_trip_km tries the direct search
 * first and falls back to the spine. Longer trips go through spine_first. Trip length is the
 * straight-line haversine distance between the endpoints, not the road distance.
 */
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

// A hint is used as given; snapping may find no node and return nullopt.
std::optional<std::uint32_t> resolve(const MappedGraph& graph, const LegEndpoint& endpoint) {
  if (endpoint.node_hint) {
    return endpoint.node_hint;
  }
  return spine_overlay::snap_global_routable(graph, endpoint.lat, endpoint.lon, kSnapRadiusM);
}

// The graph nodes of a plan's two ends, resolved once and used by both
// attempts (they snap alike).
struct LegNodes {
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> end;
};

common::Result<DistanceRouteResult> spine_attempt(const RoutingProfile& profile, std::uint64_t max_steps,
                                                  const SpineRoutingContext& context, const LegNodes& nodes) {
  // Missing nodes are reported before any search runs.
  if (!nodes.start) {
    return common::Error("spine-first: no routable global-graph node within 5000 m of start");
  }
  if (!nodes.end) {
    return common::Error("spine-first: no routable global-graph node within 5000 m of end");
  }
  // The context's leg cache is passed in, so spine searches share it across calls.
  return spine_overlay::try_spine_global_route(context.graph(), context.overlay(), profile, *nodes.start,
                                               *nodes.end, max_steps, context.loop_removal(),
                                               &context.leg_cache());
}

common::Result<DistanceRouteResult> direct_attempt(const RoutingProfile& profile,
                                                   const SpineRoutingContext& context,
                                                   const LegNodes& nodes) {
  if (!nodes.start) {
    return common::Error("direct A*: no routable node near start");
  }
  if (!nodes.end) {
    return common::Error("direct A*: no routable node near end");
  }
  const MappedGraph& graph = context.graph();
  auto found =
      spine_overlay::route_leg(graph, profile, *nodes.start, *nodes.end, kDirectSearchMaxSteps, std::nullopt);
  if (!found.ok()) {
    // The search error is kept only as a message with a prefix.
    return common::Error("direct A*: " + found.error().message());
  }
  // measure_route turns the found node list and cost into the full result.
  return spine_overlay::measure_route(graph, profile, std::move(found->nodes), found->cost);
}

// Spine first: the spine attempt always, the direct attempt too below
// 80 km, and the cheaper answer wins (the spine route on a tie).
common::Result<DistanceRouteResult> spine_first(const RoutingProfile& profile, std::uint64_t spine_max_steps,
                                                const SpineRoutingContext& context, const LegNodes& nodes,
                                                double trip_km) {
  auto spine = spine_attempt(profile, spine_max_steps, context, nodes);
  // NaN compares false, so without isnan a NaN trip length would run the direct search.
  if (trip_km >= kDirectSearchLimitKm || std::isnan(trip_km)) {
    return spine;
  }
  auto direct = direct_attempt(profile, context, nodes);
  if (!direct.ok()) {
    // When the direct search fails the spine result is returned, even a failed one, so the caller
    // sees the spine's error.
    return spine;
  }
  // The comparison is strict, so equal costs keep the spine route.
  if (!spine.ok() || direct->cost < spine->cost) {
    return direct;
  }
  return spine;
}

}  // namespace

common::Result<DistanceRouteResult> plan_route_extras_with_hints(
    const RoutingProfile& profile, std::uint64_t spine_max_steps, const SpineRoutingContext* context,
    const LegEndpoint& start, const LegEndpoint& end, double spine_min_trip_km) {
  // Without a context no routing is tried.
  if (context == nullptr) {
    return common::Error("no spine routing context loaded (--spine-global-graph + --spine-overlay required)");
  }
  const double trip_km = common::haversine_m(start.lat, start.lon, end.lat, end.lon) / 1000.0;
  const LegNodes nodes{resolve(context->graph(), start), resolve(context->graph(), end)};
  // With spine_min_trip_km 50, a 30 km trip tries the direct search first; if it fails, the spine
  // result is returned whether it succeeded or not.
  if (trip_km < spine_min_trip_km) {
    auto direct = direct_attempt(profile, *context, nodes);
    if (direct.ok()) {
      return direct;
    }
    return spine_attempt(profile, spine_max_steps, *context, nodes);
  }
  return spine_first(profile, spine_max_steps, *context, nodes, trip_km);
}

}  // namespace orvex_router
