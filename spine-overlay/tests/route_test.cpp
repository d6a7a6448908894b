#include "spine_overlay/route.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "spine_overlay/path_metrics.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::EdgeSpec;
using tarnvel_routing::test_graph::TestGraph;

const RoutingProfile kShortest = CarProfile::with_builtin_tables("shortest", true);
constexpr double kBlocked = std::numeric_limits<double>::max();

MappedGraph open_graph(const BuiltTestGraph& built) {
  auto graph = MappedGraph::from_bytes(built.image.bytes, "route test");
  EXPECT_TRUE(graph.ok());
  return std::move(graph).value();
}

SpineOverlay open_overlay(const MappedGraph& graph, OverlayContents contents) {
  contents.graph = {graph.node_count(), graph.edge_count()};
  auto overlay = SpineOverlay::from_bytes(OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  return std::move(overlay).value();
}

Candidate candidate(std::uint32_t entry, std::uint32_t exit, float cost, std::uint64_t toll_mask = 0) {
  Candidate c;
  c.entry_node = entry;
  c.exit_node = exit;
  c.car_distance_cost = cost;
  c.car_time_cost = cost / 10.0F;
  c.ev_cost = cost * 2.0F;
  c.toll_country_mask = toll_mask;
  return c;
}

// A main road a … g with side streets s (off a) and t (off g).
//   s - a - b - c - d - e - f - g - t
// Clusters: 0 {a, b}, 1 {c}, 2 {d, e}, 3 {f, g}; candidates chain them,
// and a direct candidate 0 → 3 through the CH toll road.
struct Corridor {
  BuiltTestGraph built;
  MappedGraph graph;
  SpineOverlay overlay;
  std::uint32_t node(const char* name) const { return built.node(name); }
};

Corridor corridor(bool with_clusters = true) {
  TestGraph map = TestGraph::from_ascii("s-a-b-c-d-e-f-g-t", {.metres_per_column = 200.0});
  map.road("sabcdefgt", {.highway = "primary"});
  BuiltTestGraph built = map.build();
  MappedGraph graph = open_graph(built);
  auto n = [&built](const char* name) { return built.node(name); };
  OverlayContents contents;
  if (with_clusters) {
    contents.clusters = {{47.0F, 9.00F, {n("a"), n("b")}, {{1, 0}, {3, 3}}},
                         {47.0F, 9.01F, {n("c")}, {{2, 1}}},
                         {47.0F, 9.02F, {n("d"), n("e")}, {{3, 2}}},
                         {47.0F, 9.03F, {n("f"), n("g")}, {}}};
    contents.candidates = {candidate(n("b"), n("c"), 400.0F), candidate(n("c"), n("d"), 400.0F),
                           candidate(n("e"), n("f"), 400.0F),
                           candidate(n("b"), n("f"), 100.0F, std::uint64_t{1} << 2)};  // bit 2: CH
  } else {
    contents.clusters = {{47.0F, 9.0F, {}, {}}};
  }
  SpineOverlay overlay = open_overlay(graph, contents);
  return Corridor{std::move(built), std::move(graph), std::move(overlay)};
}

TEST(CandidateCostTest, ByProfileAndTolls) {
  const Corridor c = corridor();
  EvProfile ev = EvProfile::from_config(EvConfig{});
  EXPECT_EQ(candidate_routing_cost(kShortest, c.overlay, 0), 400.0);
  EXPECT_EQ(candidate_routing_cost(CarProfile::with_builtin_tables("fast", false), c.overlay, 0), 40.0);
  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 0), 800.0);
  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 99), kBlocked);

  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 3), 200.0);
  ev.toll_avoidance = {{"CH", false}, {"XX", true}};  // not avoided, or not a known country
  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 3), 200.0);
  ev.toll_avoidance = {{"CH", true}};
  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 3), kBlocked);
  EXPECT_EQ(candidate_routing_cost(ev, c.overlay, 0), 800.0);  // no tolls on it
}

