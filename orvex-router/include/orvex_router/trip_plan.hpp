#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvex_router/maneuver.hpp"

namespace orvex_router {

// Why PlanRoute refused a request before planning.
enum class PrecheckFailure : std::int32_t {
  none = 0,
  can_stale_or_missing = 1,
  gps_missing_or_stale = 2,
};

// The answer to a single-leg request.
struct SingleLegPlan {
  bool success = false;
  std::string message;
  PrecheckFailure precheck_failure = PrecheckFailure::none;
  double total_distance_m = 0.0;
  std::vector<std::int64_t> osm_node_ids;
  std::int32_t route_mode = 0;
  double total_cost = 0.0;
  double total_energy_wh = 0.0;
};

struct GeoPoint {
  double latitude = 0.0;
  double longitude = 0.0;
  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

struct PlannedLeg {
  double distance_m = 0.0;
  double time_s = 0.0;
  double energy_wh = 0.0;
  double departure_soc_percent = 0.0;
  double arrival_soc_percent = 0.0;
  std::string start_label;
  std::string end_label;
};

struct ChargeStopPlan {
  double latitude = 0.0;
  double longitude = 0.0;
  std::string station_label;
  std::int64_t station_id = 0;
  double arrival_soc_percent = 0.0;
  double departure_soc_percent = 0.0;
  double charge_time_s = 0.0;
  double charge_energy_kwh = 0.0;
  bool is_user_requested = false;
  double distance_along_m = 0.0;
  double station_plug_power_kw = 0.0;
  std::string station_plug_display;
};

// A sample of a profile along the route: distance from the start and a value.
// A turn-by-turn instruction of a plan.
using Maneuver = maneuver::ManeuverInstruction;

struct ProfileSample {
  double distance_m = 0.0;
  double value = 0.0;
  friend bool operator==(const ProfileSample&, const ProfileSample&) = default;
};

struct ViaWaypoint {
  std::string label;
  double distance_along_m = 0.0;
  double latitude = 0.0;
  double longitude = 0.0;
};

// The answer to a trip request (also the plan a navigation session follows).
struct TripPlan {
  bool success = false;
  std::string message;
  PrecheckFailure precheck_failure = PrecheckFailure::none;
  std::int32_t route_mode = 0;
  std::vector<GeoPoint> route_polyline;
  double total_distance_m = 0.0;
  // Driving time plus the charging time of every stop.
  double total_time_s = 0.0;
  double total_energy_wh = 0.0;
  double arrival_soc_percent = 0.0;
  std::vector<PlannedLeg> legs;
  std::vector<ChargeStopPlan> charge_stops;
  std::vector<ProfileSample> soc_profile;  // value: state of charge, percent
  std::vector<std::int64_t> osm_node_ids;
  std::vector<std::string> warnings;
  std::vector<ProfileSample> elevation_profile;  // value: elevation, metres
  std::vector<ViaWaypoint> via_waypoints;
  std::vector<Maneuver> maneuvers;
  std::vector<std::uint32_t> segment_max_speed_kmh;

  // A failed plan: `success` false with the reason, everything else empty.
  static TripPlan failure(std::string message, PrecheckFailure precheck = PrecheckFailure::none) {
    TripPlan plan;
    plan.message = std::move(message);
    plan.precheck_failure = precheck;
    return plan;
  }
};

// route_mode of a successful plan.
inline constexpr std::int32_t kRouteModeSpine = 3;

}  // namespace orvex_router
