/*
 * Builds a fixed northbound trip along one meridian, plus helpers that place points and vehicle
 * readings on it. plan() lays segments + 1 polyline points 0.01° apart and puts the totals on a
 * single leg. Both maneuver distances are derived from segment_m, so maneuver and polyline
 * positions agree.
 */
#include "orvex_testing/straight_route.hpp"

#include <cmath>

#include "common/haversine.hpp"

namespace orvex_testing {

orvex_router::TripPlan StraightRoute::plan() const {
  orvex_router::TripPlan plan;
  plan.success = true;
  plan.message = "ok";
  plan.route_mode = orvex_router::kRouteModeSpine;
  // With segments = 2, the points lie at 47.00, 47.01 and 47.02° N.
  for (std::size_t i = 0; i <= segments; ++i) {
    plan.route_polyline.push_back({kStartLatitude + static_cast<double>(i) * kStepDeg, kLongitude});
  }
  plan.total_distance_m = length_m();
  plan.total_time_s = total_time_s;
  plan.total_energy_wh = total_energy_wh;
  plan.arrival_soc_percent = arrival_soc_percent;
  orvex_router::PlannedLeg leg;
  leg.distance_m = plan.total_distance_m;
  leg.time_s = total_time_s;
  leg.energy_wh = total_energy_wh;
  leg.departure_soc_percent = departure_soc_percent;
  leg.arrival_soc_percent = arrival_soc_percent;
  plan.legs.push_back(leg);

  orvex_router::Maneuver turn;
  turn.id = 1;
  turn.kind = 3;
  // The turn lies exactly at the second polyline point, one segment from the start.
  turn.distance_along_route_m = segment_m();
  turn.street_name = "Main Street";
  orvex_router::Maneuver arrival;
  arrival.id = 2;
  arrival.kind = 15;
  arrival.distance_along_route_m = plan.total_distance_m;
  plan.maneuvers = {turn, arrival};
  return plan;
}

double StraightRoute::segment_m() {
  return common::haversine_m(kStartLatitude, kLongitude, kStartLatitude + kStepDeg, kLongitude);
}

orvex_router::GeoPoint StraightRoute::point_at(double along_m, double east_m) {
  // Latitude is linear in distance: along_m equal to one segment_m gives 47.01° N, and distances
  // past the route extrapolate beyond its end.
  const double latitude = kStartLatitude + along_m / segment_m() * kStepDeg;
  // A degree of longitude is cos(latitude) times the length of a degree of latitude, so the east
  // offset stays true in metres.
  const double metres_per_degree_east =
      common::kEarthRadiusM * common::kDegToRad * std::cos(latitude * common::kDegToRad);
  return {latitude, kLongitude + east_m / metres_per_degree_east};
}

orvex_router::VehicleReading driving(double soc_percent, double odometer_km) {
  orvex_router::VehicleReading reading;
  reading.soc_percent = soc_percent;
  reading.ignition_on = true;
  // A negative odometer, as with the default -1, means none: source_ok is false and the odometer
  // reads 0.
  reading.source_ok = odometer_km >= 0.0;
  reading.odometer_fused_km = odometer_km >= 0.0 ? odometer_km : 0.0;
  return reading;
}

}  // namespace orvex_testing
