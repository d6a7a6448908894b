// Nearest-node and radius lookups over the graph's cell grid.

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "graph_test_support.hpp"
#include "orvex_testing/test_graph.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace tarnvel_routing {
namespace {

using test_graph::TestGraph;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kMetresPerDegree = 111194.92664455873;

// Degrees of longitude for `metres` east at latitude 47.
double east(double metres) { return metres / (kMetresPerDegree * std::cos(47.0 * common::kDegToRad)); }
double north(double metres) { return metres / kMetresPerDegree; }

MappedGraph open_or_die(const GraphImage& image) {
  auto graph = open_image(image);
  if (!graph.ok()) {
    ADD_FAILURE() << error_text(graph);
    std::abort();
  }
  return std::move(graph).value();
}

std::vector<NodeIndex> nodes_of(const std::vector<NodeAtDistance>& found) {
  std::vector<NodeIndex> nodes;
  for (const NodeAtDistance& hit : found) {
    nodes.push_back(hit.node);
  }
  return nodes;
}

TEST(DistanceFrom, EqualsTheHaversineFormulaBitForBit) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> lat(-89.0, 89.0);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  for (int i = 0; i < 1000; ++i) {
    const double lat1 = lat(random);
    const double lon1 = lon(random);
    const double lat2 = i % 2 == 0 ? lat(random) : lat1 + 1e-4 * lat(random);
    const double lon2 = i % 2 == 0 ? lon(random) : lon1 + 1e-4 * lon(random);
    EXPECT_EQ(DistanceFrom(lat1, lon1).to(lat2, lon2), common::haversine_m(lat1, lon1, lat2, lon2));
  }
}

// Four nodes in a two-way ring around the centre cell of a 3 × 3 grid of
// half-degree cells, west and east at one distance from the query
// (47.25, 9.25), south and north at a larger one. Indices: n, e, s, w.
test_graph::BuiltTestGraph compass(GraphSections sections = {}) {
  return TestGraph()
      .node("n", 47.625, 9.25)
      .node("e", 47.25, 9.625)
      .node("s", 46.875, 9.25)
      .node("w", 47.25, 8.875)
      .road("neswn")
      .build({.grid = GridGeometry{0.5f, 46.5f, 8.5f, 3, 3}, .sections = sections});
}

TEST(FindWithin, EqualDistancesKeepTheOrderInWhichCellsWereOpened) {
  const auto built = compass();
  const MappedGraph graph = open_or_die(built.image);
  const auto found = find_within(graph, 47.25, 9.25, 50000.0);
  // Cells with equal bounds open by row, then column: west (1, 0) before
  // east (1, 2), south (0, 1) before north (2, 1).
  EXPECT_THAT(nodes_of(found),
              ElementsAre(built.node("w"), built.node("e"), built.node("s"), built.node("n")));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].distance_m, found[1].distance_m);
  EXPECT_EQ(found[2].distance_m, found[3].distance_m);
  EXPECT_EQ(found[0].distance_m, common::haversine_m(47.25, 9.25, 47.25, 8.875));
  // A radius that stops short of south and north.
  EXPECT_THAT(nodes_of(find_within(graph, 47.25, 9.25, 35000.0)),
              ElementsAre(built.node("w"), built.node("e")));
}

TEST(FindNearest, OfTwoEquallyDistantNodesTheFirstFoundStays) {
  const auto built = compass();
  const MappedGraph graph = open_or_die(built.image);
  const auto nearest = find_nearest_routable(graph, 47.25, 9.25, 50000.0);
  ASSERT_TRUE(nearest.has_value());
  EXPECT_EQ(nearest->node, built.node("w"));
  EXPECT_EQ(nearest->distance_m, common::haversine_m(47.25, 9.25, 47.25, 8.875));
}

TEST(FindNearest, TwoNodesAtTheSamePlaceInOneCellGiveTheEarlierInTheList) {
  const auto built = TestGraph().node("a", 47.0, 9.0).node("b", 47.0, 9.0).road("ab").build();
  const MappedGraph graph = open_or_die(built.image);
  const auto nearest = find_nearest_routable(graph, 47.0 + north(3), 9.0, 100.0);
  ASSERT_TRUE(nearest.has_value());
  EXPECT_EQ(nearest->node, built.node("a"));
}

