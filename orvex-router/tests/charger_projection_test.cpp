#include "orvex_router/charger_projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/haversine.hpp"
#include "orvex_router/next_stop.hpp"
#include "orvex_testing/test_graph.hpp"

namespace orvex_router {

void PrintTo(const RouteStation& station, std::ostream* out) {
  *out << "{#" << station.id << " " << station.name << " along " << station.along_m << " m, off "
       << station.off_route_m << " m, " << station.effective_kw << " kW}";
}

namespace {

using routing_store::ChargerRecord;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::EdgeSpec;
using tarnvel_routing::test_graph::TestGraph;
using Plugs = std::vector<std::string>;

constexpr double kMetresPerDegreeLat = common::kEarthRadiusM * common::kDegToRad;
constexpr double kLat = 47.0;
constexpr double kLon = 9.0;
// Exact in 32-bit floats near 9° E: nodes this far apart lie exactly
// symmetric around a point between them. About 74 m at 47° N.
constexpr double kLonStep = 1.0 / 1024.0;

struct Point {
  double lat = 0.0;
  double lon = 0.0;
};

// The point `metres` east (west when negative) of `p` on its parallel.
Point east_of(Point p, double metres) {
  const double half_angle =
      std::sin(std::abs(metres) / (2.0 * common::kEarthRadiusM)) / std::cos(p.lat * common::kDegToRad);
  const double degrees = 2.0 * std::asin(half_angle) / common::kDegToRad;
  return {p.lat, p.lon + std::copysign(degrees, metres)};
}

Point north_of(Point p, double metres) { return {p.lat + metres / kMetresPerDegreeLat, p.lon}; }

// A side road from route node `from` to a node named `name` at `at`.
struct Spur {
  std::string name;
  Point at;
  std::size_t from = 0;
};

// A route over nodes r0, r1, … at `points`, consecutive nodes joined both
// ways by roads described by `edge_spec(i)` between ri and ri+1.
struct Route {
  BuiltTestGraph built;
  MappedGraph graph;
  std::vector<std::uint32_t> path;

  Point at(std::size_t i) const {
    const auto position = graph.node_lat_lon(path[i]);
    return {static_cast<double>(position.lat), static_cast<double>(position.lon)};
  }
  // Distance along the route to node i, over the graph's coordinates.
  double along(std::size_t i) const {
    double metres = 0.0;
    for (std::size_t k = 1; k <= i; ++k) {
      metres += common::haversine_m(at(k - 1).lat, at(k - 1).lon, at(k).lat, at(k).lon);
    }
    return metres;
  }
  double distance(std::size_t i, Point p) const {
    return common::haversine_m(at(i).lat, at(i).lon, p.lat, p.lon);
  }
};

std::string route_node(std::size_t i) { return "r" + std::to_string(i); }

Route make_route(const std::vector<Point>& points, const std::function<EdgeSpec(std::size_t)>& edge_spec,
                 const std::vector<Spur>& spurs = {}) {
  TestGraph map;
  for (std::size_t i = 0; i < points.size(); ++i) {
    map.node(route_node(i), points[i].lat, points[i].lon);
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    map.edge(route_node(i), route_node(i + 1), edge_spec(i))
        .edge(route_node(i + 1), route_node(i), edge_spec(i));
  }
  for (const Spur& spur : spurs) {
    map.node(spur.name, spur.at.lat, spur.at.lon);
    map.edge(route_node(spur.from), spur.name, {.highway = "residential"})
        .edge(spur.name, route_node(spur.from), {.highway = "residential"});
  }
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "projection test");
  EXPECT_TRUE(graph.ok());
  std::vector<std::uint32_t> path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    path.push_back(built.node(route_node(i)));
  }
  return Route{std::move(built), std::move(graph).value(), std::move(path)};
}

EdgeSpec residential(std::size_t) { return {.highway = "residential"}; }

// n nodes eastwards along 47° N from 9° E, kLonStep apart.
Route east_route(std::size_t n, const std::function<EdgeSpec(std::size_t)>& edge_spec = residential,
                 const std::vector<Spur>& spurs = {}) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back({kLat, kLon + static_cast<double>(i) * kLonStep});
  }
  return make_route(points, edge_spec, spurs);
}

