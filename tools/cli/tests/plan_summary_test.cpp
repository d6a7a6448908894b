/*
 * Checks the text people read for a plan: durations rounded for display, the full multi-section
 * summary of the fixture trip, how charging time enters the headline, the fallbacks for unnamed
 * chargers, the limit on listed maneuvers, and the one-line summary of a simple PlanRoute answer.
 * The expected strings are compared whole or as substrings, so spacing, column alignment and
 * number formats are all part of what is tested.
 */
#include "orvex_cli/plan_summary.hpp"

#include <gtest/gtest.h>

#include "plan_fixture.hpp"

namespace orvex_cli {
namespace {

TEST(PlanSummaryTest, DurationsForPeople) {
  // Below 59.5 s the seconds are shown rounded; from there, minutes round to the nearest (89 s
  // gives 1 min, 91 s gives 2 min). 3599 s rounds up to 60 min and so becomes 1 h, whole hours
  // drop the minutes, and hours never roll over into days.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0 s"},          {40.0, "40 s"},  {59.4, "59 s"},     {59.5, "1 min"},
      {89.0, "1 min"},       {91.0, "2 min"}, {3569.0, "59 min"}, {3599.0, "1 h"},
      {3900.0, "1 h 5 min"}, {7200.0, "2 h"}, {86400.0, "24 h"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_duration(seconds), text) << seconds;
}

TEST(PlanSummaryTest, ChargingTripInFull) {
  // Driving is 5400 − 1500 = 3900 s, shown as 1 h 5 min. The leg times of 1920 s and 1980 s round
  // to 32 min and 33 min, 12340 Wh shows as 12.34 kWh and 43.21 % as 43.2 %, and the station label
  // appears unescaped.
  EXPECT_EQ(
      format_plan_summary(testing::charging_trip()),
      "Route: 3.1 km, 1 h 30 min (1 h 5 min driving, 25 min charging), 12.34 kWh, arriving with 43.2 % "
      "charge\n"
      "Legs:\n"
      "  1. 1.6 km, 32 min, 6.17 kWh, 80.0 % -> 12.5 %\n"
      "  2. 1.5 km, 33 min, 6.17 kWh, 85.0 % -> 43.2 %, to destination\n"
      "Charging stops:\n"
      "  1. Hub A&B <Nord> (station 4711) at 1.6 km: 12.5 % -> 85.0 %, 25 min charging, 42.00 kWh, CCS 150 "
      "kW, requested\n"
      "Warnings:\n"
      "  - arrival below the reserve\n"
      "Maneuvers:\n"
      "   1.    0.8 km  Turn right onto Mill Lane\n"
      "   2.    2.4 km  Take exit toward Harbour\n"
      "   3.    3.1 km  Arrive at destination\n");
}

TEST(PlanSummaryTest, ChargingWhereThePlanEndsIsNotInItsTime) {
  // A second stop at the end of the route (the plan's last permitted stop):
  // listed, but the trip's time stays driving plus the first stop.
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  orvex_router::ChargeStop* last = plan.add_charge_stops();
  last->set_station_label("End");
  // This stop is at 3100 m, the plan's full distance, so its 900 s (15 min) stay out of the
  // headline's charging time.
  last->set_distance_along_m(3100.0);
  last->set_arrival_soc_percent(43.21);
  last->set_departure_soc_percent(80.0);
  last->set_charge_time_s(900.0);
  const std::string summary = format_plan_summary(plan);
  EXPECT_EQ(summary.substr(0, summary.find('\n')),
            "Route: 3.1 km, 1 h 30 min (1 h 5 min driving, 25 min charging), 12.34 kWh, arriving with 43.2 % "
            "charge");
  EXPECT_NE(summary.find("  2. End at 3.1 km: 43.2 % -> 80.0 %, 15 min charging"), std::string::npos)
      << summary;
}

TEST(PlanSummaryTest, WithoutChargingTheTimeIsDrivingAndEmptySectionsAreLeftOut) {
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  plan.clear_charge_stops();
  plan.clear_warnings();
  plan.clear_maneuvers();
  plan.mutable_legs()->DeleteSubrange(1, 1);
  // The total time equals the one leg's 1920 s, so the headline gives only the driving time, with
  // no breakdown.
  plan.set_total_time_s(1920.0);
  // Because leg 1 has an empty end label, it gets no "to ..." suffix, and the empty stop, warning
  // and maneuver sections are left out.
  EXPECT_EQ(format_plan_summary(plan),
            "Route: 3.1 km, 32 min driving, 12.34 kWh, arriving with 43.2 % charge\n"
            "Legs:\n"
            "  1. 1.6 km, 32 min, 6.17 kWh, 80.0 % -> 12.5 %\n");
}

TEST(PlanSummaryTest, ChargersWithoutNameIdOrPlugText) {
  orvex_router::PlanRouteResponse plan;
  orvex_router::ChargeStop* stop = plan.add_charge_stops();
  stop->set_distance_along_m(12000.0);
  stop->set_arrival_soc_percent(10.0);
  stop->set_departure_soc_percent(80.0);
  stop->set_charge_time_s(600.0);
  stop->set_charge_energy_kwh(12.5);
  stop->set_station_plug_power_kw(50.0);
  // With no label, id or plug text, the stop is called "charger", the station part is omitted and
  // the plug power is printed as 50 kW instead.
  const std::string summary = format_plan_summary(plan);
  EXPECT_NE(
      summary.find("Charging stops:\n  1. charger at 12.0 km: 10.0 % -> 80.0 %, 10 min charging, 12.50 kWh, "
                   "50 kW\n"),
      std::string::npos)
      << summary;
}

TEST(PlanSummaryTest, OnlyTheFirstManeuversAreListed) {
  const orvex_router::PlanRouteResponse plan = testing::charging_trip();
  // The second argument caps how many maneuvers are listed, and the section header says how many
  // were shown out of how many.
  const std::string summary = format_plan_summary(plan, 2);
  EXPECT_NE(summary.find("Maneuvers (first 2 of 3):\n"
                         "   1.    0.8 km  Turn right onto Mill Lane\n"
                         "   2.    2.4 km  Take exit toward Harbour\n"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("Arrive"), std::string::npos);
  // A limit of 0 leaves the maneuver section out entirely.
  EXPECT_EQ(format_plan_summary(plan, 0).find("Maneuvers"), std::string::npos);
}

TEST(PlanSummaryTest, SingleLegRoute) {
  orvex_router::OrvexEvRouteResponse route;
  route.set_success(true);
  route.set_total_distance_m(15432.0);
  route.set_total_energy_wh(2101.0);
  route.set_total_cost(1834.56);
  // The 1234 node ids print with a thousands separator as 1,234; 2101 Wh rounds to 2.10 kWh and
  // the cost 1834.56 to 1834.6.
  for (int i = 0; i < 1234; ++i) route.add_osm_node_ids(i);
  EXPECT_EQ(format_simple_route_summary(route),
            "Route: 15.4 km, 2.10 kWh, search cost 1834.6, 1,234 nodes\n");
}

}  // namespace
}  // namespace orvex_cli