TEST(MacroSearchTest, PathsAndTollAvoidance) {
  const Corridor c = corridor();
  EvProfile ev = EvProfile::from_config(EvConfig{});
  const auto direct = macro_dijkstra(c.overlay, c.graph, ev, 0, 3);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->clusters, (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(direct->candidates, (std::vector<std::uint32_t>{3}));

  ev.toll_avoidance = {{"CH", true}};
  const auto around = macro_dijkstra(c.overlay, c.graph, ev, 0, 3);
  ASSERT_TRUE(around.has_value());
  EXPECT_EQ(around->clusters, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(around->candidates, (std::vector<std::uint32_t>{0, 1, 2}));

  const auto same = macro_dijkstra(c.overlay, c.graph, ev, 2, 2);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->clusters, std::vector<std::uint32_t>{2});
  EXPECT_TRUE(same->candidates.empty());
  EXPECT_FALSE(macro_dijkstra(c.overlay, c.graph, ev, 3, 0).has_value());  // one-way adjacency
  EXPECT_FALSE(macro_dijkstra(c.overlay, c.graph, ev, 0, 4).has_value());  // no such cluster
}

TEST(SpineRouteTest, SnapsOntoTheSkeletonAndStitches) {
  const Corridor c = corridor();
  auto route = try_spine_global_route(c.graph, c.overlay, kShortest, c.node("s"), c.node("t"), 10000);
  ASSERT_TRUE(route.ok()) << common::to_string(route.error());
  std::vector<std::uint32_t> expected;
  for (const char* name : {"s", "a", "b", "c", "d", "e", "f", "g", "t"}) {
    expected.push_back(c.node(name));
  }
  // s joins the skeleton at a, the macro route takes the toll shortcut
  // b → f, whose road leg runs along the corridor; g → t leaves it.
  EXPECT_EQ(route->path, expected);
  EXPECT_EQ(route->osm_ids, osm_ids_of(c.graph, expected));
  EXPECT_NEAR(route->distance_m, 8 * 400.0, 1.0);
  EXPECT_GT(route->time_s, 0.0);
}

TEST(SpineRouteTest, MeasuresThePathLeftAfterLoopRemoval) {
  // s is closest to the member a, but its road reaches a only over j and
  // k; the way on from a to c comes back over k and j. The joined path
  // s j k a k j c loses its loop j … j.
  //
  //   k---j---c      clusters {a} and {c}, one candidate a → c
  //   |   |
  //   a   s
  TestGraph map;
  map.node("s", 47.0, 9.0)
      .node("a", 47.0, 8.999)
      .node("j", 47.001, 9.0)
      .node("k", 47.001, 8.999)
      .node("c", 47.001, 9.01)
      .road("sj", {.highway = "primary"})
      .road("jk", {.highway = "secondary", .elevations_m = std::pair{400.0F, 430.0F}})
      .road("ka", {.highway = "residential"})
      .road("jc", {.highway = "primary", .max_speed_kmh = 90});
  const BuiltTestGraph built = map.build();
  const MappedGraph graph = open_graph(built);
  auto n = [&built](const char* name) { return built.node(name); };
  OverlayContents contents;
  contents.clusters = {{47.0F, 8.999F, {n("a")}, {{1, 0}}}, {47.001F, 9.01F, {n("c")}, {}}};
  contents.candidates = {candidate(n("a"), n("c"), 900.0F)};
  const SpineOverlay overlay = open_overlay(graph, contents);
  const RoutingProfile ev = EvProfile::from_config(EvConfig{});

  auto route = try_spine_global_route(graph, overlay, ev, n("s"), n("c"), 10000);
  ASSERT_TRUE(route.ok()) << common::to_string(route.error());
  const std::vector<std::uint32_t> kept{n("s"), n("j"), n("c")};
  EXPECT_EQ(route->path, kept);
  EXPECT_EQ(route->osm_ids, osm_ids_of(graph, kept));
  EXPECT_EQ(route->distance_m, graph_path_length_m_pub(graph, kept));
  EXPECT_EQ(route->energy_wh, leg_energy(graph, kept, ev));
  EXPECT_EQ(route->time_s, graph_path_travel_time_s(graph, kept, ev));
  // The cost is what the searches paid, loop included: the walk onto the
  // skeleton plus the stitched leg from a to c.
  auto onto = tarnvel_routing::find_route_with_approach(graph, n("s"), n("a"), ev, 10000, std::nullopt);
  auto across = tarnvel_routing::find_route_with_approach(graph, n("a"), n("c"), ev, 10000, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<tarnvel_routing::RoutePath>(onto));
  ASSERT_TRUE(std::holds_alternative<tarnvel_routing::RoutePath>(across));
  EXPECT_EQ(std::get<tarnvel_routing::RoutePath>(across).nodes,
            (std::vector<std::uint32_t>{n("a"), n("k"), n("j"), n("c")}));
  EXPECT_EQ(route->cost, std::get<tarnvel_routing::RoutePath>(onto).cost +
                             std::get<tarnvel_routing::RoutePath>(across).cost);
}

TEST(SpineRouteTest, SameClusterIsOneSearch) {
  const Corridor c = corridor();
  auto route = try_spine_global_route(c.graph, c.overlay, kShortest, c.node("d"), c.node("e"), 10000);
  ASSERT_TRUE(route.ok());
  EXPECT_EQ(route->path, (std::vector<std::uint32_t>{c.node("d"), c.node("e")}));
  EXPECT_NEAR(route->cost, 400.0, 1.0);
}

TEST(SpineRouteTest, Failures) {
  const Corridor empty = corridor(/*with_clusters=*/false);
  auto no_skeleton =
      try_spine_global_route(empty.graph, empty.overlay, kShortest, empty.node("s"), empty.node("t"), 100);
  ASSERT_FALSE(no_skeleton.ok());
  EXPECT_EQ(common::to_string(no_skeleton.error()), "no skeleton node near start (searched up to 150 km)");

  const Corridor c = corridor();
  auto backwards = try_spine_global_route(c.graph, c.overlay, kShortest, c.node("g"), c.node("a"), 10000);
  ASSERT_FALSE(backwards.ok());
  EXPECT_EQ(common::to_string(backwards.error()), "macro spine search could not connect clusters 3 -> 0");

  // One step is enough for the walk onto the skeleton (the search hands
  // back the path its forward half found) but not for the stitched legs,
  // whose errors come unprefixed.
  auto tight = try_spine_global_route(c.graph, c.overlay, kShortest, c.node("s"), c.node("t"), 1);
  ASSERT_FALSE(tight.ok());
  EXPECT_EQ(common::to_string(tight.error()), tarnvel_routing::RouteFindError::step_budget(1).message());
}

TEST(SnappingTest, ChargerLadderAndLocalNodes) {
  // Nodes north of the origin o (which has no roads): m and n at 10 m on a
  // motorway ramp, a local street a–b at 350 m, and z–y at 7000 m, all
  // joined into one network.
  const double metre = 1.0 / 111194.92664455873;  // degrees of latitude per metre
  TestGraph map;
  map.node("o", 47.0, 9.0)
      .node("m", 47.0 + 10 * metre, 9.0)
      .node("n", 47.0 + 11 * metre, 9.0)
      .node("a", 47.0 + 350 * metre, 9.0)
      .node("b", 47.0 + 351 * metre, 9.0)
      .node("z", 47.0 + 7000 * metre, 9.0)
      .node("y", 47.0 + 7001 * metre, 9.0)
      .node("q", 47.0 + 13000 * metre, 9.0)  // no roads; keeps queries up there inside the grid
      .oneway("mn", {.highway = "motorway_link"})
      .oneway("nm", {.highway = "motorway"})
      .road("nabzy", {.highway = "residential"});
  const BuiltTestGraph built = map.build();
  const MappedGraph graph = open_graph(built);

  EXPECT_FALSE(is_local_node(graph, built.node("m")));  // only a motorway link leaves it
  EXPECT_FALSE(is_local_node(graph, built.node("n")));  // one of its roads is a motorway
  EXPECT_FALSE(is_local_node(graph, built.node("o")));  // no road at all
  EXPECT_TRUE(is_local_node(graph, built.node("a")));

  struct Case {
    double lat;
    double max_radius_m;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {47.0, 400.0, "a"},           // 150, 300, then 400 m
      {47.0, 340.0, std::nullopt},  // the ramp nodes are not local
      {47.0, 8000.0, "a"},
      {47.0 + 13000 * metre, 5000.0, std::nullopt},
      {47.0 + 13000 * metre, 8000.0, "y"},  // found by the extra step beyond 5000 m
  };
  for (const Case& c : cases) {
    const auto node = snap_charger_local(graph, c.lat, 9.0, c.max_radius_m);
    EXPECT_EQ(node, c.found ? std::optional<std::uint32_t>(built.node(*c.found)) : std::nullopt)
        << c.lat << " within " << c.max_radius_m;
  }
  EXPECT_EQ(snap_global_routable(graph, 47.0, 9.0, 100.0), built.node("m"));
  EXPECT_EQ(snap_global_routable(graph, 47.0, 9.0, 5.0), std::nullopt);
}

}  // namespace
}  // namespace spine_overlay
