#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel_routing {

// The vehicle the server routes for: mass, battery, consumption model,
// speed and road-class tables, charging limits, plugs and the tuning of
// the state-of-charge forecast. A default-constructed record holds the
// built-in defaults; absent optional fields are given their working values
// where they are used, not here.
struct EvConfig {
  std::optional<std::string> name;
  float vehicle_mass_kg = 2000.0f;
  float battery_capacity_kwh = 75.0f;
  float base_consumption_wh_per_km = 180.0f;
  // Share of the potential energy regained downhill.
  float regen_efficiency = 0.65f;
  // Share of the drive energy that reaches the wheels uphill.
  float motor_efficiency = 0.9f;
  // Coefficient of the speed-squared consumption term.
  float aero_factor = 0.6f;
  // Cost units per second of travel.
  std::optional<float> time_weight;
  // Road-class name to cost factor; entries override the built-in table.
  std::map<std::string, float> road_class_factors;
  // Road-class name to speed in km/h; entries override the built-in table.
  std::map<std::string, float> speed_table;
  std::optional<float> initial_charge_kwh;
  std::optional<float> min_charge_kwh;
  // Charge target as a fraction of the battery capacity (0.8 is 80 %).
  float charge_target_pct = 0.8f;
  std::optional<float> max_charge_power_kw;
  std::vector<std::string> plug_types;
  std::optional<float> forecast_drive_speed_factor;
  std::optional<float> forecast_intersection_delay_s;
  std::optional<std::uint32_t> forecast_intersection_min_out_degree;

  friend bool operator==(const EvConfig&, const EvConfig&) = default;
};

}  // namespace tarnvel_routing
