/*
 * Geometry for driving a route. RouteLine precomputes cumulative great-circle distances, so a
 * distance along the route maps to a point and a heading by binary search and linear
 * interpolation. drive_state_at combines this with a DrivePlan: distance comes from steady speed
 * and elapsed time, an optional sideways offset applies from some distance on, state of charge
 * falls with energy spent in proportion to distance, and the odometer grows with distance.
 */
#include "compute_node_sim/route_drive.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/haversine.hpp"

namespace compute_node_sim {
namespace {

constexpr double kRadToDeg = 1.0 / common::kDegToRad;

// fmod keeps the sign of its input, so -90 becomes 270; results lie in [0, 360).
double normalized_degrees(double degrees) {
  const double wrapped = std::fmod(degrees, 360.0);
  return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

}  // namespace

common::Result<RouteLine> RouteLine::from_points(std::vector<GeoPoint> points) {
  if (points.size() < 2) {
    return common::Error("a route needs at least two points");
  }
  // cumulative_m[i] is the distance from the first point to point i, with one entry per point, and
  // never decreases.
  std::vector<double> cumulative_m{0.0};
  for (std::size_t i = 1; i < points.size(); ++i) {
    cumulative_m.push_back(cumulative_m.back() +
                           common::haversine_m(points[i - 1].latitude, points[i - 1].longitude,
                                               points[i].latitude, points[i].longitude));
  }
  // Written as !(> 0) so that a NaN total is rejected along with zero, as when all points are the
  // same.
  if (!(cumulative_m.back() > 0.0)) {
    return common::Error("the route has no length");
  }
  return RouteLine(std::move(points), std::move(cumulative_m));
}

RouteLine::Placement RouteLine::at_distance(double distance_m) const {
  const double clamped = std::clamp(distance_m, 0.0, length_m());
  // The segment [i - 1, i] holding the distance, skipping zero-length ones.
  auto after = std::upper_bound(cumulative_m_.begin(), cumulative_m_.end(), clamped);
  // At the very end no entry is greater, so the last segment with length is used, stepping back
  // over repeated trailing points; a positive total length guarantees an earlier entry differs.
  if (after == cumulative_m_.end()) {
    after = std::prev(cumulative_m_.end());
    while (*std::prev(after) == *after) {
      --after;
    }
  }
  const auto i = static_cast<std::size_t>(std::distance(cumulative_m_.begin(), after));
  const GeoPoint from = points_[i - 1];
  const GeoPoint to = points_[i];
  // The segment found always has length: cumulative 100 and 300 with a distance of 150 give a
  // fraction of 0.25.
  const double fraction = (clamped - cumulative_m_[i - 1]) / (cumulative_m_[i] - cumulative_m_[i - 1]);
  // Interpolation is linear in latitude and longitude between the segment's ends.
  const GeoPoint point{from.latitude + (to.latitude - from.latitude) * fraction,
                       from.longitude + (to.longitude - from.longitude) * fraction};
  return Placement{point, bearing_degrees(from, to)};
}

// The starting great-circle bearing from `from` to `to`, clockwise from north; due east along the
// equator gives 90.
double bearing_degrees(GeoPoint from, GeoPoint to) {
  const double phi1 = from.latitude * common::kDegToRad;
  const double phi2 = to.latitude * common::kDegToRad;
  const double delta_lambda = (to.longitude - from.longitude) * common::kDegToRad;
  const double y = std::sin(delta_lambda) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(delta_lambda);
  return normalized_degrees(std::atan2(y, x) * kRadToDeg);
}

GeoPoint offset_point(GeoPoint point, double heading_degrees, double lateral_m) {
  if (lateral_m == 0.0) {
    return point;
  }
  // Travel |lateral_m| along the great circle at right angles to the heading.
  const double direction = (heading_degrees + (lateral_m > 0.0 ? 90.0 : -90.0)) * common::kDegToRad;
  // Angular distance in radians on a sphere of radius kEarthRadiusM.
  const double angular = std::abs(lateral_m) / common::kEarthRadiusM;
  const double phi1 = point.latitude * common::kDegToRad;
  const double lambda1 = point.longitude * common::kDegToRad;
  const double phi2 = std::asin(std::sin(phi1) * std::cos(angular) +
                                std::cos(phi1) * std::sin(angular) * std::cos(direction));
  const double lambda2 = lambda1 + std::atan2(std::sin(direction) * std::sin(angular) * std::cos(phi1),
                                              std::cos(angular) - std::sin(phi1) * std::sin(phi2));
  return GeoPoint{phi2 * kRadToDeg, lambda2 * kRadToDeg};
}

double distance_at(const RouteLine& route, const DrivePlan& plan, double elapsed_s) {
  // Dividing by 3.6 turns km/h into m/s: 36 km/h for 10 s gives 100 m. Negative time counts as
  // zero, and the result stops at the route's end.
  const double driven = plan.speed_kmh / 3.6 * std::max(elapsed_s, 0.0);
  return std::min(driven, route.length_m());
}

double soc_at(const RouteLine& route, const DrivePlan& plan, double distance_m, double elapsed_s) {
  // Energy is spent evenly over distance. Starting at 80 % with 7500 Wh for the route and 75 kWh
  // of battery, arrival reads 70 %.
  const double spent_wh = plan.energy_wh * (distance_m / route.length_m());
  double soc = plan.start_soc_percent - spent_wh / (plan.battery_kwh * 1000.0) * 100.0;
  // The drop is a single step from soc_drop_at_s on; the result is not clamped and can go below 0.
  if (plan.soc_drop_percent != 0.0 && elapsed_s >= plan.soc_drop_at_s) {
    soc -= plan.soc_drop_percent;
  }
  return soc;
}

DriveState drive_state_at(const RouteLine& route, const DrivePlan& plan, double elapsed_s) {
  DriveState state;
  state.distance_m = distance_at(route, plan, elapsed_s);
  // Once arrived, the position stays at the end and the reported speed is 0.
  state.arrived = state.distance_m >= route.length_m();
  const RouteLine::Placement placement = route.at_distance(state.distance_m);
  state.heading_degrees = placement.heading_degrees;
  // The offset uses the current segment's heading, so it is sideways to travel, and it applies
  // only from offset_from_m along the route on.
  const bool off_route = plan.offset_m != 0.0 && state.distance_m >= plan.offset_from_m;
  state.position =
      off_route ? offset_point(placement.point, placement.heading_degrees, plan.offset_m) : placement.point;
  state.speed_kmh = state.arrived ? 0.0 : plan.speed_kmh;
  state.soc_percent = soc_at(route, plan, state.distance_m, elapsed_s);
  state.odometer_fused_km = plan.start_odometer_km + state.distance_m / 1000.0;
  return state;
}

}  // namespace compute_node_sim
