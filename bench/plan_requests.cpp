/*
 * Builds the two routing requests the benchmarks send for one trip pair. The older request carries
 * the start with a fix time and a vehicle snapshot time, and has the destination as its single
 * waypoint. The V2 request carries only the start and a separate destination with no time stamp,
 * so a caller that needs one must add it.
 */
#include "plan_requests.hpp"

#include <chrono>
#include <cstdint>

namespace orvex_bench {

std::int64_t now_unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

orvex_router::OrvexEvRouteRequest plan_route_request(const TripPair& trip) {
  orvex_router::OrvexEvRouteRequest request;
  auto* position = request.mutable_current_position();
  position->set_latitude(trip.from_lat);
  position->set_longitude(trip.from_lon);
  position->set_fix_time_unix_ms(now_unix_ms());
  // now_unix_ms is read a second time here, so the snapshot stamp can be a millisecond later than
  // the fix stamp.
  request.set_vehicle_can_snapshot_unix_ms(now_unix_ms());
  auto* destination = request.add_waypoints();
  destination->set_latitude(trip.to_lat);
  destination->set_longitude(trip.to_lon);
  return request;
}

orvex_router::PlanRouteRequest plan_route_v2_request(const TripPair& trip) {
  orvex_router::PlanRouteRequest request;
  auto* position = request.mutable_current_position();
  position->set_latitude(trip.from_lat);
  position->set_longitude(trip.from_lon);
  auto* destination = request.mutable_destination();
  destination->set_latitude(trip.to_lat);
  destination->set_longitude(trip.to_lon);
  return request;
}

}  // namespace orvex_bench
