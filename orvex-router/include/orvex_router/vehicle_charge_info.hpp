#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tarnvel_routing/config.hpp"

namespace orvex_router {

// The configured vehicle's charging data, taken from its EV configuration
// once at start.
struct VehicleChargeInfo {
  std::vector<std::string> plug_types;
  std::optional<float> max_charge_power_kw;
  std::optional<float> min_charge_kwh;
  float battery_capacity_kwh = 0.0f;
  // Charge target as a fraction of the capacity (0.8 is 80 %).
  float charge_target_pct = 0.0f;

  static VehicleChargeInfo from_config(const tarnvel_routing::EvConfig& config) {
    return VehicleChargeInfo{config.plug_types, config.max_charge_power_kw, config.min_charge_kwh,
                             config.battery_capacity_kwh, config.charge_target_pct};
  }

  friend bool operator==(const VehicleChargeInfo&, const VehicleChargeInfo&) = default;
};

}  // namespace orvex_router
