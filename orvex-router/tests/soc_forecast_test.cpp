/*
 * Tests how assemble_committed_forecast replays per-edge distance, time and energy against a
 * battery. It splits the trip into legs at planned charge stops, samples the state of charge after
 * each edge and around each stop, and sums totals and warnings. Most tests share one battery (50
 * kWh at 80 %, 10 % reserve) and four identical edges that each use 10 % of it, so every expected
 * value can be counted by hand. Each result is compared field by field through expect_legs and
 * expect_profile; the PrintTo overloads make failures readable.
 */
#include "orvex_router/soc_forecast.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvex_router {

// Called by gtest when an assertion involving a ForecastLeg fails; shows distance, time and
// energy, then the departure → arrival charge.
void PrintTo(const ForecastLeg& leg, std::ostream* out) {
  *out << "{" << leg.distance_m << " m, " << leg.time_s << " s, " << leg.energy_wh << " Wh, "
       << leg.departure_soc_percent << " % → " << leg.arrival_soc_percent << " %}";
}

void PrintTo(const SocSample& sample, std::ostream* out) {
  *out << "(" << sample.distance_m << ", " << sample.soc_percent << ")";
}

namespace {

// 50 kWh starting at 80 % (40000 Wh), reserve 10 %.
const ChargePlanParams kBattery{
    .capacity_kwh = 50.0, .initial_soc_percent = 80.0, .reserve_percent = 10.0, .target_percent = 90.0};

// Four edges of 1000 m, 60 s and 5000 Wh (10 % each).
const std::vector<SimEdge> kEdges(4, SimEdge{.distance_m = 1000.0, .time_s = 60.0, .energy_wh = 5000.0});

// The name follows the id, e.g. id 1 gives "stop 1"; comparing forecast.stops with the input
// relies on every field set here.
PlannedChargeStop stop_at(std::int64_t id, double along_m, double departure_soc, double charge_time_s) {
  return PlannedChargeStop{.name = "stop " + std::to_string(id),
                           .id = id,
                           .distance_along_m = along_m,
                           .departure_soc_percent = departure_soc,
                           .charge_time_s = charge_time_s};
}

// The sizes are checked first so the loop never indexes past either vector; an ASSERT failure here
// returns from this helper only, not from the test.
void expect_legs(const std::vector<ForecastLeg>& actual, const std::vector<ForecastLeg>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].distance_m, expected[i].distance_m) << "leg " << i;
    EXPECT_DOUBLE_EQ(actual[i].time_s, expected[i].time_s) << "leg " << i;
    EXPECT_DOUBLE_EQ(actual[i].energy_wh, expected[i].energy_wh) << "leg " << i;
    EXPECT_DOUBLE_EQ(actual[i].departure_soc_percent, expected[i].departure_soc_percent) << "leg " << i;
    EXPECT_DOUBLE_EQ(actual[i].arrival_soc_percent, expected[i].arrival_soc_percent) << "leg " << i;
  }
}

// Same pattern as expect_legs: the size check guards the indexing.
void expect_profile(const std::vector<SocSample>& actual, const std::vector<SocSample>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].distance_m, expected[i].distance_m) << "sample " << i;
    EXPECT_DOUBLE_EQ(actual[i].soc_percent, expected[i].soc_percent) << "sample " << i;
  }
}

TEST(SocForecastTest, TripWithoutStops) {
  // 4 × 5000 Wh = 20000 Wh, 40 % of 50 kWh, so one leg runs from 80 % to 40 %; the warning passed
  // in comes back unchanged.
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, kEdges, {}, {"kept"});
  expect_legs(forecast.legs, {{4000.0, 240.0, 20000.0, 80.0, 40.0}});
  expect_profile(forecast.soc_profile,
                 {{0.0, 80.0}, {1000.0, 70.0}, {2000.0, 60.0}, {3000.0, 50.0}, {4000.0, 40.0}});
  EXPECT_DOUBLE_EQ(forecast.arrival_soc_percent, 40.0);
  EXPECT_DOUBLE_EQ(forecast.total_energy_wh, 20000.0);
  EXPECT_DOUBLE_EQ(forecast.total_time_s, 240.0);
  EXPECT_DOUBLE_EQ(forecast.total_distance_m, 4000.0);
  EXPECT_EQ(forecast.warnings, std::vector<std::string>{"kept"});
  EXPECT_TRUE(forecast.stops.empty());
}

// Stops at 1000 m (charging 600 s to 90 %) and 3000 m (300 s, to 70 %).
TEST(SocForecastTest, StopsSplitTheTripIntoLegs) {
  // Leg two starts at the first stop's 90 % and spends 2 × 10 %, arriving at 70 %. In the profile,
  // each stop repeats the arrival sample and then adds the departure sample; at 3000 m both are 70
  // %, giving three equal samples. The total time adds both charge times.
  const std::vector<PlannedChargeStop> stops{stop_at(1, 1000.0, 90.0, 600.0),
                                             stop_at(2, 3000.0, 70.0, 300.0)};
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, kEdges, stops, {});
  expect_legs(forecast.legs, {
                                 {1000.0, 60.0, 5000.0, 80.0, 70.0},
                                 {2000.0, 120.0, 10000.0, 90.0, 70.0},
                                 {1000.0, 60.0, 5000.0, 70.0, 60.0},
                             });
  expect_profile(forecast.soc_profile, {{0.0, 80.0},
                                        {1000.0, 70.0},
                                        {1000.0, 70.0},
                                        {1000.0, 90.0},
                                        {2000.0, 80.0},
                                        {3000.0, 70.0},
                                        {3000.0, 70.0},
                                        {3000.0, 70.0},
                                        {4000.0, 60.0}});
  EXPECT_DOUBLE_EQ(forecast.arrival_soc_percent, 60.0);
  EXPECT_DOUBLE_EQ(forecast.total_time_s, 240.0 + 600.0 + 300.0);
  EXPECT_DOUBLE_EQ(forecast.total_energy_wh, 20000.0);
  EXPECT_EQ(forecast.stops, stops);
  EXPECT_TRUE(forecast.warnings.empty());
}

