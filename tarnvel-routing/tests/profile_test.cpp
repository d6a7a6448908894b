/*
 * Checks the per-edge cost and energy of EvProfile and CarProfile against formulas restated here
 * in double precision, and how EvProfile::from_config merges and clamps its settings. EV energy is
 * base consumption per km plus an aerodynamic term plus climb or regained energy, floored at 0.1;
 * EV cost uses the same terms at its own speed, adds a weighted time term and multiplies by the
 * road-class factor. Tests also set profile fields directly to show which of the two results each
 * one touches.
 */
#include "tarnvel_routing/profile.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarnvel_routing {
namespace {

// The formulas evaluated independently in 64-bit arithmetic; the profile
// works in 32-bit floats, so comparisons allow a few float ulps.
double aero_wh(double length_m, double speed_kmh, double aero = 0.6) {
  // v is in m/s, and dividing joules by 3600 gives Wh. For 1000 m at 120 km/h: v² ≈ 1111, × 0.6 ×
  // 1000 ≈ 666 667 J ≈ 185.2 Wh.
  const double v = speed_kmh / 3.6;
  return length_m * aero * v * v / 3600.0;
}

// max_speed 0 stands for no posted maximum.
ProfileEdge edge(std::optional<std::string_view> highway, float length_m, std::uint8_t max_speed = 0) {
  ProfileEdge e;
  e.highway = highway;
  e.length_m = length_m;
  e.max_speed_kmh = max_speed;
  return e;
}

// The tolerance scales with the expected value, so an expected 0 must match exactly.
void expect_close(float actual, double expected) { EXPECT_NEAR(actual, expected, std::abs(expected) * 2e-6); }

// The 4.5 time weight and 2000 kg mass checked here are the constants the cost and elevation tests
// below compute with.
TEST(EvProfileTest, FromDefaultConfig) {
  const EvProfile profile = EvProfile::from_config(EvConfig{});
  EXPECT_EQ(profile.name, "ev-default");
  EXPECT_EQ(profile.time_weight, 4.5f);
  EXPECT_EQ(profile.top_speed_kmh, 120.0f);
  EXPECT_EQ(profile.forecast_drive_speed_factor, 0.88f);
  EXPECT_EQ(profile.forecast_intersection_delay_s, 3.0f);
  EXPECT_EQ(profile.forecast_intersection_min_out_degree, 3u);
  EXPECT_EQ(profile.speed_table.size(), 14u);
  EXPECT_EQ(profile.road_class_factors.size(), 16u);
  EXPECT_FALSE(profile.plan_max_speed_kmh.has_value());
  EXPECT_TRUE(profile.toll_avoidance.empty());
  EXPECT_EQ(profile.learned_energy_scale, 1.0);
  EXPECT_EQ(profile.vehicle_mass_kg, 2000.0f);
  EXPECT_EQ(profile.battery_capacity_kwh, 75.0f);
}

// Out-of-range settings are clamped instead of rejected: class factors rise to at least 1.0, the
// drive-speed factor stays within 0.3 … 1.0, the delay cannot go negative and the minimum
// out-degree is at least 2. The name is not taken from the config, and the top speed follows the
// fastest speed-table entry.
TEST(EvProfileTest, ConfigurationOverridesAndClamps) {
  EvConfig config;
  config.name = "ignored";
  config.speed_table = {{"motorway", 150.0f}, {"residential", 25.0f}};
  config.road_class_factors = {{"motorway", 0.8f}, {"residential", 2.0f}};
  config.time_weight = 0.0f;
  config.forecast_drive_speed_factor = 1.7f;
  config.forecast_intersection_delay_s = -2.0f;
  config.forecast_intersection_min_out_degree = 0;
  const EvProfile profile = EvProfile::from_config(config);
  EXPECT_EQ(profile.name, "ev-default");
  EXPECT_EQ(profile.top_speed_kmh, 150.0f);
  EXPECT_EQ(profile.speed_table.at("residential"), 25.0f);
  EXPECT_EQ(profile.road_class_factors.at("motorway"), 1.0f);
  EXPECT_EQ(profile.road_class_factors.at("residential"), 2.0f);
  EXPECT_EQ(profile.time_weight, 0.0f);
  EXPECT_EQ(profile.forecast_drive_speed_factor, 1.0f);
  EXPECT_EQ(profile.forecast_intersection_delay_s, 0.0f);
  EXPECT_EQ(profile.forecast_intersection_min_out_degree, 2u);

  config.forecast_drive_speed_factor = 0.1f;
  // Config speeds merge into the built-in table instead of replacing it, which is why a faster
  // built-in class remains.
  config.speed_table = {{"motorway", 20.0f}, {"trunk", 20.0f}, {"primary", 20.0f}};
  EXPECT_EQ(EvProfile::from_config(config).forecast_drive_speed_factor, 0.3f);
  // The fastest class left is the built-in motorway_link at 80 km/h.
  EXPECT_EQ(EvProfile::from_config(config).top_speed_kmh, 80.0f);
}

// Motorway at 1000 m: 180 + 185.2 + 30 s × 4.5 = 500.2 with factor 1.0. Cost takes the larger of
// table and posted speed, capped at the top speed; energy takes the smaller.
TEST(EvProfileTest, CostAndEnergyOfPlainEdges) {
  const EvProfile profile = EvProfile::from_config(EvConfig{});
  struct Case {
    const char* what;
    ProfileEdge edge;
    double cost_speed_kmh;
    double energy_speed_kmh;
    double factor;
  };
  const Case cases[] = {
      {"motorway, no posted maximum", edge("motorway", 1000.0f), 120, 120, 1.0},
      {"no class counts as unclassified", edge(std::nullopt, 1000.0f), 40, 40, 1.15},
      {"residential posted 50: cost the larger, energy the smaller", edge("residential", 1000.0f, 50), 50, 30,
       1.45},
      {"motorway posted 130: cost capped at the top speed", edge("motorway", 1000.0f, 130), 120, 120, 1.0},
      {"unknown class: 30 km/h and factor 1.18", edge("ferry", 500.0f), 30, 30, 1.18},
      {"track: speed 30, factor 1.6", edge("track", 250.0f), 30, 30, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double length = c.edge.length_m;
    // 180 Wh per km of base consumption.
    const double distance = length / 1000.0 * 180.0;
    const double time = length * 4.5 / (c.cost_speed_kmh / 3.6);
    expect_close(profile.compute_cost_inline(c.edge),
                 (distance + aero_wh(length, c.cost_speed_kmh) + time) * c.factor);
    expect_close(profile.compute_energy_inline(c.edge), distance + aero_wh(length, c.energy_speed_kmh));
  }
}

// Climb energy is m·g·h over a 0.9 efficiency: 2000 × 9.81 × 50 / 3240 ≈ 302.8 Wh. Primary runs at
// 80 km/h with factor 1.05, and the cost adds the climb before multiplying.
TEST(EvProfileTest, ElevationEnergy) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  ProfileEdge climb = edge("primary", 1000.0f);
  climb.has_elevation = true;
  climb.elevation_from_m = 400.0f;
  climb.elevation_to_m = 450.0f;
  const double climb_wh = 2000.0 * 9.81 * 50.0 / (0.9 * 3600.0);
  const double flat_wh = 180.0 + aero_wh(1000.0, 80.0);
  expect_close(profile.compute_energy_inline(climb), flat_wh + climb_wh);
  expect_close(profile.compute_cost_inline(climb), (flat_wh + climb_wh + 1000.0 * 4.5 / (80.0 / 3.6)) * 1.05);

  // Without the flag the elevations are ignored.
  ProfileEdge flagged_off = climb;
  flagged_off.has_elevation = false;
  expect_close(profile.compute_energy_inline(flagged_off), flat_wh);

  ProfileEdge gentle_descent = climb;
  std::swap(gentle_descent.elevation_from_m, gentle_descent.elevation_to_m);
  // A descent regains 65 % of the potential energy: about −177.1 Wh, which lowers the flat energy
  // without reaching the floor.
  const double regained_wh = 2000.0 * 9.81 * -50.0 * 0.65 / 3600.0;
  expect_close(profile.compute_energy_inline(gentle_descent), flat_wh + regained_wh);

  profile.learned_uphill_energy_factor = 2.0;
  profile.learned_downhill_energy_factor = 0.5;
  expect_close(profile.compute_energy_inline(climb), flat_wh + 2.0 * climb_wh);
  expect_close(profile.compute_energy_inline(gentle_descent), flat_wh + 0.5 * regained_wh);
  // The learned factors touch the energy only, never the cost.
  expect_close(profile.compute_cost_inline(climb), (flat_wh + climb_wh + 1000.0 * 4.5 / (80.0 / 3.6)) * 1.05);
}

// A 200 m drop over 100 m regains about 708.5 Wh against roughly 18 Wh plus aero for the distance,
// so energy and cost both hit the 0.1 floor.
TEST(EvProfileTest, FloorsAndScale) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  ProfileEdge steep_descent = edge("secondary", 100.0f);
  steep_descent.has_elevation = true;
  steep_descent.elevation_from_m = 900.0f;
  steep_descent.elevation_to_m = 700.0f;
  EXPECT_EQ(profile.compute_energy_inline(steep_descent), 0.1f);
  EXPECT_EQ(profile.compute_cost_inline(steep_descent), 0.1f);

