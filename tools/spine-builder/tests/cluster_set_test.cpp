/*
 * Covers three parts of cluster building. MainRoads ranks road classes and decides which edges
 * count as main. ClusterSet::collect groups main-road nodes of the graph's main component by cell.
 * choose_representative and choose_twin pick the anchor nodes of a cluster. The membership and
 * representative maps are small ASCII graphs whose expected results are derived in the comments
 * next to them.
 */
#include "spine_overlay/builder/cluster_set.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder_test_support.hpp"
#include "spine_overlay/builder/representative.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;
using testing::default_main_roads;
using ::testing::ElementsAre;
using testing::open_graph;

// Each listed class takes an even rank in list order, and its _link class takes the next odd rank:
// motorway 0, motorway_link 1, trunk 2 and so on.
TEST(MainRoadsTest, RanksClassesInOrderWithTheirLinksAfterThem) {
  const MainRoads roads = default_main_roads();
  const std::vector<std::pair<std::optional<std::string_view>, std::optional<std::uint8_t>>> cases = {
      {"motorway", 0},
      {"motorway_link", 1},
      {"trunk", 2},
      {"trunk_link", 3},
      {"primary", 4},
      {"primary_link", 5},
      {"secondary", std::nullopt},
      {"residential", std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [highway, rank] : cases) {
    // Cases without a class are labelled "(no class)" so a failure stays readable.
    EXPECT_EQ(roads.rank(highway), rank) << highway.value_or("(no class)");
  }
  const auto edge = [](std::string_view highway, std::uint8_t access) {
    tarnvel_routing::EdgeInfo info;
    info.highway = highway;
    info.access = access;
    return info;
  };
  // The same primary class counts as main with access 0 but not with access 2; a class outside the
  // list never counts.
  EXPECT_TRUE(roads.is_main_edge(edge("primary", 0)));
  EXPECT_FALSE(roads.is_main_edge(edge("primary", 2)));
  EXPECT_FALSE(roads.is_main_edge(edge("secondary", 0)));
}

TEST(MainRoadsTest, RejectsUnknownClassesAndAnEmptyList) {
  const std::vector<std::string> unknown = {"motorway", "highway"};
  auto roads = MainRoads::from_class_names(unknown);
  ASSERT_FALSE(roads.ok());
  EXPECT_EQ(roads.error().message(), "unknown road class \"highway\"");
  // An empty list fails with its own message rather than producing a set that matches nothing.
  ASSERT_FALSE(MainRoads::from_class_names({}).ok());
  EXPECT_EQ(MainRoads::from_class_names({}).error().message(), "no main road classes given");

  // Ranks follow the order given, not a fixed order of importance: secondary becomes 0,
  // secondary_link 1 and motorway 2. Primary is not listed, so it gets no rank.
  const std::vector<std::string> secondary_first = {"secondary", "motorway"};
  const MainRoads custom = MainRoads::from_class_names(secondary_first).value();
  EXPECT_EQ(custom.rank("secondary_link"), 1);
  EXPECT_EQ(custom.rank("motorway"), 2);
  EXPECT_EQ(custom.rank("primary"), std::nullopt);
}

// 150 m per column, 100 m per line; cells of 1 km.
//
//   a-b-c-d-e-f-g-h-i        primary, both ways
//   |       |   |
//   |       q   t            c-q primary but private; e-t residential
//   r-s                x-y   r-s primary (1.3 km south); x-y primary, cut off
BuiltTestGraph membership_map() {
  return TestGraph::from_ascii(R"(
a-b-c-d-e-f-g-h-i
|   |   |
|   q   t
|
|
|
|
|
|
|
|
|
|
r-s                 x-y
)",
                               {.metres_per_column = 150.0, .metres_per_line = 100.0})
      .road("abcdefghi", {.highway = "primary"})
      .road("cq", {.highway = "primary", .access = 2})
      .road("et", {.highway = "residential"})
      .road("ar", {.highway = "residential"})
      .road("rs", {.highway = "primary"})
      .road("xy", {.highway = "primary"})
      .build();
}

TEST(ClusterSetTest, GroupsMainRoadNodesOfTheMainComponentByCell) {
  const BuiltTestGraph built = membership_map();
  const MappedGraph graph = open_graph(built);
  auto progress = common::Progress::silent();
  auto clusters = ClusterSet::collect(graph, default_main_roads(), 1000.0, progress);
  ASSERT_TRUE(clusters.ok()) << common::to_string(clusters.error());
  const auto n = [&](const char* name) { return built.node(name); };

  // Rows count from the south: r-s lies in row 0, the long road in row 1,
  // cut at 1 km: a-d (0 … 900 m), e-g (1200 … 1800 m), h-i (2100 … 2400 m).
  // Not members: q (its only main road is private), t (residential only),
  // x and y (outside the main component).
  ASSERT_EQ(clusters->size(), 4u);
  // Clusters are numbered by row, then column, and members appear in node-index order.
  const std::vector<std::pair<CellCoord, std::vector<NodeIndex>>> expected = {
      {{0, 0}, {n("r"), n("s")}},
      {{1, 0}, {n("a"), n("b"), n("c"), n("d")}},
      {{1, 1}, {n("e"), n("f"), n("g")}},
      {{1, 2}, {n("h"), n("i")}}};
  for (std::uint32_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Cluster& cluster = clusters->cluster(i);
    EXPECT_EQ(cluster.cell, expected[i].first);
    EXPECT_EQ(cluster.members, expected[i].second);
    // cluster_at by cell must lead back to the same index.
    EXPECT_EQ(clusters->cluster_at(cluster.cell), i);
  }
  // Of e, f and g on one primary road, the middle node f is chosen.
  EXPECT_EQ(clusters->cluster(2).representative, n("f"));
  // Cell (0, 1) holds no main-road node, so it has no cluster.
  EXPECT_EQ(clusters->cluster_at(CellCoord{0, 1}), std::nullopt);
  // t is not a member, but its position falls in cell (1, 1), so a lookup by coordinate still
  // returns cluster 2.
  EXPECT_EQ(clusters->cluster_at(graph.node_lat_lon(n("t"))), 2u);
}

