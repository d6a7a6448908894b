#include "orvex_router/next_stop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvex_router {

void PrintTo(const NextStop& next, std::ostream* out) {
  if (const auto* stop = std::get_if<ChosenStop>(&next)) {
    *out << "stop at #" << stop->station.id << " (" << stop->station.along_m << " m), arrival "
         << stop->arrival_soc_percent << " %" << (stop->reached_requested ? ", requested" : "");
  } else if (const auto* error = std::get_if<NoReachableStation>(&next)) {
    *out << "error \"" << error->message << "\"";
  } else {
    *out << "no stop";
  }
}

namespace {

// `count` edges of 1000 m and 1000 Wh each.
std::vector<SimEdge> kilometre_edges(std::size_t count) {
  return std::vector<SimEdge>(count, SimEdge{.distance_m = 1000.0, .time_s = 40.0, .energy_wh = 1000.0});
}

RouteStation station(std::int64_t id, double along_m, double kw = 50.0, double off_m = 100.0) {
  return RouteStation{.name = "station " + std::to_string(id),
                      .snap_node = static_cast<std::uint32_t>(id),
                      .along_m = along_m,
                      .id = id,
                      .effective_kw = kw,
                      .off_route_m = off_m};
}

ChargePlanParams battery(double capacity_kwh, double reserve_percent) {
  return {.capacity_kwh = capacity_kwh,
          .initial_soc_percent = 0.0,  // pick_next_stop takes the current state of charge
          .reserve_percent = reserve_percent,
          .target_percent = 80.0};
}

// What a case expects: a stop at the station with this id, or an error.
struct Expect {
  std::optional<std::int64_t> id{};
  double arrival_soc_percent = 0.0;
  std::string error{};
};

void expect_next(const NextStop& next, const Expect& expected, const char* what) {
  if (!expected.id) {
    ASSERT_TRUE(std::holds_alternative<NoReachableStation>(next)) << what;
    EXPECT_EQ(std::get<NoReachableStation>(next).message, expected.error) << what;
    return;
  }
  const auto* stop = std::get_if<ChosenStop>(&next);
  ASSERT_NE(stop, nullptr) << what;
  EXPECT_EQ(stop->station.id, *expected.id) << what;
  EXPECT_DOUBLE_EQ(stop->arrival_soc_percent, expected.arrival_soc_percent) << what;
  EXPECT_FALSE(stop->reached_requested) << what;
}

// 60 % of 50 kWh is 30000 Wh, the 10 % reserve 5000 Wh. After 25 edges of
// 1000 Wh exactly 5000 Wh are left, which does not undercut the reserve;
// the 26th edge does, so its start at 25 km is the critical point and the
// stations between 20 and 25 km form the window.
TEST(PickNextStopTest, TheEdgeThatUndercutsTheReserveSetsTheWindow) {
  const std::vector<SimEdge> edges = kilometre_edges(40);
  struct Case {
    const char* what;
    std::vector<RouteStation> stations;
    Expect expected;
  };
  const Case cases[] = {
      {"no station",
       {},
       {.error = "No compatible charger reachable within 25 km from current "
                 "position (critical at 25 km)"}},
      {"at the critical point", {station(1, 24000.0), station(2, 25000.0, 150.0)}, {2, 10.0}},
      {"just beyond it", {station(1, 24000.0), station(2, 25000.001, 150.0)}, {1, 12.0}},
      {"at the window start", {station(1, 20000.0, 150.0), station(2, 24000.0)}, {1, 20.0}},
      {"inside an edge", {station(1, 20500.0)}, {1, 18.0}},
      {"before the window: the furthest", {station(1, 12000.0, 150.0), station(2, 19999.0)}, {2, 20.0}},
      {"beyond the window only",
       {station(1, 26000.0, 150.0)},
       {.error = "No compatible charger reachable within 25 km from current position (critical at 25 km)"}},
  };
  for (const Case& c : cases) {
    expect_next(pick_next_stop(battery(50.0, 10.0), edges, c.stations, nullptr, 60.0), c.expected, c.what);
  }
  // The same trip ending on the critical edge: a station at the end of the
  // route lies beyond the critical point.
  const std::vector<RouteStation> at_end{station(1, 24000.0), station(2, 26000.0, 150.0)};
  expect_next(pick_next_stop(battery(50.0, 10.0), kilometre_edges(26), at_end, nullptr, 60.0), {1, 12.0},
              "critical on the last edge");
}

// 94 % of 100 kWh with a 10 % reserve: the 85th edge is critical, at 84 km;
// the window is 79 … 84 km.
TEST(PickNextStopTest, WindowPrefersPowerThenFallsBackToTheFurthest) {
  const std::vector<SimEdge> edges = kilometre_edges(120);
  struct Case {
    const char* what;
    std::vector<RouteStation> stations;
    Expect expected;
  };
  const Case cases[] = {
      {"the more powerful", {station(1, 80000.0, 150.0), station(2, 83000.0, 50.0)}, {1, 14.0}},
      {"the more powerful, later", {station(1, 80000.0, 50.0), station(2, 83000.0, 150.0)}, {2, 11.0}},
      {"equal power: the later", {station(1, 80000.0), station(2, 83000.0)}, {2, 11.0}},
      {"equal power: the later, nearer the road",
       {station(1, 80000.0, 50.0, 200.0), station(2, 83000.0, 50.0, 100.0)},
       {2, 11.0}},
      {"equal power: not the later further off",
       {station(1, 80000.0, 50.0, 100.0), station(2, 83000.0, 50.0, 200.0)},
       {1, 14.0}},
      {"equal power and offset: the last of three",
       {station(1, 79500.0), station(2, 80000.0, 50.0, 300.0), station(3, 81000.0)},
       {3, 13.0}},
      {"weaker later stations lose", {station(1, 79000.0, 150.0), station(2, 84000.0, 50.0)}, {1, 15.0}},
      {"only before the window: the furthest", {station(1, 30000.0, 300.0), station(2, 40000.0)}, {2, 54.0}},
      {"fallback tie: the later",
       {station(1, 40000.0, 300.0, 10.0), station(2, 40000.0, 50.0, 900.0)},
       {2, 54.0}},
  };
  for (const Case& c : cases) {
    expect_next(pick_next_stop(battery(100.0, 10.0), edges, c.stations, nullptr, 94.0), c.expected, c.what);
  }
}

TEST(PickNextStopTest, ErrorNumbersAreRoundedKilometresAndStationsAtTheStartDoNotCount) {
  // 1030 m edges: the 26th starts at 25.75 km.
  const std::vector<SimEdge> long_edges(40, SimEdge{.distance_m = 1030.0, .energy_wh = 1000.0});
  expect_next(
      pick_next_stop(battery(50.0, 10.0), long_edges, {}, nullptr, 60.0),
      {.error = "No compatible charger reachable within 26 km from current position (critical at 26 km)"},
      "rounded");
  // 8 % of 50 kWh: the 4th edge is critical at 3 km and the window starts
  // at 0, but a station at the current position is no stop.
  const std::vector<RouteStation> at_start{station(1, 0.0, 150.0)};
  expect_next(
      pick_next_stop(battery(50.0, 2.0), kilometre_edges(10), at_start, nullptr, 8.0),
      {.error = "No compatible charger reachable within 3 km from current position (critical at 3 km)"},
      "at the start");
}

TEST(PickNextStopTest, NoStopWhenTheBatteryLasts) {
  const std::vector<RouteStation> stations{station(1, 5000.0, 150.0)};
  // 40 % of 50 kWh leaves exactly the 10 % reserve after 15 kWh.
  EXPECT_EQ(pick_next_stop(battery(50.0, 10.0), kilometre_edges(15), stations, nullptr, 40.0),
            NextStop(NoStopNeeded{}));
  EXPECT_EQ(pick_next_stop(battery(50.0, 10.0), {}, stations, nullptr, 40.0), NextStop(NoStopNeeded{}));
  // Zero edges (pairs without a graph edge) cost nothing.
  const std::vector<SimEdge> zero(100, SimEdge{});
  EXPECT_EQ(pick_next_stop(battery(50.0, 10.0), zero, stations, nullptr, 40.0), NextStop(NoStopNeeded{}));
}

// The car at 94 % of 100 kWh would undercut the reserve on the edge from
// 84 km; a requested station before that is taken whatever else is near.
TEST(PickNextStopTest, RequestedStationReachedInTime) {
  const std::vector<SimEdge> edges = kilometre_edges(120);
  const std::vector<RouteStation> stations{station(1, 29000.0, 300.0), station(2, 80000.0, 150.0)};
  struct Case {
    const char* what;
    double requested_along_m;
    std::size_t edge_count;
    std::optional<double> arrival_soc;  // none: not reached in time
  };
  const Case cases[] = {
      {"well before trouble", 30000.0, 120, 64.0},
      {"inside an edge: that edge is driven", 30000.5, 120, 63.0},
      {"at the critical point", 84000.0, 120, 10.0},
      {"just beyond it", 84000.5, 120, std::nullopt},
      {"at the end of a route that lasts", 40000.0, 40, 54.0},
      {"beyond the end of a route that lasts", 45000.0, 40, 54.0},
  };
  for (const Case& c : cases) {
    const RouteStation requested = station(9, c.requested_along_m, 11.0, 900.0);
    const std::vector<SimEdge> route(edges.begin(),
                                     edges.begin() + static_cast<std::ptrdiff_t>(c.edge_count));
    const NextStop next = pick_next_stop(battery(100.0, 10.0), route, stations, &requested, 94.0);
    const auto* stop = std::get_if<ChosenStop>(&next);
    ASSERT_NE(stop, nullptr) << c.what;
    if (c.arrival_soc) {
      EXPECT_EQ(stop->station, requested) << c.what;
      EXPECT_DOUBLE_EQ(stop->arrival_soc_percent, *c.arrival_soc) << c.what;
      EXPECT_TRUE(stop->reached_requested) << c.what;
    } else {
      // The window ends at the critical point, before the requested station.
      EXPECT_EQ(stop->station.id, 2) << c.what;
      EXPECT_FALSE(stop->reached_requested) << c.what;
    }
  }
}

// A requested station the car cannot reach narrows the window to what lies
// before it: the reserve is undercut on the edge from 25 km.
TEST(PickNextStopTest, RequestedStationBeyondTheCriticalPoint) {
  const std::vector<RouteStation> stations{station(1, 21000.0, 50.0), station(2, 24000.0, 22.0)};
  const RouteStation requested = station(9, 30000.0, 300.0);
  expect_next(pick_next_stop(battery(50.0, 10.0), kilometre_edges(40), stations, &requested, 60.0), {1, 18.0},
              "beyond");
}

// When the first edge already undercuts the reserve, a reserve that cannot
// be kept would leave only stations at or before the start; the stop is
// then chosen as if the reserve were 0.
TEST(PickNextStopTest, StartingAtTheReserveStillFindsACharger) {
  const std::vector<RouteStation> stations{station(1, 2000.0, 50.0), station(2, 3000.0, 150.0),
                                           station(3, 12000.0, 150.0)};
  struct Case {
    const char* what;
    double soc;
    std::size_t edge_count;
    Expect expected;
  };
  // 50 kWh, 10 % reserve = 5000 Wh; edges of 1000 Wh.
  const Case cases[] = {
      {"below the reserve: runs empty on the 5th edge", 9.0, 10, {2, 3.0}},
      {"at the reserve: empty after the 5th edge", 10.0, 10, {2, 4.0}},
      {"just above, but the first edge undercuts it", 10.5, 10, {2, 4.5}},
      {"cannot finish the first edge",
       1.0,
       10,
       {.error = "No compatible charger reachable within 0 km from current position (critical at 0 km)"}},
      // The second edge is critical: the reserve holds, and nothing lies before 1 km.
      {"the rule is for the first edge only",
       12.0,
       10,
       {.error = "No compatible charger reachable within 1 km from current position (critical at 1 km)"}},
  };
  for (const Case& c : cases) {
    expect_next(pick_next_stop(battery(50.0, 10.0), kilometre_edges(c.edge_count), stations, nullptr, c.soc),
                c.expected, c.what);
  }
  // Below the reserve on a route that does not empty the battery: no stop.
  EXPECT_EQ(pick_next_stop(battery(50.0, 10.0), kilometre_edges(3), stations, nullptr, 9.0),
            NextStop(NoStopNeeded{}));
}

// The caller may leave out stations, for instance ones it has already
// charged at; the choice then falls on the next best.
TEST(PickNextStopTest, ChoosesAmongTheStationsItIsGiven) {
  const std::vector<RouteStation> all{station(1, 21000.0, 50.0), station(2, 24000.0, 150.0)};
  const std::vector<RouteStation> without_second{all[0]};
  expect_next(pick_next_stop(battery(50.0, 10.0), kilometre_edges(40), all, nullptr, 60.0), {2, 12.0}, "all");
  expect_next(pick_next_stop(battery(50.0, 10.0), kilometre_edges(40), without_second, nullptr, 60.0),
              {1, 18.0}, "filtered");
}

}  // namespace
}  // namespace orvex_router
