#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex_router {

// The vehicle's position as a client reports it.
struct CurrentPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  // Time of the GPS fix; values below 1 count as missing.
  std::int64_t fix_time_unix_ms = 0;
};

// A point of a trip: an ordinary via point, or a charge-here pin.
struct TripWaypoint {
  double latitude = 0.0;
  double longitude = 0.0;
  std::string label;
  // 1: a charging stop the user asks for at this point; anything else: a via point.
  std::int32_t type = 0;
  // For a charge-here pin: the charger record the user picked (0: none).
  std::int64_t station_id = 0;

  bool is_charge_pin() const noexcept { return type == 1; }
};

// A single-leg request: the position and the first of the waypoints.
struct SingleLegRequest {
  std::optional<CurrentPosition> current_position;
  // Only the first waypoint is routed to.
  std::vector<TripWaypoint> waypoints;
  // Time of the client's latest vehicle-bus data; values below 1 count as missing.
  std::int64_t vehicle_can_snapshot_unix_ms = 0;
};

// A trip request: from the current position over the waypoints to the destination.
struct TripRequest {
  std::optional<CurrentPosition> current_position;
  std::optional<TripWaypoint> destination;
  std::vector<TripWaypoint> waypoints;
  // The battery capacity the client's vehicle data gives, when it sent any.
  std::optional<double> client_battery_capacity_kwh;
  // Country code (any letter case) → avoid toll roads there; entries in request order.
  std::vector<std::pair<std::string, bool>> avoid_tolls;
  // 0 or less: not given.
  double initial_soc_percent = 0.0;
  double plan_max_speed_kmh = 0.0;
  double learned_energy_scale = 0.0;
  double learned_uphill_energy_factor = 0.0;
  double learned_downhill_energy_factor = 0.0;
};

}  // namespace orvex_router
