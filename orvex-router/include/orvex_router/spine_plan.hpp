#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "orvex_router/spine.hpp"
#include "spine_overlay/measured_route.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// One planned leg: OSM ids and node indices of the route, its length,
// search cost, traction energy and travel time, whichever attempt produced
// it.
using DistanceRouteResult = spine_overlay::MeasuredRoute;

// Where a leg starts or ends: a coordinate, and the graph node already
// resolved for it, if any.
struct LegEndpoint {
  double lat = 0.0;
  double lon = 0.0;
  std::optional<std::uint32_t> node_hint;
};

inline constexpr double kSnapRadiusM = 5000.0;
inline constexpr double kDirectSearchLimitKm = 80.0;
inline constexpr std::uint64_t kDirectSearchMaxSteps = 2'000'000;

// Plans one leg. A trip shorter than `spine_min_trip_km` (great-circle) is
// planned by a direct search alone; only when that fails (no node near an
// end, no route, step budget) is the route over the skeleton tried, and
// when both fail the answer is the skeleton attempt's error. From that
// distance on the leg is planned spine first: the route over the skeleton
// is always tried; for trips under 80 km a direct search is tried too, and
// the cheaper answer wins (the spine route on a tie). A minimum of 0 plans
// every trip spine first. Each end is snapped to the graph once per call.
common::Result<DistanceRouteResult> plan_route_extras_with_hints(
    const tarnvel_routing::RoutingProfile& profile, std::uint64_t spine_max_steps,
    const SpineRoutingContext* context, const LegEndpoint& start, const LegEndpoint& end,
    double spine_min_trip_km);

}  // namespace orvex_router
