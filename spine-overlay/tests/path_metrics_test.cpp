/*
 * Checks travel time, length and energy along node paths over small TestGraphs, against values
 * worked out by hand. Each consecutive node pair is measured over the first edge between them, and
 * a pair with no edge adds nothing.
 */
#include "spine_overlay/path_metrics.hpp"

#include <gtest/gtest.h>

#include "orvex_testing/test_graph.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::EdgeSpec;
using tarnvel_routing::test_graph::TestGraph;

// EXPECT_TRUE records a failure if mapping the image fails before value() is taken.
MappedGraph open(const BuiltTestGraph& built) {
  auto graph = MappedGraph::from_bytes(built.image.bytes, "metrics test");
  EXPECT_TRUE(graph.ok());
  return std::move(graph).value();
}

// a → b is a 1000 m motorway; b has `exits` outgoing edges.
BuiltTestGraph motorway(int exits) {
  // The ASCII line only places nodes; edges come from the oneway calls, so b gets as many outgoing
  // roads as exits asks for, up to three.
  TestGraph graph = TestGraph::from_ascii("a b c d e");
  graph.oneway("ab", {.highway = "motorway", .length_m = 1000.0f});
  const char* targets[] = {"c", "d", "e"};
  for (int i = 0; i < exits; ++i) {
    graph.oneway(std::string("b") + targets[i], {.highway = "residential", .length_m = 50.0f});
  }
  return graph.build();
}

TEST(PathMetricsTest, EvTravelTimeWithJunctionDelay) {
  const RoutingProfile ev = EvProfile::from_config(EvConfig{});
  // 120 km/h times the float 0.88 widened to double, over 3.6 for metres per second, gives about
  // 34.09 s for 1000 m.
  const double driving = 1000.0 / (static_cast<double>(0.88f) * 120.0 * 1.0 / 3.6);
  // Two exits at b expect no extra time, and three expect 3.0 * 0.5 = 1.5 s on top.
  for (const auto& [exits, delay] : {std::pair{2, 0.0}, std::pair{3, 3.0 * 0.5}}) {
    const BuiltTestGraph built = motorway(exits);
    const MappedGraph graph = open(built);
    const std::vector<NodeIndex> path{built.node("a"), built.node("b")};
    EXPECT_NEAR(graph_path_travel_time_s(graph, path, ev), driving + delay, 1e-9) << exits;
  }
}

TEST(PathMetricsTest, SpeedRealismAndPostedMaximum) {
  // One edge each: class speed, posted maximum above it, posted maximum below it.
  TestGraph fixture = TestGraph::from_ascii("a b c d");
  fixture.oneway("ab", {.highway = "residential", .length_m = 300.0f});
  fixture.oneway("bc", {.highway = "residential", .max_speed_kmh = 50, .length_m = 300.0f});
  fixture.oneway("cd", {.highway = "primary", .max_speed_kmh = 30, .length_m = 300.0f});
  const BuiltTestGraph built = fixture.build();
  const MappedGraph graph = open(built);
  const RoutingProfile ev = EvProfile::from_config(EvConfig{});
  const RoutingProfile car = CarProfile::with_builtin_tables("car", false);
  const double factor = static_cast<double>(0.88f);
  struct Case {
    const char* from;
    const char* to;
    double ev_s;
    double car_s;
  };
  // For a to b the EV time is 300 / (0.88 * 30 * 0.72 / 3.6) = 300 / 5.28 ≈ 56.82 s, and the car
  // time is 300 / (30 / 3.6) = 36 s. For c to d both cases use 80 km/h, so the posted 30 does not
  // lower them.
  const Case cases[] = {
      {"a", "b", 300.0 / (factor * 30.0 * 0.72 / 3.6), 300.0 / (30.0 / 3.6)},
      {"b", "c", 300.0 / (factor * 50.0 * 0.78 / 3.6), 300.0 / (50.0 / 3.6)},
      {"c", "d", 300.0 / (factor * 80.0 * 0.95 / 3.6), 300.0 / (80.0 / 3.6)},
  };
  for (const Case& c : cases) {
    const std::vector<NodeIndex> path{built.node(c.from), built.node(c.to)};
    EXPECT_NEAR(graph_path_travel_time_s(graph, path, ev), c.ev_s, 1e-9) << c.from << c.to;
    EXPECT_NEAR(graph_path_travel_time_s(graph, path, car), c.car_s, 1e-9) << c.from << c.to;
  }
}

TEST(PathMetricsTest, LengthAndEnergyWalkTheFirstMatchingEdge) {
  TestGraph fixture = TestGraph::from_ascii("a b c");
  fixture.oneway("ab", {.highway = "primary", .length_m = 120.0f});
  fixture.oneway("ab", {.highway = "motorway", .length_m = 999.0f});  // a second a → b edge is never used
  fixture.oneway("bc", {.highway = "primary", .length_m = 80.0f, .elevations_m = std::pair{400.0f, 410.0f}});
  const BuiltTestGraph built = fixture.build();
  const MappedGraph graph = open(built);
  const NodeIndex a = built.node("a"), b = built.node("b"), c = built.node("c");
  const EvProfile ev = EvProfile::from_config(EvConfig{});

  // This is 120 m from the first a to b edge plus 80 m for b to c; the 999 m edge never counts.
  EXPECT_DOUBLE_EQ(graph_path_length_m_pub(graph, std::vector<NodeIndex>{a, b, c}), 200.0);
  // c → b has no edge in that direction: it adds nothing.
  EXPECT_DOUBLE_EQ(graph_path_length_m_pub(graph, std::vector<NodeIndex>{a, b, c, b}), 200.0);
  EXPECT_EQ(graph_path_length_m_pub(graph, std::vector<NodeIndex>{a}), 0.0);

  // These mirror the two walked edges so the expected energy uses the profile's own per-edge
  // formula, summed in double.
  tarnvel_routing::ProfileEdge first{.highway = "primary", .length_m = 120.0f};
  tarnvel_routing::ProfileEdge second{.highway = "primary",
                                      .length_m = 80.0f,
                                      .elevation_from_m = 400.0f,
                                      .elevation_to_m = 410.0f,
                                      .has_elevation = true};
  const double expected = static_cast<double>(ev.compute_energy_inline(first)) +
                          static_cast<double>(ev.compute_energy_inline(second));
  EXPECT_DOUBLE_EQ(leg_energy(graph, std::vector<NodeIndex>{a, b, c}, RoutingProfile(ev)), expected);
  // The car profile yields zero energy along the same path.
  EXPECT_EQ(leg_energy(graph, std::vector<NodeIndex>{a, b, c}, CarProfile::with_builtin_tables("car", true)),
            0.0);
}

}  // namespace
}  // namespace spine_overlay
