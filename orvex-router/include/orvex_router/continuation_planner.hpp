#pragma once

#include <chrono>

#include "common/result.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/trip_plan.hpp"
#include "orvex_router/trip_preparation.hpp"
#include "orvex_router/trip_request.hpp"

namespace orvex_router {

// At most this many charging stops (one per iteration) in one plan.
inline constexpr int kMaxContinuationIterations = 20;
// Time added to every charging stop for arriving, plugging in and leaving, seconds.
inline constexpr double kChargeStopFixedTimeS = 120.0 + 240.0;
// A charge-here pin within this distance of a station where the car
// stopped at the driver's request is taken as served by that stop.
inline constexpr double kPinServedByStopM = 100.0;
// How far from its charger a pin's station may leave the road network.
inline constexpr double kPinSnapRadiusM = 5000.0;

// Where one plan spent its time, for benchmarks.
struct ContinuationTimings {
  // Remainders and segments to the stations, leg by leg.
  std::chrono::nanoseconds routing{};
  // Chargers placed along each remainder, charge-here pins resolved.
  std::chrono::nanoseconds projection{};
  // Simulation edges, the stop choice and the final replay.
  std::chrono::nanoseconds forecast{};
  // Polyline, elevation profile, maneuvers, speeds and check lines.
  std::chrono::nanoseconds response{};
  int iterations = 0;
};

// Plans a trip with charging stops: from the request's current position
// through its waypoints to its destination (both present), it routes the
// rest of the trip, simulates the battery along it, and either accepts it
// or commits the next charging stop, routes there, charges to the target
// and goes on from there (at most 20 stops). Charge-here pins (waypoints
// of type 1) become stops when the car reaches them in time. The trip is
// then replayed with its stops. A leg that cannot be routed fails the plan
// with its error text. `timings`, when given, receives where the time went.
common::Result<TripPlan> plan_continuation(const SpineRoutingContext& context, const PreparedTrip& trip,
                                           const TripRequest& request, double spine_min_trip_km,
                                           ContinuationTimings* timings = nullptr);

}  // namespace orvex_router
