/*
 * Tracks a vehicle's progress along a planned trip. FollowedPlan::from keeps only the polyline
 * points that lie on the globe and precomputes each segment's start and length in metres.
 * NavState::create wraps that with a usable fallback battery capacity. read_position turns a
 * vehicle snapshot into a PositionFix by projecting onto the polyline and, when the odometer is
 * usable, dead-reckoning from a stored anchor. The update builders then scale remaining time and
 * energy by the remaining distance fraction and attach the maneuver window. read_position mutates
 * the anchor fields in NavState, so each snapshot should be read once, before updates are built
 * from its fix.
 */
#include "orvex_router/nav_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/haversine.hpp"
#include "orvex_router/maneuver.hpp"

namespace orvex_router::nav {
namespace {

// Below this squared segment length in degrees a segment counts as a point.
constexpr double kDegenerateSegmentDeg2 = 1e-18;

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

// NaN, infinities, zero and negatives all become 0, so plan totals are never negative.
double finite_non_negative(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

// Bounds are inclusive, so exactly ±90 latitude and ±180 longitude pass.
bool on_globe(const GeoPoint& point) {
  return std::isfinite(point.latitude) && std::isfinite(point.longitude) &&
         std::abs(point.latitude) <= 90.0 && std::abs(point.longitude) <= 180.0;
}

struct Projection {
  // Starts at the largest double so the first segment always replaces it; it stays there when the
  // polyline is empty.
  double off_route_m = std::numeric_limits<double>::max();
  double along_m = 0.0;
};

// The closest point of the polyline to (lat, lon): segment parameters in
// plain degrees, distances on the great circle.
Projection project(const FollowedPlan& route, double lat, double lon) {
  Projection best;
  const std::vector<GeoPoint>& points = route.polyline;
  // A single point has no segment, so along_m stays 0 and only the distance to that point is set.
  if (points.size() == 1) {
    best.off_route_m = common::haversine_m(lat, lon, points[0].latitude, points[0].longitude);
    return best;
  }
  // t is the clamped foot of the perpendicular in the plain latitude/longitude plane. For example,
  // a point level with a segment's midpoint gives t = 0.5 and along = segment start plus half its
  // metre length.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const GeoPoint& a = points[i];
    const GeoPoint& b = points[i + 1];
    const double dlat = b.latitude - a.latitude;
    const double dlon = b.longitude - a.longitude;
    const double length2 = dlat * dlat + dlon * dlon;
    double t = 0.0;
    // A degenerate segment keeps t = 0, using its start point instead of dividing by a near-zero
    // length.
    if (length2 >= kDegenerateSegmentDeg2) {
      t = std::clamp(((lat - a.latitude) * dlat + (lon - a.longitude) * dlon) / length2, 0.0, 1.0);
    }
    const double distance = common::haversine_m(lat, lon, a.latitude + t * dlat, a.longitude + t * dlon);
    // The strict comparison keeps the earlier segment on ties, such as at a shared vertex.
    if (distance < best.off_route_m) {
      best.off_route_m = distance;
      best.along_m = route.segment_start_m[i] + t * route.segment_length_m[i];
    }
  }
  return best;
}

bool odometer_usable(const std::optional<VehicleSnapshot>& snapshot) {
  return snapshot && snapshot->source_ok && std::isfinite(snapshot->odometer_fused_km) &&
         snapshot->odometer_fused_km >= 0.0;
}

// The along-route distance from the odometer since the anchor, or the
// projection when there is no anchor or the two disagree.
double along_route(NavState& state, const std::optional<VehicleSnapshot>& snapshot, double projected_m) {
  // An unusable reading drops the anchor, so the next usable one re-anchors at the projection
  // instead of dead-reckoning across the gap.
  if (!odometer_usable(snapshot)) {
    state.anchor_valid = false;
    return projected_m;
  }
  const double odometer_km = snapshot->odometer_fused_km;
  if (state.anchor_valid) {
    // Example: with the anchor at 1000 m and odometer 12.0 km, a reading of 12.4 km gives 1400 m,
    // clamped to [0, total_distance_m].
    const double dead_reckoned =
        std::clamp(state.anchor_along_m + (odometer_km - state.anchor_odometer_km) * 1000.0, 0.0,
                   state.route.total_distance_m);
    // When it agrees with the projection the odometer estimate wins; otherwise the code falls
    // through and re-anchors at the projection.
    if (std::abs(dead_reckoned - projected_m) <= kOdometerToleranceM) {
      return dead_reckoned;
    }
  }
  state.anchor_valid = true;
  state.anchor_odometer_km = odometer_km;
  state.anchor_along_m = projected_m;
  return projected_m;
}

NavigationUpdate with_window(NavigationUpdate update, const NavState& state, double along_m) {
  maneuver::UpcomingWindow window =
      maneuver::upcoming_window(state.route.plan.maneuvers, kUpcomingManeuvers, along_m);
  update.instruction_text = std::move(window.text);
  update.next_maneuver_distance_m = window.distance_m;
  update.upcoming_maneuvers = std::move(window.ahead);
  update.next_maneuver_id = window.next_id;
  return update;
}

// A progress-like update at the fix: remaining distance, time and energy in
// proportion, the predicted arrival, and the maneuver window.
NavigationUpdate update_at(UpdateKind kind, const NavState& state, const PositionFix& fix) {
  // Example: 7500 of 10000 m left keeps 75% of the planned time and energy.
  const double remaining = remaining_distance_m(state, fix.along_route_m);
  const double fraction = remaining_fraction(state, remaining);
  NavigationUpdate update;
  update.kind = kind;
  update.remaining_distance_m = remaining;
  update.remaining_time_s = state.route.total_time_s * fraction;
  update.remaining_energy_wh = state.route.total_energy_wh * fraction;
  update.current_soc_percent = fix.soc_percent;
  update.predicted_arrival_soc_percent = predicted_arrival_soc(state, fix);
  return with_window(std::move(update), state, fix.along_route_m);
}

}  // namespace

// Dropped points are bridged, so a segment joins the surviving neighbours. segment_start_m[i] and
// segment_length_m[i] describe polyline[i] to polyline[i + 1], so both lists have one entry fewer
// than the points.
FollowedPlan FollowedPlan::from(TripPlan plan) {
  FollowedPlan route;
  for (const GeoPoint& point : plan.route_polyline) {
    if (on_globe(point)) {
      route.polyline.push_back(point);
    }
  }
  double start = 0.0;
  for (std::size_t i = 0; i + 1 < route.polyline.size(); ++i) {
    const GeoPoint& a = route.polyline[i];
    const GeoPoint& b = route.polyline[i + 1];
    const double length = common::haversine_m(a.latitude, a.longitude, b.latitude, b.longitude);
    route.segment_start_m.push_back(start);
    route.segment_length_m.push_back(length);
    start += length;
  }
  // The totals come from the plan, not from the polyline sum, so they can differ from where the
  // last segment ends.
  route.total_distance_m = finite_non_negative(plan.total_distance_m);
  route.total_time_s = finite_non_negative(plan.total_time_s);
  route.total_energy_wh = finite_non_negative(plan.total_energy_wh);
  route.planned_arrival_soc_percent = finite_or_zero(plan.arrival_soc_percent);
  // Without legs the departure SoC stays unset, and inferred_capacity_wh then uses the fallback
  // capacity.
  if (!plan.legs.empty()) {
    route.departure_soc_percent = finite_or_zero(plan.legs.front().departure_soc_percent);
  }
  // The plan is moved last because every line above reads from it.
  route.plan = std::move(plan);
  return route;
}

NavState NavState::create(TripPlan plan, double fallback_capacity_wh) {
  NavState state;
  state.route = FollowedPlan::from(std::move(plan));
  state.fallback_capacity_wh = std::isfinite(fallback_capacity_wh) && fallback_capacity_wh > 0.0
                                   ? fallback_capacity_wh
                                   : kDefaultBatteryCapacityWh;
  return state;
}

std::optional<PositionFix> read_position(NavState& state, const std::optional<VehicleSnapshot>& snapshot) {
  // A missing snapshot reads as position (0, 0) and SoC 0, and that SoC is still stored in
  // last_soc_percent.
  double latitude = snapshot ? snapshot->latitude : 0.0;
  double longitude = snapshot ? snapshot->longitude : 0.0;
  const double soc = snapshot ? snapshot->soc_percent : 0.0;
  state.last_soc_percent = soc;

  // An exact (0, 0) counts as no fix, like out-of-range coordinates; the fix is then placed at the
  // route's first point.
  const bool no_position = (latitude == 0.0 && longitude == 0.0) || !on_globe({latitude, longitude});
  if (no_position) {
    if (state.route.polyline.empty()) {
      return std::nullopt;
    }
    latitude = state.route.polyline.front().latitude;
    longitude = state.route.polyline.front().longitude;
  }
  // With an empty polyline but a valid position, the projection gives along 0 and the largest
  // off-route distance.
  const Projection projection = project(state.route, latitude, longitude);
  PositionFix fix;
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.soc_percent = soc;
  fix.along_route_m = along_route(state, snapshot, projection.along_m);
  fix.off_route_m = projection.off_route_m;
  return fix;
}

double remaining_distance_m(const NavState& state, double along_m) {
  const double remaining = state.route.total_distance_m - along_m;
  return remaining > 0.0 ? remaining : 0.0;
}

// A zero total yields 1, treating the whole plan as still ahead.
double remaining_fraction(const NavState& state, double remaining_m) {
  const double total = state.route.total_distance_m;
  return total > 0.0 ? remaining_m / total : 1.0;
}

// Example: with 20000 Wh planned and fraction 0.75, 5000 Wh are used. A departure SoC of 80 and a
// current SoC of 70 give a drop of 10, so the capacity is 5000 / 10 × 100 = 50000 Wh. A negative
// drop, from charging on the way, falls back.
double inferred_capacity_wh(const NavState& state, double fraction, double soc_percent) {
  const std::optional<double>& departure = state.route.departure_soc_percent;
  if (!departure) {
    return state.fallback_capacity_wh;
  }
  const double used_wh = state.route.total_energy_wh * (1.0 - fraction);
  const double drop = *departure - soc_percent;
  // A drop of a fraction of a point is rounding in the gauge, not
  // consumption: dividing by it would give an absurd capacity.
  if (used_wh > 0.0 && *departure > 0.0 && drop >= kMinSocDropForCapacity) {
    return used_wh / drop * 100.0;
  }
  return state.fallback_capacity_wh;
}

double predicted_arrival_soc(const NavState& state, const PositionFix& fix) {
  const double fraction = remaining_fraction(state, remaining_distance_m(state, fix.along_route_m));
  const double capacity = inferred_capacity_wh(state, fraction, fix.soc_percent);
  // Continuing the example, the 15000 Wh still to go is 30% of 50000 Wh, so arrival is predicted
  // at 70 − 30 = 40%.
  return fix.soc_percent - (state.route.total_energy_wh * fraction / capacity) * 100.0;
}

// Before any fix exists, the update shows the plan's own totals and planned arrival, with the
// window taken at the route start.
NavigationUpdate first_update(const NavState& state) {
  NavigationUpdate update;
  update.kind = UpdateKind::progress;
  update.remaining_distance_m = state.route.total_distance_m;
  update.remaining_time_s = state.route.total_time_s;
  update.remaining_energy_wh = state.route.total_energy_wh;
  update.current_soc_percent = state.route.departure_soc_percent.value_or(0.0);
  update.predicted_arrival_soc_percent = state.route.planned_arrival_soc_percent;
  return with_window(std::move(update), state, 0.0);
}

NavigationUpdate progress_update(const NavState& state, const PositionFix& fix) {
  return update_at(UpdateKind::progress, state, fix);
}

NavigationUpdate reroute_notice(const NavState& state, const PositionFix& fix) {
  // The window supplies only the ahead list and next id. Its text and distance are overwritten,
  // time and energy stay default, and the arrival SoC is the planned value, not a new prediction.
  NavigationUpdate update = with_window(NavigationUpdate{}, state, fix.along_route_m);
  update.kind = UpdateKind::reroute;
  update.remaining_distance_m = remaining_distance_m(state, fix.along_route_m);
  update.current_soc_percent = fix.soc_percent;
  update.predicted_arrival_soc_percent = state.route.planned_arrival_soc_percent;
  update.instruction_text = kReroutingText;
  update.next_maneuver_distance_m = 0.0;
  return update;
}

NavigationUpdate charge_replan_notice(const NavState& state, const PositionFix& fix) {
  return update_at(UpdateKind::charge_replan, state, fix);
}

}  // namespace orvex_router::nav
