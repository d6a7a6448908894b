#pragma once

#include <cstdint>

#include "orvex_router.pb.h"
#include "trip_pairs.hpp"

namespace orvex_bench {

// Milliseconds since the Unix epoch, now.
std::int64_t now_unix_ms();

// PlanRoute for a trip, with the position and the vehicle snapshot stamped
// now so that the server's freshness check passes.
orvex_router::OrvexEvRouteRequest plan_route_request(const TripPair& trip);

// PlanRouteV2 for a trip: its start and destination only.
orvex_router::PlanRouteRequest plan_route_v2_request(const TripPair& trip);

}  // namespace orvex_bench