  // The floor applies before the scale (0.1 × 2 = 0.2) and again after it: 0.1 × 0.01 would be
  // 0.001, yet the result stays 0.1.
  profile.learned_energy_scale = 2.0;
  EXPECT_EQ(profile.compute_energy_inline(steep_descent), 0.2f);
  const ProfileEdge flat = edge("motorway", 1000.0f);
  expect_close(profile.compute_energy_inline(flat), 2.0 * (180.0 + aero_wh(1000.0, 120.0)));
  profile.learned_energy_scale = 0.01;
  EXPECT_EQ(profile.compute_energy_inline(steep_descent), 0.1f);
}

// The expectations show each clamp mapping NaN to its lower bound: factor 1.0, speed factor 0.3,
// delay 0.
TEST(EvProfileTest, NanTakesTheFloorOfEveryClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EvConfig config;
  config.road_class_factors = {{"residential", nan}};
  config.forecast_drive_speed_factor = nan;
  config.forecast_intersection_delay_s = nan;
  EvProfile profile = EvProfile::from_config(config);
  EXPECT_EQ(profile.road_class_factors.at("residential"), 1.0f);
  EXPECT_EQ(profile.forecast_drive_speed_factor, 0.3f);
  EXPECT_EQ(profile.forecast_intersection_delay_s, 0.0f);
  profile.road_class_factors["service"] = nan;  // a per-request table may carry one too
  EXPECT_EQ(profile.road_class_factor("service"), 1.0f);

  // A cost or an energy that comes out as NaN costs the 0.1 floor, like
  // one that comes out below it.
  const ProfileEdge residential = edge("residential", 100.0f);
  profile.base_consumption_wh_per_km = nan;
  EXPECT_EQ(profile.compute_cost_inline(residential), 0.1f);
  EXPECT_EQ(profile.compute_energy_inline(residential), 0.1f);
  profile = EvProfile::from_config(EvConfig{});
  profile.learned_energy_scale = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(profile.compute_energy_inline(residential), 0.1f);
}

