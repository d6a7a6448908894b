#include "orvex_router/spine_plan.hpp"

#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "spine_overlay/route.hpp"
#include "tarnvel_routing/router.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

const RoutingProfile kShortest = CarProfile::with_builtin_tables("shortest", true);
constexpr double kMetreLat = 1.0 / 111194.92664455873;

// s and t joined two ways of equal length: over a, and over b (the
// skeleton, a cluster of its own). Far in the north, f and g, 100 km apart, joined
// by one long road; q is a lone point 6 km south of s.
struct Plan {
  BuiltTestGraph built;
  SpineRoutingContext context;

  LegEndpoint at(const char* name) const {
    const auto position = context.graph().node_lat_lon(built.node(name));
    return {position.lat, position.lon, std::nullopt};
  }
  std::uint32_t node(const char* name) const { return built.node(name); }
};

// With `skeleton_detour_m` above 150 the way over b is longer than the one
// over a.
Plan make_plan(bool with_skeleton, float skeleton_detour_m = 150.0F) {
  TestGraph map;
  map.node("q", 47.0 - 6000 * kMetreLat, 9.0)
      .node("s", 47.0, 9.0)
      .node("a", 47.0 + 100 * kMetreLat, 9.0)
      .node("b", 47.0 + 50 * kMetreLat, 9.002)
      .node("t", 47.0 + 200 * kMetreLat, 9.0)
      .node("f", 47.5, 9.0)
      .node("g", 47.5 + 100000 * kMetreLat, 9.0)
      .road("sat", {.highway = "primary", .length_m = 100.0F})
      .road("sb", {.highway = "primary", .length_m = skeleton_detour_m})
      .road("bt", {.highway = "primary", .length_m = 50.0F})
      .road("fg", {.highway = "primary", .length_m = 100000.0F})
      .road("tf", {.highway = "primary", .length_m = 55000.0F});
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "plan test");
  EXPECT_TRUE(graph.ok());
  spine_overlay::OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{47.0F, 9.0F, {}, {}}};
  if (with_skeleton) {
    contents.clusters[0].members = {built.node("b")};
  }
  auto overlay =
      spine_overlay::SpineOverlay::from_bytes(spine_overlay::OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok());
  return Plan{std::move(built),
              SpineRoutingContext(std::move(graph).value(), std::move(overlay).value(), {})};
}

// Plans with the given minimum spine trip distance; 0 plans every trip
// spine first, which is what most of these tests are about.
common::Result<DistanceRouteResult> plan(const Plan& p, LegEndpoint start, LegEndpoint end,
                                         double spine_min_trip_km = 0.0) {
  return plan_route_extras_with_hints(kShortest, 30'000'000, &p.context, start, end, spine_min_trip_km);
}

TEST(SpinePlanTest, EqualCostsReturnTheSpineRoute) {
  const Plan p = make_plan(true);
  // The direct search alone takes the way over a …
  const auto direct = tarnvel_routing::find_route_with_approach(p.context.graph(), p.node("s"), p.node("t"),
                                                                kShortest, 1000, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<tarnvel_routing::RoutePath>(direct));
  ASSERT_EQ(std::get<tarnvel_routing::RoutePath>(direct).nodes,
            (std::vector<std::uint32_t>{p.node("s"), p.node("a"), p.node("t")}));
  // … but at the same cost the answer is the skeleton's way over b.
  auto result = plan(p, p.at("s"), p.at("t"));
  ASSERT_TRUE(result.ok()) << common::to_string(result.error());
  EXPECT_EQ(result->path, (std::vector<std::uint32_t>{p.node("s"), p.node("b"), p.node("t")}));
  EXPECT_EQ(result->cost, 200.0);
  EXPECT_EQ(result->distance_m, 200.0);
  EXPECT_EQ(result->osm_ids.size(), 3u);
}

TEST(SpinePlanTest, AStrictlyCheaperDirectRouteWinsOverASuccessfulSpineRoute) {
  const Plan p = make_plan(true, 200.0F);
  // Both attempts succeed: the spine route over b costs 250 …
  auto spine = spine_overlay::try_spine_global_route(p.context.graph(), p.context.overlay(), kShortest,
                                                     p.node("s"), p.node("t"), 30'000'000);
  ASSERT_TRUE(spine.ok()) << common::to_string(spine.error());
  ASSERT_EQ(spine->path, (std::vector<std::uint32_t>{p.node("s"), p.node("b"), p.node("t")}));
  ASSERT_EQ(spine->cost, 250.0);
  // … and the direct route over a 200, which is the answer.
  auto result = plan(p, p.at("s"), p.at("t"));
  ASSERT_TRUE(result.ok()) << common::to_string(result.error());
  EXPECT_EQ(result->path, (std::vector<std::uint32_t>{p.node("s"), p.node("a"), p.node("t")}));
  EXPECT_EQ(result->cost, 200.0);
  EXPECT_EQ(result->distance_m, 200.0);
  EXPECT_EQ(result->osm_ids, (std::vector<std::int64_t>{p.context.graph().node_osm_id(p.node("s")),
                                                        p.context.graph().node_osm_id(p.node("a")),
                                                        p.context.graph().node_osm_id(p.node("t"))}));
}

TEST(SpinePlanTest, ShortTripFallsBackToTheDirectRoute) {
  const Plan p = make_plan(false);  // no skeleton: the spine attempt fails
  auto result = plan(p, p.at("s"), p.at("t"));
  ASSERT_TRUE(result.ok()) << common::to_string(result.error());
  EXPECT_EQ(result->path, (std::vector<std::uint32_t>{p.node("s"), p.node("a"), p.node("t")}));
  EXPECT_GT(result->time_s, 0.0);
}

