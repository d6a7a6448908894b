// Reads arbitrary bytes as a vehicle file and, when they read, builds the
// electric car's profile from the record and prices a few edges with it.
// Beyond what the sanitizers catch, it aborts when a promise of the reader
// or the profile breaks: every number read is finite, and every edge cost
// and energy is a number of at least the 0.1 floor (or a closed edge).
//
//   cmake --preset clang-fuzz && cmake --build build/fuzz --target vehicle_config_fuzz
//   build/fuzz/bin/vehicle_config_fuzz -max_total_time=600 -max_len=4096 corpus

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "orvex_router/vehicle_config.hpp"
#include "tarnvel_routing/profile.hpp"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void require_finite(std::optional<float> value) { require(!value || std::isfinite(*value)); }

void check_record(const tarnvel_routing::EvConfig& config) {
  for (const float value :
       {config.vehicle_mass_kg, config.battery_capacity_kwh, config.base_consumption_wh_per_km,
        config.regen_efficiency, config.motor_efficiency, config.aero_factor, config.charge_target_pct}) {
    require(std::isfinite(value));
  }
  for (const std::optional<float> value :
       {config.time_weight, config.initial_charge_kwh, config.min_charge_kwh, config.max_charge_power_kw,
        config.forecast_drive_speed_factor, config.forecast_intersection_delay_s}) {
    require_finite(value);
  }
  for (const auto* table : {&config.road_class_factors, &config.speed_table}) {
    for (const auto& [road_class, value] : *table) {
      require(std::isfinite(value));
    }
  }
}

void check_profile(const tarnvel_routing::EvProfile& profile) {
  require(profile.forecast_drive_speed_factor >= 0.3f && profile.forecast_drive_speed_factor <= 1.0f);
  require(profile.forecast_intersection_delay_s >= 0.0f);
  require(profile.forecast_intersection_min_out_degree >= 2);
  for (const std::string_view road_class : {"motorway", "residential", "service", "made_up"}) {
    require(profile.road_class_factor(road_class) >= 1.0f);
    for (const float length_m : {0.0f, 1.0f, 1000.0f}) {
      for (const std::uint8_t max_speed : {std::uint8_t{0}, std::uint8_t{50}}) {
        tarnvel_routing::ProfileEdge edge;
        edge.highway = road_class;
        edge.length_m = length_m;
        edge.max_speed_kmh = max_speed;
        edge.has_elevation = true;
        edge.elevation_from_m = 400.0f;
        edge.elevation_to_m = length_m > 1.0f ? 380.0f : 401.0f;
        const float cost = profile.compute_cost_inline(edge);
        const float energy = profile.compute_energy_inline(edge);
        require(cost >= 0.1f);  // false for NaN; infinity closes the edge
        require(energy >= 0.1f);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto config = orvex_router::parse_ev_config_yaml(text);
  if (!config.ok()) {
    return 0;
  }
  check_record(*config);
  check_profile(tarnvel_routing::EvProfile::from_config(*config));
  return 0;
}
