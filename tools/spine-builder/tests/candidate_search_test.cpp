/*
 * Tests CandidateSearch::connect on the toll corridor, along with the per-path measures and the
 * choice of which cluster pairs get searched. The fixture opens the corridor graph, collects its
 * clusters in 1 km cells and builds a search limited to 100,000 steps. The test then checks each
 * found candidate against a direct router search between the two cluster representatives. Separate
 * tests use small hand-drawn graphs to check toll_country_mask, off_main_share and cluster_pairs.
 */
#include "spine_overlay/builder/candidate_search.hpp"

#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder_test_support.hpp"
#include "spine_overlay/builder/cluster_pairs.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RouteFindError;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;
using testing::default_main_roads;
using ::testing::ElementsAre;
using testing::open_graph;

// Bit 2 is the bit the corridor's CH toll edge f-g sets in a candidate's toll mask.
constexpr std::uint64_t kCh = std::uint64_t{1} << 2;

class CandidateSearchTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order: built_, graph_, roads_ (by its default initialiser),
  // clusters_, then search_. collect() therefore already sees an opened graph and the main-road
  // set.
  CandidateSearchTest()
      : built_(testing::toll_corridor()),
        graph_(open_graph(built_)),
        clusters_(collect()),
        search_(graph_, roads_, clusters_, 100'000) {}

  ClusterSet collect() {
    auto progress = common::Progress::silent();
    // value() means a failed collection ends the fixture instead of leaving an empty set.
    return ClusterSet::collect(graph_, roads_, testing::kCorridorCellM, progress).value();
  }
  std::uint32_t node(const char* name) const { return built_.node(name); }
  // The cost of the search between two named nodes under `profile`.
  float search_cost(const char* from, const char* to, const RoutingProfile& profile) const {
    // Runs the plain router with no approach constraint and the fixture's step budget; std::get
    // throws if no route came back, so callers must pass connected nodes.
    auto found = tarnvel_routing::find_route_with_approach(graph_, node(from), node(to), profile, 100'000,
                                                           std::nullopt);
    return static_cast<float>(std::get<tarnvel_routing::RoutePath>(found).cost);
  }

  BuiltTestGraph built_;
  MappedGraph graph_;
  MainRoads roads_ = default_main_roads();
  ClusterSet clusters_;
  CandidateSearch search_;
};

// The representatives b, e, h and k are each the middle node of their cell's three.
TEST_F(CandidateSearchTest, ClustersAndRepresentativesOfTheCorridor) {
  ASSERT_EQ(clusters_.size(), 4u);
  const char* representatives[] = {"b", "e", "h", "k"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(clusters_.cluster(i).representative, node(representatives[i])) << i;
  }
}