// A zero table speed is kept as it is, so the two edges show both outcomes of dividing by it.
TEST(EvProfileTest, ZeroSpeedOnAZeroLengthEdgeCostsTheFloor) {
  EvConfig config;
  config.speed_table = {{"service", 0.0f}};
  const EvProfile profile = EvProfile::from_config(config);
  // The time term is 0 m / 0 m/s.
  EXPECT_EQ(profile.compute_cost_inline(edge("service", 0.0f)), 0.1f);
  EXPECT_EQ(profile.compute_energy_inline(edge("service", 0.0f)), 0.1f);
  // With a length, zero speed means endless time: the edge is closed.
  EXPECT_GE(profile.compute_cost_inline(edge("service", 10.0f)), kImpassableCost);
}

// The cap lowers only the energy speed: motorway aero drops to about 82.3 Wh at 80 km/h, while the
// cost keeps 120.
TEST(EvProfileTest, PlanSpeedCapLowersEnergyOnly) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  const ProfileEdge motorway = edge("motorway", 1000.0f);
  const float cost_before = profile.compute_cost_inline(motorway);
  profile.plan_max_speed_kmh = 80.0f;
  expect_close(profile.compute_energy_inline(motorway), 180.0 + aero_wh(1000.0, 80.0));
  EXPECT_EQ(profile.compute_cost_inline(motorway), cost_before);
  profile.plan_max_speed_kmh = 0.0f;  // zero means no cap
  expect_close(profile.compute_energy_inline(motorway), 180.0 + aero_wh(1000.0, 120.0));
}