// A stop inside an edge is made at the end of that edge.
TEST(SocForecastTest, StopInsideAnEdgeWaitsForItsEnd) {
  // 1500 m lies inside the second edge (1000–2000 m), so the first leg covers two edges (80 → 60
  // %) and the second resumes from 90 % over the last two (→ 70 %).
  const std::vector<PlannedChargeStop> stops{stop_at(1, 1500.0, 90.0, 600.0)};
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, kEdges, stops, {});
  expect_legs(forecast.legs, {{2000.0, 120.0, 10000.0, 80.0, 60.0}, {2000.0, 120.0, 10000.0, 90.0, 70.0}});
  EXPECT_DOUBLE_EQ(forecast.arrival_soc_percent, 70.0);
}

// The second stop adds a zero-length leg from 90 % to 90 %, then leaves at 95 % and spends 30 %
// over three edges. Both charge times, 600 + 100 s, are counted.
TEST(SocForecastTest, TwoStopsAtOneDistanceMakeAnEmptyLeg) {
  const std::vector<PlannedChargeStop> stops{stop_at(1, 1000.0, 90.0, 600.0),
                                             stop_at(2, 1000.0, 95.0, 100.0)};
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, kEdges, stops, {});
  expect_legs(forecast.legs, {
                                 {1000.0, 60.0, 5000.0, 80.0, 70.0},
                                 {0.0, 0.0, 0.0, 90.0, 90.0},
                                 {3000.0, 180.0, 15000.0, 95.0, 65.0},
                             });
  expect_profile(forecast.soc_profile, {{0.0, 80.0},
                                        {1000.0, 70.0},
                                        {1000.0, 70.0},
                                        {1000.0, 90.0},
                                        {1000.0, 90.0},
                                        {1000.0, 95.0},
                                        {2000.0, 85.0},
                                        {3000.0, 75.0},
                                        {4000.0, 65.0}});
  EXPECT_DOUBLE_EQ(forecast.total_time_s, 240.0 + 700.0);
}

// Stops at or beyond the end of the last edge are listed but never made.
TEST(SocForecastTest, StopsAtOrBeyondTheEndEndNoLeg) {
  // Both stops are returned, but they add no leg, no profile sample (start plus four edges is
  // five) and no charge time.
  const std::vector<PlannedChargeStop> stops{stop_at(1, 4000.0, 90.0, 600.0),
                                             stop_at(2, 9000.0, 90.0, 600.0)};
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, kEdges, stops, {});
  expect_legs(forecast.legs, {{4000.0, 240.0, 20000.0, 80.0, 40.0}});
  EXPECT_EQ(forecast.soc_profile.size(), 5U);
  EXPECT_DOUBLE_EQ(forecast.arrival_soc_percent, 40.0);
  EXPECT_DOUBLE_EQ(forecast.total_time_s, 240.0);
  EXPECT_EQ(forecast.stops, stops);
}

// Without edges there is a single empty leg at the starting 80 % and one sample. The stop at 0 m
// is not made, so its 600 s are not added.
TEST(SocForecastTest, NoEdgesArriveWithTheStartCharge) {
  const std::vector<PlannedChargeStop> stops{stop_at(1, 0.0, 90.0, 600.0)};
  const SocForecastResult forecast = assemble_committed_forecast(kBattery, {}, stops, {});
  expect_legs(forecast.legs, {{0.0, 0.0, 0.0, 80.0, 80.0}});
  expect_profile(forecast.soc_profile, {{0.0, 80.0}});
  EXPECT_EQ(forecast.arrival_soc_percent, 80.0);
  EXPECT_EQ(forecast.total_time_s, 0.0);
  EXPECT_EQ(forecast.stops, stops);
}

TEST(SocForecastTest, ArrivalBelowTheReserveWarns) {
  struct Case {
    double energy_wh;  // of one edge, from 20 % of 50 kWh
    std::vector<std::string> warnings;
  };
  // 20 % of 50 kWh is 10000 Wh. Spending 5280 Wh leaves 4720 Wh, 9.44 %, reported with one
  // decimal. Spending 5000 Wh lands exactly on the 10 % reserve and adds no warning, so only a
  // strictly lower arrival warns. A new warning is appended after the ones passed in.
  const Case cases[] = {
      {5280.0, {"earlier", "Arrival SOC 9.4% is below threshold 10.0%"}},  // 9.44 %
      {5000.0, {"earlier"}},                                               // exactly at the reserve
      {15000.0, {"earlier", "Arrival SOC -10.0% is below threshold 10.0%"}},
  };
  ChargePlanParams params = kBattery;
  params.initial_soc_percent = 20.0;
  // Here 500 Wh is 1 % of the battery, so the last sample must equal 20 − energy / 500, even below
  // zero.
  for (const Case& c : cases) {
    const std::vector<SimEdge> edge{{.distance_m = 1000.0, .time_s = 60.0, .energy_wh = c.energy_wh}};
    const SocForecastResult forecast = assemble_committed_forecast(params, edge, {}, {"earlier"});
    EXPECT_EQ(forecast.warnings, c.warnings) << c.energy_wh;
    // Never clamped.
    EXPECT_DOUBLE_EQ(forecast.soc_profile.back().soc_percent, 20.0 - c.energy_wh / 500.0) << c.energy_wh;
  }
}

}  // namespace
}  // namespace orvex_router