TEST_F(CandidateSearchTest, JoinsNeighboursAtTheBorderWithTheSearchCosts) {
  const CostProfiles profiles = CostProfiles::standard();
  // Each direction is checked. Entry and exit are the ends of the edge that crosses the cell
  // border (c-d), while costs are measured between the representatives.
  for (const auto& [pair, entry, exit, from, to] : {std::tuple{ClusterPair{0, 1}, "c", "d", "b", "e"},
                                                    std::tuple{ClusterPair{1, 0}, "d", "c", "e", "b"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    const PairOutcome outcome = search_.connect(pair);
    EXPECT_FALSE(outcome.failure);
    ASSERT_EQ(outcome.found.size(), 1u);
    const FoundCandidate& found = outcome.found.front();
    EXPECT_EQ(found.record.source_cluster, pair.source);
    EXPECT_EQ(found.record.target_cluster, pair.target);
    EXPECT_EQ(found.record.entry_node, node(entry));
    EXPECT_EQ(found.record.exit_node, node(exit));
    EXPECT_EQ(found.record.ev_cost, search_cost(from, to, profiles.ev));
    EXPECT_EQ(found.record.car_distance_cost, search_cost(from, to, profiles.car_shortest));
    EXPECT_EQ(found.record.car_time_cost, search_cost(from, to, profiles.car_time));
    // From b to e the route runs b-c, c-d and d-e, each 2 columns × 175 m = 350 m.
    EXPECT_NEAR(found.record.car_distance_cost, 1050.0F, 1.0F);  // three edges of 350 m
    EXPECT_EQ(found.record.toll_country_mask, 0u);
    // Every edge on the way is primary, so none of the distance is off the main network.
    EXPECT_EQ(found.off_main_share, 0.0);
    EXPECT_EQ(found.portal,
              (Portal{pair.source, pair.target, built_.edge(entry, exit), node(entry), node(exit)}));
  }
}

TEST_F(CandidateSearchTest, TollRoadSetsTheCountryBitAndAddsATollFreeAlternative) {
  // Pair 1→2 crosses the tolled edge f-g; found[0] is the tolled candidate and found[1] is the
  // toll-free one.
  const PairOutcome outcome = search_.connect({1, 2});
  ASSERT_EQ(outcome.found.size(), 2u);
  const Candidate& tolled = outcome.found[0].record;
  const FoundCandidate& toll_free = outcome.found[1];
  EXPECT_EQ(tolled.toll_country_mask, kCh);
  EXPECT_EQ(tolled.entry_node, node("f"));
  EXPECT_EQ(tolled.exit_node, node("g"));

  // Round f-t-u-g: 750 m of residential road among 1450 m.
  const CostProfiles avoiding = CostProfiles::toll_free();
  EXPECT_EQ(toll_free.record.toll_country_mask, 0u);
  EXPECT_EQ(toll_free.record.entry_node, node("f"));
  EXPECT_EQ(toll_free.record.exit_node, node("g"));
  // The toll-free candidate's portal leaves f towards t, the start of the residential way round.
  EXPECT_EQ(toll_free.portal.head_node, node("t"));
  EXPECT_EQ(toll_free.record.ev_cost, search_cost("e", "h", avoiding.ev));
  EXPECT_EQ(toll_free.record.car_distance_cost, search_cost("e", "h", avoiding.car_shortest));
  EXPECT_EQ(toll_free.record.car_time_cost, search_cost("e", "h", avoiding.car_time));
  // The total is e-f 350 m, f-t 200 m, t-u 350 m, u-g 200 m and g-h 350 m, which makes 1450 m.
  EXPECT_NEAR(toll_free.record.car_distance_cost, 1450.0F, 1.0F);
  EXPECT_GT(toll_free.record.ev_cost, tolled.ev_cost);
  // 750 / 1450 ≈ 0.517, which is above the 0.5 limit, so the filter could drop this candidate when
  // a suitable detour exists.
  EXPECT_NEAR(toll_free.off_main_share, 750.0 / 1450.0, 1e-3);
}

TEST_F(CandidateSearchTest, PairsWithoutARouteGetNoCandidate) {
  // i-j is closed to cars: the last cluster cannot be reached or left.
  for (const ClusterPair pair : {ClusterPair{2, 3}, ClusterPair{3, 2}}) {
    const PairOutcome outcome = search_.connect(pair);
    EXPECT_TRUE(outcome.found.empty());
    EXPECT_EQ(outcome.failure, RouteFindError::no_route());
  }
  // A budget of 2 steps cannot reach e from b, so the failure carries the step-budget error with
  // its limit.
  const CandidateSearch hurried(graph_, roads_, clusters_, 2);
  const PairOutcome outcome = hurried.connect({0, 1});
  EXPECT_TRUE(outcome.found.empty());
  EXPECT_EQ(outcome.failure, RouteFindError::step_budget(2));
}

TEST(PathMeasuresTest, TollMaskAndOffMainShare) {
  const BuiltTestGraph built =
      TestGraph::from_ascii("a-b-c-d-e", {.metres_per_column = 50.0})
          .road("ab", {.highway = "motorway", .country = "FR", .toll = true, .length_m = 100})
          .road("bc", {.highway = "motorway", .country = "IT", .toll = true, .length_m = 100})
          .road("cd", {.highway = "residential", .country = "AT", .toll = true, .length_m = 100})
          .road("de", {.highway = "residential", .toll = true, .length_m = 100})
          .build();
  const MappedGraph graph = open_graph(built);
  // The bit for a country code is given as a shift count, e.g. bit(8) = 256.
  const auto bit = [](std::uint8_t b) { return std::uint64_t{1} << b; };
  // Turns a string of single-letter names into a node path, one node per character.
  const auto path = [&](const char* names) {
    std::vector<std::uint32_t> nodes;
    for (const char* n = names; *n != '\0'; ++n) nodes.push_back(built.node(std::string(1, *n)));
    return nodes;
  };
  // Bits: AT 0, FR 8, IT 13; a toll edge without a country sets none.
  EXPECT_EQ(toll_country_mask(graph, path("abcde")), bit(0) | bit(8) | bit(13));
  // An edge walked against its drawn direction still adds its country's bit.
  EXPECT_EQ(toll_country_mask(graph, path("ba")), bit(8));
  // d-e is tolled but has no country, so it adds no bit.
  EXPECT_EQ(toll_country_mask(graph, path("de")), 0u);
  EXPECT_EQ(toll_country_mask(graph, path("ac")), 0u);  // no edge a→c: nothing counted

  const MainRoads roads = default_main_roads();
  // a-b-c-d-e is 400 m with c-d and d-e residential: 200 / 400 = 0.5. For b-c-d it is 100 / 200 =
  // 0.5.
  EXPECT_DOUBLE_EQ(off_main_share(graph, roads, path("abcde")), 0.5);
  EXPECT_DOUBLE_EQ(off_main_share(graph, roads, path("bcd")), 0.5);
  EXPECT_DOUBLE_EQ(off_main_share(graph, roads, path("abc")), 0.0);
  // A single node has no length, and the share comes out as 0.
  EXPECT_DOUBLE_EQ(off_main_share(graph, roads, path("a")), 0.0);
}

// 250 m per column and per line, 1 km cells; rows count from the south.
//
//   a----b-------c      a-b primary, b-c one motorway edge over an empty cell
//        |
//        |
//        |
//        |
//        d              b-d primary
//
// Clusters: 0 d (0, 1), 1 a (1, 0), 2 b (1, 1), 3 c (1, 3).
TEST(ClusterPairsTest, NeighbourCellsAndMainRoadsThatJumpCells) {
  // The cells are 4 columns or 4 lines wide, so b-c spans 8 columns and passes over the empty cell
  // (1, 2).
  const BuiltTestGraph built = TestGraph::from_ascii(R"(
a----b-------c
     |
     |
     |
     |
     d
)",
                                                     {.metres_per_column = 250.0, .metres_per_line = 250.0})
                                   .road("ab", {.highway = "primary"})
                                   .road("bc", {.highway = "motorway"})
                                   .road("bd", {.highway = "primary"})
                                   .build();
  const MappedGraph graph = open_graph(built);
  const MainRoads roads = default_main_roads();
  auto progress = common::Progress::silent();
  // Clusters are numbered by cell row, then column, as the diagram comment lists them.
  const ClusterSet clusters = ClusterSet::collect(graph, roads, 1000.0, progress).value();
  ASSERT_EQ(clusters.size(), 4u);
  EXPECT_EQ(clusters.cluster(0).representative, built.node("d"));
  EXPECT_EQ(clusters.cluster(3).representative, built.node("c"));
  // a and d touch at a corner; c and d are apart, and no road joins a and c.
  EXPECT_THAT(cluster_pairs(graph, roads, clusters),
              ElementsAre(ClusterPair{0, 1}, ClusterPair{0, 2}, ClusterPair{1, 0}, ClusterPair{1, 2},
                          ClusterPair{2, 0}, ClusterPair{2, 1}, ClusterPair{2, 3}, ClusterPair{3, 2}));
}

}  // namespace
}  // namespace spine_overlay::builder