ChargerRecord charger(std::int64_t id, Point at, float kw = 50.0F) {
  ChargerRecord record;
  record.id = id;
  record.lat = at.lat;
  record.lon = at.lon;
  record.operator_name = "operator " + std::to_string(id);
  record.connector_offers = {{"ccs", 1, kw}};
  return record;
}

ProjectedStations project(const Route& route, const std::vector<ChargerRecord>& chargers,
                          double corridor_m = 5000.0, const Plugs& plugs = {},
                          std::optional<double> max_kw = std::nullopt) {
  return project_chargers_onto_route(route.graph, route.path, chargers, plugs, max_kw, corridor_m);
}

std::vector<std::int64_t> ids(const std::vector<RouteStation>& stations) {
  std::vector<std::int64_t> result;
  for (const RouteStation& station : stations) {
    result.push_back(station.id);
  }
  return result;
}

TEST(ChargerProjectionTest, NothingOnAShortRouteOrWithoutChargers) {
  const Route route = east_route(3);
  const std::vector<ChargerRecord> near{charger(1, north_of(route.at(1), 10.0))};
  ASSERT_EQ(project(route, near).merged.size(), 1U);
  const std::vector<std::uint32_t> one{route.path[1]};
  EXPECT_TRUE(project_chargers_onto_route(route.graph, one, near, {}, std::nullopt, 5000.0).unmerged.empty());
  EXPECT_TRUE(project(route, {}).unmerged.empty());
}

// The corridor is measured as a great-circle distance in every direction:
// at 47° N a degree of longitude is only about 76 km, so the box that
// filters far chargers must widen further east and west than north and
// south. Inside the box the exact distance decides.
TEST(ChargerProjectionTest, CorridorHoldsInEveryDirectionAt47North) {
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    points.push_back({kLat + 0.001 * i, kLon});  // northwards along a meridian
  }
  // The chargers' coordinates depend on the graph's 32-bit node
  // coordinates, so place them from a first build of the route.
  const Route plain = make_route(points, residential);
  const Point east_4900 = east_of(plain.at(3), 4900.0);
  const Point east_5100 = east_of(plain.at(6), 5100.0);
  const Point west_4900 = east_of(plain.at(5), -4900.0);
  const Point north_4900 = north_of(plain.at(9), 4900.0);
  const Point south_5100 = north_of(plain.at(0), -5100.0);
  // North-east of the last node, within the box on both axes.
  const Point diagonal_near = north_of(east_of(plain.at(9), 3400.0), 3400.0);
  const Point diagonal_far = north_of(east_of(plain.at(9), 3600.0), 3600.0);
  ASSERT_LT(plain.distance(9, diagonal_near), 5000.0);
  ASSERT_GT(plain.distance(9, diagonal_far), 5000.0);
  // A local road just beyond each charger to leave the route by (the
  // graph's grid, which finds it, ends at the outermost nodes).
  const Route route = make_route(points, residential,
                                 {{"e1", east_of(east_4900, 30.0), 3},
                                  {"e2", east_of(east_5100, 30.0), 6},
                                  {"w1", east_of(west_4900, -30.0), 5},
                                  {"n1", north_of(north_4900, 30.0), 9},
                                  {"s1", north_of(south_5100, -30.0), 0},
                                  {"d1", north_of(diagonal_near, 30.0), 9},
                                  {"d2", north_of(diagonal_far, 30.0), 9}});
  const std::vector<ChargerRecord> chargers{
      charger(1, east_4900),  charger(2, east_5100),     charger(3, west_4900),   charger(4, north_4900),
      charger(5, south_5100), charger(6, diagonal_near), charger(7, diagonal_far)};

  struct Expected {
    std::int64_t id;
    std::size_t node;
    const char* snap;
    double off_m;
  };
  const Expected expected[] = {
      {1, 3, "e1", 4900.0},
      {3, 5, "w1", 4900.0},
      {4, 9, "n1", 4900.0},
      {6, 9, "d1", route.distance(9, diagonal_near)},
  };
  const ProjectedStations stations = project(route, chargers);
  ASSERT_EQ(ids(stations.unmerged), (std::vector<std::int64_t>{1, 3, 4, 6}));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const RouteStation& station = stations.unmerged[k];
    EXPECT_NEAR(station.off_route_m, expected[k].off_m, 1e-6) << station.id;
    EXPECT_DOUBLE_EQ(station.along_m, route.along(expected[k].node)) << station.id;
    EXPECT_EQ(station.snap_node, route.built.node(expected[k].snap)) << station.id;
  }
}

