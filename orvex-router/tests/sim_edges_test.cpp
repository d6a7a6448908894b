#include "orvex_router/sim_edges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/path_metrics.hpp"

namespace orvex_router {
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

// a → b: 1000 m of motorway into a junction (b has three ways out);
// b → c: 500 m of primary road climbing 20 m; c → d: 300 m of residential
// street. d has no way back to a.
struct Fixture {
  BuiltTestGraph built =
      TestGraph::from_ascii("a b c d e f")
          .oneway("ab", {.highway = "motorway", .length_m = 1000.0F})
          .oneway("bc", {.highway = "primary", .length_m = 500.0F, .elevations_m = std::pair{400.0F, 420.0F}})
          .oneway("be", {.highway = "residential", .length_m = 50.0F})
          .oneway("bf", {.highway = "residential", .length_m = 50.0F})
          .oneway("cd", {.highway = "residential", .length_m = 300.0F})
          .build();
  MappedGraph graph = open(built);

  static MappedGraph open(const BuiltTestGraph& built) {
    auto graph = MappedGraph::from_bytes(built.image.bytes, "sim edges test");
    EXPECT_TRUE(graph.ok());
    return std::move(graph).value();
  }
  std::vector<NodeIndex> path(std::string_view names) const {
    std::vector<NodeIndex> nodes;
    for (const char name : names) {
      nodes.push_back(built.node(std::string_view(&name, 1)));
    }
    return nodes;
  }
};

EvProfile ev_with_cap(std::optional<float> cap) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  profile.plan_max_speed_kmh = cap;
  return profile;
}

TEST(SimEdgesTest, CarProfileGivesNoEdges) {
  const Fixture f;
  EXPECT_TRUE(
      build_sim_edges(f.graph, f.path("abcd"), CarProfile::with_builtin_tables("car", false)).empty());
}

TEST(SimEdgesTest, ShortPathsGiveNoEdges) {
  const Fixture f;
  const RoutingProfile ev = ev_with_cap(std::nullopt);
  EXPECT_TRUE(build_sim_edges(f.graph, {}, ev).empty());
  EXPECT_TRUE(build_sim_edges(f.graph, f.path("a"), ev).empty());
}

TEST(SimEdgesTest, OneEdgePerPairWithMissingEdgesAsZero) {
  const Fixture f;
  const EvProfile ev = ev_with_cap(std::nullopt);
  // d → a and a → c have no edge.
  const std::vector<SimEdge> edges = build_sim_edges(f.graph, f.path("abcdac"), ev);
  ASSERT_EQ(edges.size(), 5U);

  const double factor = static_cast<double>(0.88F);
  const ProfileEdge climb{.highway = "primary",
                          .length_m = 500.0F,
                          .elevation_from_m = 400.0F,
                          .elevation_to_m = 420.0F,
                          .has_elevation = true};
  // a → b ends at a junction of three ways out: half the 3 s delay at
  // motorway speed; c and d have fewer ways out.
  EXPECT_DOUBLE_EQ(edges[0].distance_m, 1000.0);
  EXPECT_NEAR(edges[0].time_s, 1000.0 / (factor * 120.0 / 3.6) + 1.5, 1e-9);
  EXPECT_EQ(edges[0].energy_wh,
            static_cast<double>(ev.compute_energy_inline({.highway = "motorway", .length_m = 1000.0F})));
  EXPECT_DOUBLE_EQ(edges[1].distance_m, 500.0);
  EXPECT_NEAR(edges[1].time_s, 500.0 / (factor * 80.0 * 0.95 / 3.6), 1e-9);
  EXPECT_EQ(edges[1].energy_wh, static_cast<double>(ev.compute_energy_inline(climb)));
  EXPECT_GT(edges[1].energy_wh, static_cast<double>(ev.compute_energy_inline(
                                    {.highway = "primary", .length_m = 500.0F})));  // the climb costs
  EXPECT_NEAR(edges[2].time_s, 300.0 / (factor * 30.0 * 0.72 / 3.6), 1e-9);
  EXPECT_EQ(edges[3], SimEdge{});
  EXPECT_EQ(edges[4], SimEdge{});
}

// The per-edge values add up, bit for bit, to what the route summaries
// report for the same path, and a zero edge changes no sum.
TEST(SimEdgesTest, SumsEqualTheRouteSummaries) {
  const Fixture f;
  const RoutingProfile ev = ev_with_cap(std::nullopt);
  for (const std::string_view names : {"abcd", "abcda", "dab"}) {
    const std::vector<NodeIndex> path = f.path(names);
    double distance = 0.0;
    double time = 0.0;
    double energy = 0.0;
    for (const SimEdge& edge : build_sim_edges(f.graph, path, ev)) {
      distance += edge.distance_m;
      time += edge.time_s;
      energy += edge.energy_wh;
    }
    EXPECT_EQ(distance, spine_overlay::graph_path_length_m_pub(f.graph, path)) << names;
    EXPECT_EQ(time, spine_overlay::graph_path_travel_time_s(f.graph, path, ev)) << names;
    EXPECT_EQ(energy, spine_overlay::leg_energy(f.graph, path, ev)) << names;
  }
}

// The plan speed cap lowers the speed reached after the forecast factor and
// the realism factor (0.88 × 120 = 105.6 km/h on the motorway), not the
// class speed; the junction delay keeps the motorway rate. Energy follows
// the capped profile.
TEST(SimEdgesTest, PlanSpeedCapLimitsTheDrivingSpeed) {
  const Fixture f;
  const double driving = static_cast<double>(0.88F) * 120.0;
  struct Case {
    std::optional<float> cap;
    double motorway_kmh;
  };
  const Case cases[] = {
      {std::nullopt, driving}, {0.0F, driving},  // 0 means no cap
      {-10.0F, driving},                         // nor does a negative cap
      {110.0F, driving},                         // above the driving speed: no change
      {100.0F, 100.0},                           // just below it
      {80.0F, 80.0},
  };
  for (const Case& c : cases) {
    const EvProfile ev = ev_with_cap(c.cap);
    const std::vector<SimEdge> edges = build_sim_edges(f.graph, f.path("abcd"), ev);
    ASSERT_EQ(edges.size(), 3U);
    EXPECT_NEAR(edges[0].time_s, 1000.0 / (c.motorway_kmh / 3.6) + 1.5, 1e-9) << c.cap.value_or(-1);
    EXPECT_EQ(edges[0].energy_wh,
              static_cast<double>(ev.compute_energy_inline({.highway = "motorway", .length_m = 1000.0F})));
    // The residential street is driven at 0.88 × 30 × 0.72 km/h, below every cap.
    EXPECT_NEAR(edges[2].time_s, 300.0 / (static_cast<double>(0.88F) * 30.0 * 0.72 / 3.6), 1e-9);
  }
  // A cap slows the motorway: energy falls with speed, time rises.
  const std::vector<SimEdge> free = build_sim_edges(f.graph, f.path("ab"), ev_with_cap(std::nullopt));
  const std::vector<SimEdge> capped = build_sim_edges(f.graph, f.path("ab"), ev_with_cap(80.0F));
  EXPECT_GT(capped[0].time_s, free[0].time_s);
  EXPECT_LT(capped[0].energy_wh, free[0].energy_wh);
}

}  // namespace
}  // namespace orvex_router
