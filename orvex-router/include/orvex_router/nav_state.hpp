#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvex_router/navigation_update.hpp"
#include "orvex_router/telemetry.hpp"
#include "orvex_router/trip_plan.hpp"

namespace orvex_router::nav {

// The battery capacity a prediction assumes when nothing better is known.
inline constexpr double kDefaultBatteryCapacityWh = 17600.0;
// Along-route distance within which odometer dead reckoning is trusted over
// the projection onto the route.
inline constexpr double kOdometerToleranceM = 40.0;
// The state-of-charge drop since departure, in percentage points, from
// which the capacity is inferred from the energy used.
inline constexpr double kMinSocDropForCapacity = 1.0;
// Length of the upcoming-maneuver list of an update.
inline constexpr std::size_t kUpcomingManeuvers = 10;

// Where the vehicle is on its route, as one look at the telemetry finds it.
struct PositionFix {
  double latitude = 0.0;
  double longitude = 0.0;
  double soc_percent = 0.0;  // 0 without telemetry
  double along_route_m = 0.0;
  double off_route_m = 0.0;
};

// A plan handed in by a client, made safe to compute with: every number
// finite, distance, time and energy not negative, and only route points that
// lie on the globe. The rest of the plan is kept as it came.
struct FollowedPlan {
  TripPlan plan;
  std::vector<GeoPoint> polyline;
  // Distance from the first polyline point to the start of each segment.
  std::vector<double> segment_start_m;
  std::vector<double> segment_length_m;
  double total_distance_m = 0.0;
  double total_time_s = 0.0;
  double total_energy_wh = 0.0;
  double planned_arrival_soc_percent = 0.0;
  // The first leg's departure state of charge; absent for a plan without legs.
  std::optional<double> departure_soc_percent;

  static FollowedPlan from(TripPlan plan);
};

// A session's working state.
struct NavState {
  FollowedPlan route;
  // Capacity used by the prediction until the consumption so far tells it.
  double fallback_capacity_wh = kDefaultBatteryCapacityWh;

  double last_soc_percent = 0.0;
  bool anchor_valid = false;
  double anchor_odometer_km = 0.0;
  double anchor_along_m = 0.0;
  std::uint32_t off_route_count = 0;
  bool reroute_sent = false;
  bool charge_replan_sent = false;

  // `fallback_capacity_wh` of 0, negative or not finite gives the default.
  static NavState create(TripPlan plan, double fallback_capacity_wh);
};

// The vehicle on the route: the telemetry position (the route's first point
// while there is none), projected onto the polyline, with the along-route
// distance carried by the odometer where it agrees with the projection.
// Updates the odometer anchor and the last state of charge. Nothing when
// there is neither a position nor a route point. `snapshot` is absent
// without telemetry.
std::optional<PositionFix> read_position(NavState& state, const std::optional<VehicleSnapshot>& snapshot);

// Distance left from `along_m`, never negative.
double remaining_distance_m(const NavState& state, double along_m);
// The share of the route still ahead (1 for a route without length).
double remaining_fraction(const NavState& state, double remaining_m);
// The battery capacity the prediction uses at this state of charge.
double inferred_capacity_wh(const NavState& state, double remaining_fraction, double soc_percent);
// State of charge expected at the destination.
double predicted_arrival_soc(const NavState& state, const PositionFix& fix);

// The updates of a session, built from its state.
NavigationUpdate first_update(const NavState& state);
NavigationUpdate progress_update(const NavState& state, const PositionFix& fix);
NavigationUpdate reroute_notice(const NavState& state, const PositionFix& fix);
NavigationUpdate charge_replan_notice(const NavState& state, const PositionFix& fix);

}  // namespace orvex_router::nav
