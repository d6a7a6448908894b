/*
 * Checks measure_route, which takes a graph, a profile, a node path and an already computed cost.
 * It fills a MeasuredRoute with the path, the nodes' OSM ids, and distance, energy and drive time
 * summed edge by edge. The street fixture gives two one-way edges of known class, length and
 * climb, so each expected value can be written out from them.
 */
#include "spine_overlay/measured_route.hpp"

#include <gtest/gtest.h>

#include "orvex_testing/test_graph.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::ProfileEdge;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

// a → b → c: 300 m of residential street, then 500 m of primary road
// climbing 20 m with a posted 100 km/h. The nodes carry OSM ids of their own.
struct Street {
  BuiltTestGraph built;
  MappedGraph graph;
  NodeIndex node(const char* name) const { return built.node(name); }
};

// The ids include a negative one and one above 2^32, so the test also checks that they come back
// unchanged as 64-bit values.
Street street() {
  TestGraph map;
  map.node("a", 47.0, 9.0, {.osm_id = 71})
      .node("b", 47.0, 9.004, {.osm_id = -5})
      .node("c", 47.0, 9.01, {.osm_id = 9'000'000'000})
      .oneway("ab", {.highway = "residential", .length_m = 300.0F})
      .oneway("bc", {.highway = "primary",
                     .max_speed_kmh = 100,
                     .length_m = 500.0F,
                     .elevations_m = std::pair{400.0F, 420.0F}});
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "measured route test");
  EXPECT_TRUE(graph.ok());
  return Street{std::move(built), std::move(graph).value()};
}

TEST(MeasuredRouteTest, EveryMeasureComesFromTheWholePath) {
  const Street s = street();
  const EvProfile ev = EvProfile::from_config(EvConfig{});
  const std::vector<std::uint32_t> path{s.node("a"), s.node("b"), s.node("c")};

  // The cost passed in is an arbitrary number that measure_route must return as it is.
  const MeasuredRoute route = measure_route(s.graph, ev, path, 1234.5);
  EXPECT_EQ(route.path, path);
  EXPECT_EQ(route.osm_ids, (std::vector<std::int64_t>{71, -5, 9'000'000'000}));
  // Distance is the sum of the edge lengths, 300 + 500.
  EXPECT_EQ(route.distance_m, 800.0);
  EXPECT_EQ(route.cost, 1234.5);  // carried, not recomputed

  // These mirror the two built edges, so the expected energy comes from the profile's own per-edge
  // formula.
  const ProfileEdge first{.highway = "residential", .length_m = 300.0F};
  const ProfileEdge second{.highway = "primary",
                           .max_speed_kmh = 100,
                           .length_m = 500.0F,
                           .elevation_from_m = 400.0F,
                           .elevation_to_m = 420.0F,
                           .has_elevation = true};
  EXPECT_EQ(route.energy_wh, static_cast<double>(ev.compute_energy_inline(first)) +
                                 static_cast<double>(ev.compute_energy_inline(second)));
  // Residential at its table speed of 30 km/h (realism 0.72), the primary
  // road at its posted 100 km/h, above its table speed (realism 1.0); no
  // node has three exits.
  const double factor = static_cast<double>(ev.forecast_drive_speed_factor);
  // Each edge's time is its length over its speed in m/s: 300 m at factor × 30 × 0.72 / 3.6, plus
  // 500 m at factor × 100 / 3.6.
  EXPECT_DOUBLE_EQ(route.time_s, 300.0 / (factor * 30.0 * 0.72 / 3.6) + 500.0 / (factor * 100.0 * 1.0 / 3.6));
}

TEST(MeasuredRouteTest, CarSpendsNoEnergyAndShortPathsMeasureNothing) {
  const Street s = street();
  const RoutingProfile car = CarProfile::with_builtin_tables("car", false);
  // For the car profile, 300 m at 30 km/h is 300 / (30 / 3.6) = 36 s. The expected value has no
  // forecast factor or realism, and no energy is spent.
  const MeasuredRoute driven = measure_route(s.graph, car, {s.node("a"), s.node("b")}, 7.0);
  EXPECT_EQ(driven.energy_wh, 0.0);
  EXPECT_DOUBLE_EQ(driven.time_s, 300.0 / (30.0 / 3.6));

  struct Case {
    std::vector<std::uint32_t> path;
    std::vector<std::int64_t> osm_ids;
  };
  // An empty path, a single node and a pair with no edge between them all measure zero, yet each
  // node still gets its OSM id.
  const Case cases[] = {
      {{}, {}}, {{s.node("b")}, {-5}}, {{s.node("c"), s.node("a")}, {9'000'000'000, 71}},  // no edge c → a
  };
  for (const Case& c : cases) {
    const MeasuredRoute route = measure_route(s.graph, EvProfile::from_config(EvConfig{}), c.path, 0.0);
    EXPECT_EQ(route.osm_ids, c.osm_ids) << ::testing::PrintToString(c.path);
    EXPECT_EQ(route.distance_m, 0.0);
    EXPECT_EQ(route.energy_wh, 0.0);
    EXPECT_EQ(route.time_s, 0.0);
  }
}

}  // namespace
}  // namespace spine_overlay
