#pragma once

#include <vector>

#include "common/result.hpp"

namespace compute_node_sim {

struct GeoPoint {
  double latitude = 0.0;
  double longitude = 0.0;

  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// A route as a polyline, measured with the haversine distance.
class RouteLine {
 public:
  // At least two points, and a length above zero.
  static common::Result<RouteLine> from_points(std::vector<GeoPoint> points);

  double length_m() const noexcept { return cumulative_m_.back(); }

  struct Placement {
    GeoPoint point;
    double heading_degrees;  // direction of travel, 0 = north, clockwise
  };
  // The point `distance_m` along the line (clamped to the line's ends),
  // interpolated within its segment, and the heading of that segment.
  Placement at_distance(double distance_m) const;

 private:
  RouteLine(std::vector<GeoPoint> points, std::vector<double> cumulative_m)
      : points_(std::move(points)), cumulative_m_(std::move(cumulative_m)) {}

  std::vector<GeoPoint> points_;
  std::vector<double> cumulative_m_;  // distance from the start to each point
};

// Initial great-circle bearing from `from` to `to`, in [0, 360).
double bearing_degrees(GeoPoint from, GeoPoint to);

// The point `lateral_m` to the right of `point` for a vehicle heading
// `heading_degrees` (to the left when negative).
GeoPoint offset_point(GeoPoint point, double heading_degrees, double lateral_m);

// How the simulated vehicle drives along the route.
struct DrivePlan {
  double speed_kmh = 50.0;
  double energy_wh = 0.0;  // for the whole route, spent in proportion to distance
  double battery_kwh = 75.0;
  double start_soc_percent = 80.0;
  double start_odometer_km = 0.0;
  // From `offset_from_m` along the route on, positions are reported
  // `offset_m` to the side of the route (0: never).
  double offset_m = 0.0;
  double offset_from_m = 0.0;
  // At `soc_drop_at_s` the state of charge falls by `soc_drop_percent` more.
  double soc_drop_percent = 0.0;
  double soc_drop_at_s = 0.0;
};

// The vehicle `elapsed_s` seconds after it set off.
struct DriveState {
  GeoPoint position;
  double heading_degrees = 0.0;
  double speed_kmh = 0.0;   // 0 once arrived
  double distance_m = 0.0;  // along the route
  double soc_percent = 0.0;
  double odometer_fused_km = 0.0;
  bool arrived = false;
};

// Distance driven after `elapsed_s`, capped at the route's length.
double distance_at(const RouteLine& route, const DrivePlan& plan, double elapsed_s);

// State of charge after `distance_m` of the route and `elapsed_s` seconds:
// the start value less the route's energy share for the distance, less the
// drop once its time has come. Not clamped.
double soc_at(const RouteLine& route, const DrivePlan& plan, double distance_m, double elapsed_s);

DriveState drive_state_at(const RouteLine& route, const DrivePlan& plan, double elapsed_s);

}  // namespace compute_node_sim