// n nodes along 47° N that run east from 9° E to node `turn`, then back
// west over the same points: node turn + k lies where node turn − k lies.
Route out_and_back(std::size_t n, std::size_t turn) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t position = i <= turn ? i : 2 * turn - i;
    points.push_back({kLat, kLon + static_cast<double>(position) * kLonStep});
  }
  return make_route(points, residential);
}

// The nearest node is sought among every stride-th node first (the first
// of equally near samples), then a stride either side of the best sample,
// where only a strictly nearer node replaces the sample. 41 nodes over
// about 2960 m of route: 5 samples of 500 m, a stride of 41 ÷ 5 = 8.
TEST(ChargerProjectionTest, CoarseThenFineScanFindsTheAttachmentNode) {
  struct Case {
    const char* what;
    std::size_t turn;      // 40: a straight route
    std::size_t position;  // the charger lies 100 m north of the node at this position
    std::size_t node;
  };
  const Case cases[] = {
      {"found between the samples 8 and 16", 40, 13, 13},
      {"a sample", 40, 24, 24},
      {"the last node", 40, 40, 40},
      {"samples 8 and 32 share a point: the first", 20, 8, 8},
      {"sample 24 shares its point with node 18: the sample", 21, 18, 24},
      {"node 10 shares its point with sample 32, nearer than any other sample", 21, 10, 32},
  };
  for (const Case& c : cases) {
    const Route route = out_and_back(41, c.turn);
    ASSERT_EQ(static_cast<int>(route.along(40) / 500.0), 5) << c.what;
    const Point at = north_of({kLat, kLon + static_cast<double>(c.position) * kLonStep}, 100.0);
    const ProjectedStations stations = project(route, {charger(1, at)});
    ASSERT_EQ(stations.unmerged.size(), 1U) << c.what;
    EXPECT_EQ(stations.unmerged[0].along_m, route.along(c.node)) << c.what;
    EXPECT_EQ(stations.unmerged[0].off_route_m, route.distance(c.node, at)) << c.what;
  }
}

struct RunCase {
  std::size_t near_node;  // the charger lies 50 m north of this node
  double corridor_m;
  std::optional<std::size_t> attached;
};

void expect_attachments(const Route& route, const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    const Point at = north_of(route.at(c.near_node), 50.0);
    const ProjectedStations stations = project(route, {charger(1, at)}, c.corridor_m);
    if (!c.attached) {
      EXPECT_TRUE(stations.unmerged.empty()) << c.near_node;
      continue;
    }
    ASSERT_EQ(stations.unmerged.size(), 1U) << c.near_node;
    EXPECT_EQ(stations.unmerged[0].along_m, route.along(*c.attached)) << c.near_node;
    EXPECT_EQ(stations.unmerged[0].off_route_m, route.distance(*c.attached, at)) << c.near_node;
  }
}

// Edges r4→r5 … r15→r16 are flagged, so r5 … r15 lie inside a flagged run.
TEST(ChargerProjectionTest, ChargersLeaveFlaggedRunsForTheNearestNodeOutside) {
  const Route route = east_route(41, [](std::size_t i) -> EdgeSpec {
    return {.highway = "residential", .flag_bit1 = i >= 4 && i <= 15};
  });
  expect_attachments(route, {
                                {4, 5000.0, 4},  // r4 touches only one flagged edge
                                {16, 5000.0, 16},
                                {5, 5000.0, 4},
                                {15, 5000.0, 16},
                                {11, 5000.0, 16},           // five steps to r16, seven to r4
                                {10, 5000.0, 4},            // six steps either way: the earlier node
                                {11, 300.0, std::nullopt},  // r16 lies beyond a 300 m corridor
                                {11, 100.0, std::nullopt},  // and so does r11 itself
                            });
}

// Every edge flagged: only the end nodes lie outside the run. 61 nodes over
// about 4440 m give a stride of 61 ÷ 8 = 7 and a half window of 28 nodes.
TEST(ChargerProjectionTest, FlaggedRunSearchStaysInsideItsWindow) {
  const Route route =
      east_route(61, [](std::size_t) -> EdgeSpec { return {.highway = "residential", .flag_bit1 = true}; });
  ASSERT_EQ(static_cast<int>(route.along(60) / 500.0), 8);
  expect_attachments(route, {
                                {0, 5000.0, 0},
                                {60, 5000.0, 60},
                                {57, 5000.0, 60},
                                {32, 5000.0, 60},            // r60 is 28 nodes away: inside the window
                                {31, 5000.0, std::nullopt},  // 29 nodes away: outside
                                {30, 5000.0, std::nullopt},
                            });
}