TEST(SpinePlanTest, LongTripIsSpineOnly) {
  const Plan p = make_plan(false);
  // f and g are 100 km apart and joined by a road, but only the spine is
  // tried from 80 km on, and it has no skeleton.
  auto result = plan(p, p.at("f"), p.at("g"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(common::to_string(result.error()), "no skeleton node near start (searched up to 150 km)");
}

TEST(SpinePlanTest, SnappingFailures) {
  const Plan p = make_plan(true);
  const LegEndpoint lone = p.at("q");  // 6 km from the nearest road
  struct Case {
    LegEndpoint start;
    LegEndpoint end;
    std::string error;
  };
  const Case cases[] = {
      {lone, p.at("t"), "spine-first: no routable global-graph node within 5000 m of start"},
      {p.at("s"), lone, "spine-first: no routable global-graph node within 5000 m of end"},
      {lone, {48.5, 9.0, std::nullopt}, "spine-first: no routable global-graph node within 5000 m of start"},
  };
  for (const Case& c : cases) {
    // Below the minimum spine trip distance both attempts fail too, and
    // the answer is still the spine attempt's error.
    for (const double spine_min_trip_km : {0.0, 60.0}) {
      auto result = plan(p, c.start, c.end, spine_min_trip_km);
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(common::to_string(result.error()), c.error) << spine_min_trip_km;
    }
  }
  EXPECT_EQ(common::to_string(
                plan_route_extras_with_hints(kShortest, 1000, nullptr, p.at("s"), p.at("t"), 60.0).error()),
            "no spine routing context loaded (--spine-global-graph + --spine-overlay required)");
}

TEST(SpinePlanTest, HintsReplaceSnapping) {
  const Plan p = make_plan(true);
  LegEndpoint start = p.at("q");
  start.node_hint = p.node("s");
  auto result = plan(p, start, p.at("t"));
  ASSERT_TRUE(result.ok()) << common::to_string(result.error());
  EXPECT_EQ(result->path.front(), p.node("s"));
}

TEST(SpinePlanTest, TripsBelowTheMinimumSpineDistanceArePlannedDirectly) {
  const Plan p = make_plan(true);  // s to t: 200 m either way, the spine way over b
  const std::vector<std::uint32_t> direct_way{p.node("s"), p.node("a"), p.node("t")};
  const std::vector<std::uint32_t> spine_way{p.node("s"), p.node("b"), p.node("t")};
  const LegEndpoint s = p.at("s");
  const LegEndpoint t = p.at("t");
  const double trip_km = common::haversine_m(s.lat, s.lon, t.lat, t.lon) / 1000.0;
  struct Case {
    double spine_min_trip_km;
    std::vector<std::uint32_t> path;
  };
  const Case cases[] = {
      {60.0, direct_way},             // below: the direct attempt alone, its answer kept despite the tie
      {trip_km * 1.001, direct_way},  // just below
      {trip_km, spine_way},           // from the minimum on: spine first, the spine route wins the tie
      {0.0, spine_way},               // 0: spine first for every trip
  };
  for (const Case& c : cases) {
    auto result = plan(p, s, t, c.spine_min_trip_km);
    ASSERT_TRUE(result.ok()) << common::to_string(result.error());
    EXPECT_EQ(result->path, c.path) << c.spine_min_trip_km;
    EXPECT_EQ(result->cost, 200.0);
  }
}

// s and t joined only through b over destination-only roads (m to b to n):
// a search from s to t may not use them, but searches to and from b (the
// skeleton) may, since those roads touch b's restricted areas. q is a lone
// point 6 km south of s.
Plan make_gated_plan() {
  TestGraph map;
  map.node("q", 47.0 - 6000 * kMetreLat, 9.0)
      .node("s", 47.0, 9.0)
      .node("m", 47.0 + 50 * kMetreLat, 9.0)
      .node("b", 47.0 + 100 * kMetreLat, 9.0)
      .node("n", 47.0 + 150 * kMetreLat, 9.0)
      .node("t", 47.0 + 200 * kMetreLat, 9.0)
      .road("sm", {.highway = "primary", .length_m = 50.0F})
      .road("mbn", {.highway = "primary", .access = 4, .length_m = 50.0F})
      .road("nt", {.highway = "primary", .length_m = 50.0F});
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "gated plan test");
  EXPECT_TRUE(graph.ok());
  spine_overlay::OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{47.0F, 9.0F, {built.node("b")}, {}}};
  auto overlay =
      spine_overlay::SpineOverlay::from_bytes(spine_overlay::OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok());
  return Plan{std::move(built),
              SpineRoutingContext(std::move(graph).value(), std::move(overlay).value(), {})};
}

TEST(SpinePlanTest, AFailedDirectAttemptBelowTheMinimumFallsBackToTheSpine) {
  const Plan p = make_gated_plan();
  const auto direct = tarnvel_routing::find_route_with_approach(p.context.graph(), p.node("s"), p.node("t"),
                                                                kShortest, 1000, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<tarnvel_routing::RouteFindError>(direct));
  for (const double spine_min_trip_km : {60.0, 0.0}) {
    auto result = plan(p, p.at("s"), p.at("t"), spine_min_trip_km);
    ASSERT_TRUE(result.ok()) << common::to_string(result.error());
    EXPECT_EQ(result->path,
              (std::vector<std::uint32_t>{p.node("s"), p.node("m"), p.node("b"), p.node("n"), p.node("t")}));
    EXPECT_EQ(result->cost, 200.0);
  }
}

}  // namespace
}  // namespace orvex_router