TEST(FindNearest, QueriesOutsideTheGridFindNothing) {
  // The grid starts at node a, the south-west corner.
  const auto built = TestGraph().node("a", 47.0, 9.0).node("b", 47.001, 9.001).road("ab").build();
  const MappedGraph graph = open_or_die(built.image);
  const double just_outside_lat = 47.0 - north(0.7);
  const double just_outside_lon = 9.0 - east(0.7);
  EXPECT_EQ(find_nearest_routable(graph, just_outside_lat, just_outside_lon, 1000.0), std::nullopt);
  EXPECT_THAT(find_within(graph, just_outside_lat, just_outside_lon, 1000.0), IsEmpty());
  EXPECT_EQ(find_nearest_routable(graph, 47.0, 9.0 + 100.0, 1e9), std::nullopt);
  EXPECT_EQ(find_nearest_routable(graph, std::nan(""), 9.0, 1e9), std::nullopt);
  EXPECT_TRUE(find_nearest_routable(graph, 47.0, 9.0, 1000.0).has_value());
}

TEST(FindNearest, ANearerNodeAcrossTheCellBorderWins) {
  // Two cells of 0.01°; the query is 2 m west of their border at 9.01.
  const double query_lat = 47.005;
  const double query_lon = 9.01 - east(2);
  const auto built = TestGraph()
                         .node("home", query_lat, query_lon - east(40))
                         .node("across", query_lat, query_lon + east(5))
                         .edge("home", "across")
                         .edge("across", "home")
                         .build({.grid = GridGeometry{0.01f, 47.0f, 9.0f, 1, 2}});
  const MappedGraph graph = open_or_die(built.image);
  const auto nearest = find_nearest_routable(graph, query_lat, query_lon, 1000.0);
  ASSERT_TRUE(nearest.has_value());
  EXPECT_EQ(nearest->node, built.node("across"));
  const NodePosition across = graph.node_lat_lon(built.node("across"));
  EXPECT_EQ(nearest->distance_m, common::haversine_m(query_lat, query_lon, across.lat, across.lon));
  EXPECT_NEAR(nearest->distance_m, 5.0, 0.5);
}

// Two cells side by side. Node a lies in the west cell 10 m from the query,
// node b 1 m from it, but b is listed in the east cell: a lookup that opens
// the east cell finds b; one that opens no cell but the home cell returns a.
GraphImage home_cell_shortcut_image(double query_lat, double query_lon) {
  GraphImage image = TestGraph()
                         .node("a", query_lat, query_lon + east(10))
                         .node("b", query_lat + north(1), query_lon)
                         .road("ab")
                         .build({.grid = GridGeometry{0.01f, 47.0f, 9.0f, 1, 2}})
                         .image;
  // Cell offsets [0, 2, 2] become [0, 1, 2]: cell 0 lists a, cell 1 lists b.
  image.patch<std::uint32_t>(image.layout.base.cell_offsets + 4, 1);
  return image;
}

TEST(FindNearest, AHomeCellMatchNearerThanTheCellBorderEndsTheSearch) {
  // 500 m from the border: a (10 m) is returned from the home cell alone.
  const double far_lon = 9.01 - east(500);
  const MappedGraph far = open_or_die(home_cell_shortcut_image(47.005, far_lon));
  const auto from_home = find_nearest_routable(far, 47.005, far_lon, 1000.0);
  ASSERT_TRUE(from_home.has_value());
  EXPECT_EQ(from_home->node, 0u);
  // 5 m from the border: a (10 m) is not nearer than the border, so the
  // east cell is opened and b (1 m) found there.
  const double near_lon = 9.01 - east(5);
  const MappedGraph near = open_or_die(home_cell_shortcut_image(47.005, near_lon));
  const auto from_neighbour = find_nearest_routable(near, 47.005, near_lon, 1000.0);
  ASSERT_TRUE(from_neighbour.has_value());
  EXPECT_EQ(from_neighbour->node, 1u);
}

TEST(FindNearest, RadiusZeroFindsOnlyANodeExactlyAtTheQuery) {
  const auto built = TestGraph().node("a", 47.0, 9.0).node("b", 47.0 + north(1), 9.0).road("ab").build();
  const MappedGraph graph = open_or_die(built.image);
  const NodePosition b = graph.node_lat_lon(built.node("b"));
  const auto exact = find_nearest_routable(graph, b.lat, b.lon, 0.0);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->node, built.node("b"));
  EXPECT_EQ(exact->distance_m, 0.0);
  EXPECT_EQ(find_nearest_routable(graph, 47.0 + north(0.5), 9.0, 0.0), std::nullopt);
  EXPECT_THAT(find_within(graph, 47.0 + north(0.5), 9.0, 0.0), IsEmpty());
}

