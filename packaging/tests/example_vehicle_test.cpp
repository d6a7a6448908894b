// The example vehicle file the Debian package installs under
// /etc/orvex-router/vehicles: it must load as the server loads vehicles, and
// its numbers must be the built-in defaults it says they are.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvex_router/vehicle_config.hpp"

namespace {

TEST(ExampleVehicleTest, LoadsWithTheBuiltInDefaultsItClaims) {
  const auto loaded = orvex_router::load_ev_config_yaml(ORVEX_EXAMPLE_VEHICLE);
  ASSERT_TRUE(loaded.ok()) << common::to_string(loaded.error());
  const tarnvel_routing::EvConfig defaults;
  const tarnvel_routing::EvConfig& example = *loaded;
  EXPECT_TRUE(example.name.has_value());
  EXPECT_EQ(example.vehicle_mass_kg, defaults.vehicle_mass_kg);
  EXPECT_EQ(example.battery_capacity_kwh, defaults.battery_capacity_kwh);
  EXPECT_EQ(example.base_consumption_wh_per_km, defaults.base_consumption_wh_per_km);
  EXPECT_EQ(example.regen_efficiency, defaults.regen_efficiency);
  EXPECT_EQ(example.motor_efficiency, defaults.motor_efficiency);
  EXPECT_EQ(example.aero_factor, defaults.aero_factor);
  EXPECT_EQ(example.charge_target_pct, defaults.charge_target_pct);
  // The keys without a default are set, so the example shows them.
  EXPECT_TRUE(example.max_charge_power_kw.has_value());
  EXPECT_EQ(example.plug_types, (std::vector<std::string>{"CCS", "Type 2"}));
}

}  // namespace
