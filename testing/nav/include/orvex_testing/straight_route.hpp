#pragma once

#include <cstddef>
#include <vector>

#include "orvex_router/telemetry.hpp"
#include "orvex_router/trip_plan.hpp"

namespace orvex_testing {

// A plan along the meridian 9.5° E, northwards from 47.00° N: `segments`
// straight segments of 0.01° of latitude (1111.95 m each), its total
// distance the polyline's length, one leg, a right turn onto "Main Street"
// at the end of the first segment and the arrival at the end.
struct StraightRoute {
  static constexpr double kStartLatitude = 47.0;
  static constexpr double kLongitude = 9.5;
  static constexpr double kStepDeg = 0.01;

  std::size_t segments = 2;
  double total_time_s = 200.0;
  double total_energy_wh = 10000.0;
  double departure_soc_percent = 80.0;
  double arrival_soc_percent = 60.0;

  orvex_router::TripPlan plan() const;
  // Length of one segment on the great circle.
  static double segment_m();
  double length_m() const { return static_cast<double>(segments) * segment_m(); }
  // The route point `along_m` metres from the start, moved `east_m` metres
  // east (off the route).
  static orvex_router::GeoPoint point_at(double along_m, double east_m = 0.0);
};

// A vehicle-telemetry reading of a car that is driving: ignition on, not
// charging, with the state of charge given; its odometer is not usable
// (`source_ok` false) unless `odometer_km` is given.
orvex_router::VehicleReading driving(double soc_percent, double odometer_km = -1.0);

}  // namespace orvex_testing