TEST(SpatialPredicates, DecideWhichNodesEachLookupReturns) {
  // Around the query: o (1 m) leads only into the ring and is outside the
  // main component; x (10 m) leaves only by motorway; a (30 m) is a plain
  // ring node; m (20 m) is only entered; b and c close the ring a–b–c.
  const double lat = 47.0;
  const double lon = 9.0;
  const auto built = TestGraph()
                         .node("a", lat, lon + east(30))
                         .node("b", lat + north(60), lon)
                         .node("c", lat - north(80), lon)
                         .node("m", lat, lon - east(20))
                         .node("x", lat, lon + east(10))
                         .node("o", lat, lon + east(1))
                         .road("abca", {.highway = "residential"})
                         .oneway("am")
                         .oneway("ax", {.highway = "residential"})
                         .oneway("xa", {.highway = "motorway_link"})
                         .oneway("oa")
                         .build({.cell_size_deg = 0.0005f});
  const MappedGraph graph = open_or_die(built.image);
  ASSERT_GT(graph.grid().cell_count(), 4u);

  const auto routable = find_nearest_routable(graph, lat, lon, 1000.0);
  const auto local = find_nearest(graph, LocalNode{graph}, lat, lon, 1000.0);
  const std::set<NodeIndex> cluster = {built.node("b"), built.node("o")};
  const auto member = find_nearest(graph, MemberOf<std::set<NodeIndex>>{cluster}, lat, lon, 1000.0);
  ASSERT_TRUE(routable && local && member);
  EXPECT_EQ(routable->node, built.node("x"));
  EXPECT_EQ(local->node, built.node("a"));
  EXPECT_EQ(member->node, built.node("o"));
  EXPECT_THAT(nodes_of(find_within(graph, lat, lon, 1000.0)),
              ElementsAre(built.node("x"), built.node("a"), built.node("b"), built.node("c")));
  EXPECT_EQ(find_nearest(graph, LocalNode{graph}, lat, lon, 29.0), std::nullopt);
}

TEST(SpatialPredicates, RoutableNodesMayHaveOnlyIncomingEdgesButFindWithinWantsAnOutgoingOne) {
  // The component is embedded by the writer and then widened in the file to
  // hold d, which has only an incoming edge: a member that the routable test
  // takes and find_within leaves out.
  GraphImage image = TestGraph()
                         .node("a", 47.0, 9.0 + east(30))
                         .node("b", 47.0 + north(50), 9.0)
                         .node("d", 47.0, 9.0 + east(2))
                         .road("ab")
                         .oneway("ad")
                         .build()
                         .image;
  image.patch<std::uint8_t>(image.layout.main_component + 12, 0b111);
  const MappedGraph graph = open_or_die(image);
  ASSERT_TRUE(graph.main_component_is_mapped());
  const auto routable = find_nearest_routable(graph, 47.0, 9.0, 1000.0);
  ASSERT_TRUE(routable.has_value());
  EXPECT_EQ(routable->node, 2u);
  EXPECT_THAT(nodes_of(find_within(graph, 47.0, 9.0, 1000.0)), ElementsAre(0u, 1u));
}

TEST(FindWithin, CollectsEveryCellWithinTheRadius) {
  // A row of nodes 300 m apart across cells of about 76 m: the radius covers
  // several cells on both sides of the query.
  TestGraph spec;
  std::string chain;
  for (int i = 0; i < 8; ++i) {
    const std::string name(1, static_cast<char>('a' + i));
    spec.node(name, 47.0, 9.0 + east(300.0 * i));
    chain += name;
  }
  spec.road(chain);
  const auto built = spec.build({.cell_size_deg = 0.001f});
  const MappedGraph graph = open_or_die(built.image);
  const auto found = find_within(graph, 47.0, 9.0 + east(1000), 650.0);
  EXPECT_THAT(nodes_of(found),
              ElementsAre(built.node("d"), built.node("e"), built.node("c"), built.node("f")));
  for (std::size_t i = 1; i < found.size(); ++i) {
    EXPECT_LE(found[i - 1].distance_m, found[i].distance_m);
  }
}

}  // namespace
}  // namespace tarnvel_routing
