#include "orvex_router/route_positions.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "orvex_router/next_stop.hpp"
#include "orvex_router/soc_forecast.hpp"

namespace orvex_router {
namespace {

SimEdge edge(double distance_m, double energy_wh = 100.0) {
  return SimEdge{.distance_m = distance_m, .time_s = 10.0, .energy_wh = energy_wh};
}

// Two legs: 1000.1 m, then 412.7 m + 120.6 m. Added up leg by leg the
// second leg ends at 1000.1 + 533.3 = 1533.4, one edge after another the
// same node lies at 1533.3999999999999: the order of the additions shows.
struct TwoLegs {
  MultiLegRoute route;
  std::vector<SimEdge> edges;
};

TwoLegs two_legs(double last_edge_energy_wh = 100.0) {
  TwoLegs legs;
  legs.edges = {edge(1000.1), edge(412.7), edge(120.6), edge(50.0, last_edge_energy_wh)};
  legs.route.path = {10, 11, 12, 13, 14};
  legs.route.distance_m = 1000.1 + (412.7 + 120.6) + 50.0;
  legs.route.leg_end_distances_m = {1000.1, 1000.1 + (412.7 + 120.6), legs.route.distance_m};
  legs.route.leg_end_path_indices = {1, 3, 4};
  return legs;
}

TEST(RoutePositionsTest, RunningDistancesAddEdgesOneByOne) {
  const std::vector<SimEdge> edges{edge(1000.1), edge(412.7), edge(120.6)};
  EXPECT_EQ(running_distances(edges),
            (std::vector<double>{0.0, 1000.1, 1000.1 + 412.7, 1000.1 + 412.7 + 120.6}));
  EXPECT_EQ(running_distances(edges, 7.5),
            (std::vector<double>{7.5, 7.5 + 1000.1, 7.5 + 1000.1 + 412.7, 7.5 + 1000.1 + 412.7 + 120.6}));
  EXPECT_EQ(running_distances({}, 3.0), std::vector<double>{3.0});
}

TEST(RoutePositionsTest, LegEndsLieWhereTheForecastReachesTheirNodes) {
  const TwoLegs legs = two_legs();
  ASSERT_NE(legs.route.leg_end_distances_m[1], 1000.1 + 412.7 + 120.6);  // the fixture shows the fault
  const std::vector<double> positions = leg_end_positions(legs.route, legs.edges);
  const std::vector<double> running = running_distances(legs.edges);
  EXPECT_EQ(positions, (std::vector<double>{running[1], running[3], running[4]}));

  // The replay samples the state of charge at the same distances.
  const SocForecastResult forecast =
      assemble_committed_forecast({.capacity_kwh = 1.0, .initial_soc_percent = 100.0}, legs.edges, {}, {});
  EXPECT_EQ(forecast.soc_profile[3].distance_m, positions[1]);
  EXPECT_EQ(forecast.soc_profile[4].distance_m, positions[2]);

  // Measured from an offset, the positions continue the running sum.
  EXPECT_EQ(leg_end_positions(legs.route, legs.edges, 250.0)[1], running_distances(legs.edges, 250.0)[3]);
}

TEST(RoutePositionsTest, APinAtALegEndIsReachedBeforeTheEdgeThatUndercutsTheReserve) {
  // 1 kWh battery at 35 %: the three edges to the pin leave 50 Wh, the
  // edge after it would leave -50 Wh, below the 0 % reserve.
  const TwoLegs legs = two_legs();
  const ChargePlanParams params{.capacity_kwh = 1.0, .reserve_percent = 0.0, .target_percent = 80.0};
  RouteStation pin{.name = "pin", .id = 1, .effective_kw = 11.0, .forced = true};

  pin.along_m = leg_end_positions(legs.route, legs.edges)[1];
  const NextStop next = pick_next_stop(params, legs.edges, {}, &pin, 35.0);
  const auto* stop = std::get_if<ChosenStop>(&next);
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop->reached_requested);
  EXPECT_NEAR(stop->arrival_soc_percent, 5.0, 1e-9);

  // The leg sum lies a hair beyond the node: the pin would be missed by one edge.
  pin.along_m = legs.route.leg_end_distances_m[1];
  EXPECT_TRUE(std::holds_alternative<NoReachableStation>(pick_next_stop(params, legs.edges, {}, &pin, 35.0)));
}

}  // namespace
}  // namespace orvex_router