// Only a country mapped to true closes its toll edges; a false entry, an unlisted country, a
// country-less edge and a toll-free edge stay open. The closed edge's energy is unchanged.
TEST(EvProfileTest, TollAvoidanceClosesOnlyTollEdgesInAvoidedCountries) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  profile.toll_avoidance = {{"AT", true}, {"CH", false}};
  auto toll_edge = [](std::optional<std::string_view> country, bool toll) {
    ProfileEdge e = edge("motorway", 1000.0f);
    e.country = country;
    e.toll = toll;
    return e;
  };
  EXPECT_EQ(profile.compute_cost_inline(toll_edge("AT", true)), kImpassableCost);
  for (const ProfileEdge& open : {toll_edge("AT", false), toll_edge("DE", true), toll_edge("CH", true),
                                  toll_edge(std::nullopt, true)}) {
    EXPECT_LT(profile.compute_cost_inline(open), kImpassableCost);
  }
  expect_close(profile.compute_energy_inline(toll_edge("AT", true)), 180.0 + aero_wh(1000.0, 120.0));
}

TEST(EvProfileTest, ZeroTimeWeightDropsTheTimeTerm) {
  EvConfig config;
  config.time_weight = 0.0f;
  const EvProfile profile = EvProfile::from_config(config);
  // With weight 0 and motorway's factor 1.0, the cost equals the energy: 180 + 185.2 ≈ 365.2.
  expect_close(profile.compute_cost_inline(edge("motorway", 1000.0f)), 180.0 + aero_wh(1000.0, 120.0));
}

// Car cost is seconds times the class factor: residential uses its table speed of 30 km/h, not the
// posted 50, giving 120 s × 1.45 = 174; motorway 2 km at 120 km/h is 60 s.
TEST(CarProfileTest, TimeOrLength) {
  CarProfile car = CarProfile::with_builtin_tables("car", false);
  expect_close(car.compute_cost_inline(edge("residential", 1000.0f, 50)),
               1000.0 / 1000.0 / 30.0 * 3600.0 * 1.45);
  expect_close(car.compute_cost_inline(edge("motorway", 2000.0f)), 2000.0 / 1000.0 / 120.0 * 3600.0);
  car.road_class_factors.clear();  // no entry: factor 1.0, no raising
  expect_close(car.compute_cost_inline(edge("residential", 1000.0f)), 120.0);
  EXPECT_DOUBLE_EQ(car.max_speed_ms(), 120.0 / 3.6);

  // In shortest mode the cost is the length in metres, and toll avoidance still closes the edge.
  car.shortest = true;
  EXPECT_EQ(car.compute_cost_inline(edge("living_street", 123.5f)), 123.5f);
  car.toll_avoidance = {{"LI", true}};
  ProfileEdge toll = edge("primary", 10.0f);
  toll.toll = true;
  toll.country = "LI";
  EXPECT_EQ(car.compute_cost_inline(toll), kImpassableCost);
}

}  // namespace
}  // namespace tarnvel_routing