// Stations 1500 m apart along the route merge into the stronger one;
// 2500 m apart both stay. Each station is measured against the station
// kept last, which may be one that replaced an earlier station.
TEST(ChargerProjectionTest, MergeKeepsTheBetterOfNearbyStations) {
  const Route route = east_route(121);
  // Nodes about 74 m apart: r10 → r30 is about 1480 m, r10 → r44 about 2520 m.
  ASSERT_LT(route.along(30) - route.along(10), 2000.0);
  ASSERT_GT(route.along(44) - route.along(10), 2000.0);
  ASSERT_LT(route.along(50) - route.along(30), 2000.0);
  ASSERT_LT(route.along(60) - route.along(44), 2000.0);
  struct Placed {
    std::int64_t id;
    std::size_t node;
    float kw;
    double off_m;
  };
  struct Case {
    const char* what;
    std::vector<Placed> chargers;
    std::vector<std::int64_t> unmerged;
    std::vector<std::int64_t> merged;
  };
  const Case cases[] = {
      {"1500 m apart: the stronger stays", {{1, 10, 50.0F, 100.0}, {2, 30, 150.0F, 100.0}}, {1, 2}, {2}},
      {"1500 m apart, the first stronger", {{1, 10, 150.0F, 100.0}, {2, 30, 50.0F, 100.0}}, {1, 2}, {1}},
      {"2500 m apart: both stay", {{1, 10, 50.0F, 100.0}, {2, 44, 150.0F, 100.0}}, {1, 2}, {1, 2}},
      {"listed out of order", {{2, 44, 50.0F, 100.0}, {1, 10, 50.0F, 100.0}}, {1, 2}, {1, 2}},
      {"measured from the kept station",
       {{1, 10, 150.0F, 100.0}, {2, 30, 50.0F, 100.0}, {3, 50, 50.0F, 100.0}},
       {1, 2, 3},
       {1, 3}},
      {"measured from the replacing station",
       {{1, 10, 50.0F, 100.0}, {2, 30, 150.0F, 100.0}, {3, 50, 50.0F, 100.0}},
       {1, 2, 3},
       {2}},
      {"measured from the last kept station, not the first",
       {{1, 10, 50.0F, 100.0}, {2, 44, 50.0F, 100.0}, {3, 60, 150.0F, 100.0}},
       {1, 2, 3},
       {1, 3}},
      {"equal power: nearer the road wins", {{1, 10, 50.0F, 200.0}, {2, 30, 50.0F, 100.0}}, {1, 2}, {2}},
      {"equal power: further off loses", {{1, 10, 50.0F, 100.0}, {2, 30, 50.0F, 200.0}}, {1, 2}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<ChargerRecord> chargers;
    for (const Placed& p : c.chargers) {
      chargers.push_back(charger(p.id, north_of(route.at(p.node), p.off_m), p.kw));
    }
    const ProjectedStations stations = project(route, chargers);
    EXPECT_EQ(ids(stations.unmerged), c.unmerged) << c.what;
    EXPECT_EQ(ids(stations.merged), c.merged) << c.what;
  }
}

// Merging can fold the only station before the point where the reserve
// would be undercut into a stronger one after it; the unmerged list still
// offers it.
TEST(ChargerProjectionTest, UnmergedStationsKeepWhatTheMergeDropped) {
  const Route route = east_route(121);
  const std::vector<ChargerRecord> chargers{charger(1, north_of(route.at(10), 100.0), 50.0F),
                                            charger(2, north_of(route.at(30), 100.0), 150.0F)};
  const ProjectedStations stations = project(route, chargers);
  ASSERT_EQ(ids(stations.merged), (std::vector<std::int64_t>{2}));
  ASSERT_EQ(ids(stations.unmerged), (std::vector<std::int64_t>{1, 2}));

  // Edges as long as the great-circle steps between the route's nodes, 1000
  // Wh each: 30 % of 100 kWh undercuts the 10 % reserve on the edge from r20.
  std::vector<SimEdge> edges;
  for (std::size_t i = 0; i + 1 < route.path.size(); ++i) {
    edges.push_back({.distance_m = route.along(i + 1) - route.along(i), .energy_wh = 1000.0});
  }
  const ChargePlanParams params{.capacity_kwh = 100.0, .reserve_percent = 10.0};
  EXPECT_TRUE(std::holds_alternative<NoReachableStation>(
      pick_next_stop(params, edges, stations.merged, nullptr, 30.0)));
  const NextStop again = pick_next_stop(params, edges, stations.unmerged, nullptr, 30.0);
  ASSERT_TRUE(std::holds_alternative<ChosenStop>(again));
  EXPECT_EQ(std::get<ChosenStop>(again).station.id, 1);
}

TEST(ChargerProjectionTest, EqualDistancesKeepTheChargerOrder) {
  const Route route = east_route(61);
  const Point at = north_of(route.at(20), 100.0);
  const std::vector<ChargerRecord> chargers{charger(7, north_of(route.at(50), 100.0)), charger(3, at),
                                            charger(5, at), charger(4, at)};
  const ProjectedStations stations = project(route, chargers);
  EXPECT_EQ(ids(stations.unmerged), (std::vector<std::int64_t>{3, 5, 4, 7}));
  // Identical stations: the first one stays.
  EXPECT_EQ(ids(stations.merged), (std::vector<std::int64_t>{3, 7}));
}

// r0 … r20 on residential streets, r20 … r40 on a motorway: chargers along
// the motorway leave it at r19, the last node whose roads are all local.
TEST(ChargerProjectionTest, StationsCarryTheChargerAndWhereToLeaveTheRoad) {
  const Route plain = east_route(41);
  const Point alpha = north_of(plain.at(5), 100.0);
  const auto roads = [](std::size_t i) -> EdgeSpec {
    return {.highway = i < 20 ? "residential" : "motorway"};
  };
  const Route route = east_route(41, roads, {{"x", north_of(alpha, -20.0), 5}});

  ChargerRecord fast = charger(1, alpha);
  fast.connector_offers = {{"ccs", 2, 150.0F}, {"type2", 1, 22.0F}};
  ChargerRecord socket_only = charger(2, north_of(route.at(8), 100.0));
  socket_only.connector_offers = {{"type2", 1, 22.0F}};
  const ChargerRecord unpowered = charger(3, north_of(route.at(12), 100.0), 0.0F);
  ChargerRecord unnamed = charger(4, north_of(route.at(30), 100.0));
  unnamed.operator_name.reset();
  const ChargerRecord far_from_local_roads = charger(5, north_of(route.at(40), 100.0));
  ChargerRecord network = charger(6, north_of(route.at(15), 100.0), 11.0F);
  network.operator_name.reset();
  network.network = "Netz";
  const std::vector<ChargerRecord> chargers{fast,    socket_only,          unpowered,
                                            unnamed, far_from_local_roads, network};

  const ProjectedStations ccs = project(route, chargers, 5000.0, {"ccs"}, 100.0);
  ASSERT_EQ(ids(ccs.unmerged), (std::vector<std::int64_t>{1, 6, 4}));
  EXPECT_EQ(ccs.unmerged[0], (RouteStation{.name = "operator 1",
                                           .display = "CCS 150 kW × 2",
                                           .snap_node = route.built.node("x"),
                                           .along_m = route.along(5),
                                           .lat = alpha.lat,
                                           .lon = alpha.lon,
                                           .id = 1,
                                           .effective_kw = 100.0,
                                           .off_route_m = route.distance(5, alpha),
                                           .forced = false}));
  EXPECT_EQ(ccs.unmerged[1].name, "Netz");
  EXPECT_EQ(ccs.unmerged[1].effective_kw, 11.0);
  EXPECT_EQ(ccs.unmerged[2].name, "Station #4");
  EXPECT_EQ(ccs.unmerged[2].snap_node, route.built.node("r19"));

  // Any plug: the socket-only charger joins, the fast one shows every offer.
  const ProjectedStations any = project(route, chargers);
  ASSERT_EQ(ids(any.unmerged), (std::vector<std::int64_t>{1, 2, 6, 4}));
  EXPECT_EQ(any.unmerged[0].display, "CCS 150 kW × 2 · Typ 2 Dose 22 kW");
  EXPECT_EQ(any.unmerged[0].effective_kw, 150.0);
  EXPECT_EQ(any.unmerged[1].display, "Typ 2 Dose 22 kW");
}

}  // namespace
}  // namespace orvex_router