TEST(ClusterSetTest, FailsWithoutMainRoads) {
  // Only residential roads exist, so collection fails instead of returning zero clusters.
  const BuiltTestGraph built = TestGraph::from_ascii("a-b-c").road("abc", {.highway = "residential"}).build();
  const MappedGraph graph = open_graph(built);
  auto progress = common::Progress::silent();
  auto clusters = ClusterSet::collect(graph, default_main_roads(), 1000.0, progress);
  ASSERT_FALSE(clusters.ok());
  EXPECT_EQ(clusters.error().message(),
            "the graph's main component has no main-road node (classes too narrow?)");
}

// 100 m per column and per line:
//
//   a-b-c-d-e      motorway, both ways
//   |       |
//   f>g>h>i>j      motorway, one way east
//   |
//   k-l-m          motorway_link, both ways
//   |
//   n-o-p          primary, both ways
//
// with residential roads a-f, e-j, f-k and k-n.
BuiltTestGraph representative_map() {
  return TestGraph::from_ascii(R"(
a-b-c-d-e
|       |
f>g>h>i>j
|
k-l-m
|
n-o-p
)",
                               {.metres_per_column = 100.0, .metres_per_line = 100.0})
      .road("abcde", {.highway = "motorway"})
      .oneway("fghij", {.highway = "motorway"})
      .road("klm", {.highway = "motorway_link"})
      .road("nop", {.highway = "primary"})
      .road("af", {.highway = "residential"})
      .road("ej", {.highway = "residential"})
      .road("fk", {.highway = "residential"})
      .road("kn", {.highway = "residential"})
      .build();
}

// node_rank(...).value() requires every named node to touch a ranked main road, so names must come
// from main-road nodes of the map.
std::vector<MainNode> main_nodes(const BuiltTestGraph& built, const MappedGraph& graph,
                                 const MainRoads& roads, const char* names) {
  std::vector<MainNode> members;
  for (const char* name = names; *name != '\0'; ++name) {
    const NodeIndex node = built.node(std::string(1, *name));
    members.push_back({node, roads.node_rank(graph, node).value()});
  }
  return members;
}

TEST(RepresentativeTest, PrefersTheTopRoadTwoWayAndNotALinkThenTheMiddle) {
  const BuiltTestGraph built = representative_map();
  const MappedGraph graph = open_graph(built);
  const MainRoads roads = default_main_roads();
  struct Case {
    const char* members;
    const char* expected;
    const char* why;
  };
  // Ranks decide first: the motorway (0) beats its link (1) and primary (4). Among equal ranks a
  // two-way road beats the one-way f>j. Only then does nearness to the middle decide, as for c in
  // a-e.
  const Case cases[] = {
      {"abcde", "c", "nearest to the middle"},
      {"nope", "e", "the motorway beats the nearer primary road"},
      {"bghi", "b", "a two-way stretch beats the nearer one-way carriageway"},
      {"lma", "a", "the motorway beats its nearer link"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_representative(graph, roads, main_nodes(built, graph, roads, c.members)),
              built.node(c.expected))
        << c.why;
  }
  EXPECT_TRUE(on_two_way_main_road(graph, roads, built.node("b")));
  EXPECT_FALSE(on_two_way_main_road(graph, roads, built.node("h")));
  EXPECT_FALSE(on_two_way_main_road(graph, roads, built.node("f")));  // its two-way road is residential
}

TEST(RepresentativeTest, TwinIsTheNearestMemberOnTheRoadBack) {
  const MainRoads roads = default_main_roads();
  const BuiltTestGraph dual = testing::dual_carriageway();
  const MappedGraph dual_graph = open_graph(dual);
  // d, e and f lie eastbound and n, o and p westbound in the same cells. The middle lands on e or
  // o, depending on how ties are broken, so either is accepted.
  const auto members = main_nodes(dual, dual_graph, roads, "defnop");
  const NodeIndex representative = choose_representative(dual_graph, roads, members);
  const NodeIndex e = dual.node("e");
  const NodeIndex o = dual.node("o");
  ASSERT_TRUE(representative == e || representative == o);
  // The twin is the member on the other carriageway, so whichever of e or o was chosen, the other
  // one is expected.
  EXPECT_EQ(choose_twin(dual_graph, roads, members, representative), representative == e ? o : e);

  const BuiltTestGraph built = representative_map();
  const MappedGraph graph = open_graph(built);
  EXPECT_EQ(choose_twin(graph, roads, main_nodes(built, graph, roads, "abcde"), built.node("c")),
            std::nullopt)
      << "a two-way road needs no twin";
  // g, h and i all lie on the same eastbound carriageway, so none offers the way back.
  EXPECT_EQ(choose_twin(graph, roads, main_nodes(built, graph, roads, "ghi"), built.node("h")), std::nullopt)
      << "no member leads the other way";
}

}  // namespace
}  // namespace spine_overlay::builder
