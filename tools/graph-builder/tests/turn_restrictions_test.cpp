#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// A crossroads: centre 1 with arms north 2, south 3, east 4 and west 5 (all
// two-way), and a road on from the north arm to node 6.
OsmExtract crossroads() {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.5, {}},    {2, 47.001, 9.5, {}},  {3, 46.999, 9.5, {}},
                   {4, 47.0, 9.5015, {}}, {5, 47.0, 9.4985, {}}, {6, 47.002, 9.5, {}}};
  const Tags road = {{"highway", "residential"}};
  extract.ways = {
      {10, {3, 1}, road}, {11, {1, 2}, road}, {12, {1, 4}, road}, {13, {5, 1}, road}, {14, {2, 6}, road}};
  return extract;
}

OsmRelation restriction(std::int64_t id, Tags tags, std::vector<OsmMember> members) {
  tags.emplace_back("type", "restriction");
  return OsmRelation{id, std::move(members), std::move(tags)};
}

// A forbidden turn as OSM node ids: (from edge tail, via, to edge head).
using Turn = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

std::set<Turn> forbidden_turns(const BuiltGraph& built) {
  std::set<Turn> turns;
  const auto& graph = built.graph;
  for (const auto& pair : graph.restriction_pairs()) {
    const auto from_tail = graph.edge_tail(pair.from_edge);
    const auto via = graph.edge(pair.from_edge).target;
    EXPECT_EQ(graph.edge_tail(pair.to_edge), via) << "a pair whose edges do not meet";
    turns.emplace(graph.node_osm_id(from_tail), graph.node_osm_id(via),
                  graph.node_osm_id(graph.edge(pair.to_edge).target));
  }
  return turns;
}

TEST(TurnRestrictionsTest, ProhibitoryAndMandatoryRestrictionsBecomeEdgePairs) {
  OsmExtract extract = crossroads();
  extract.relations = {
      restriction(1, {{"restriction", "no_left_turn"}},
                  {{'w', 10, "from"}, {'n', 1, "via"}, {'w', 13, "to"}}),
      restriction(2, {{"restriction", "only_straight_on"}},
                  {{'w', 13, "from"}, {'n', 1, "via"}, {'w', 12, "to"}}),
      restriction(3, {{"restriction", "no_entry"}},
                  {{'w', 10, "from"}, {'w', 11, "from"}, {'n', 1, "via"}, {'w', 12, "to"}}),
  };
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  const std::set<Turn> expected = {
      {3, 1, 5},                        // no left turn from the south into the west arm
      {5, 1, 2}, {5, 1, 3}, {5, 1, 5},  // from the west only straight on: not north, south or back
      {3, 1, 4}, {2, 1, 4},             // no entry into the east arm from the south or the north
  };
  EXPECT_EQ(forbidden_turns(*built), expected);
  EXPECT_EQ(built->summary.restrictions.relations, 3u);
  EXPECT_EQ(built->summary.restrictions.used, 3u);
  EXPECT_EQ(built->summary.restrictions.pairs, 6u);
}

TEST(TurnRestrictionsTest, RestrictionsThatDoNotApplyOrCannotBeResolvedAreLeftOut) {
  OsmExtract extract = crossroads();
  const std::vector<OsmMember> left_turn = {{'w', 10, "from"}, {'n', 1, "via"}, {'w', 13, "to"}};
  extract.relations = {
      // via way: counted, left out
      restriction(1, {{"restriction", "no_u_turn"}}, {{'w', 10, "from"}, {'w', 11, "via"}, {'w', 14, "to"}}),
      // not for cars
      restriction(2, {{"restriction", "no_left_turn"}, {"except", "bicycle;motorcar"}}, left_turn),
      restriction(3, {{"restriction:hgv", "no_left_turn"}}, left_turn),
      restriction(4, {{"restriction", "no_left_turn"}, {"restriction:motorcar", "give_way"}}, left_turn),
      // the via node is not on the from way
      restriction(5, {{"restriction", "no_right_turn"}},
                  {{'w', 12, "from"}, {'n', 2, "via"}, {'w', 11, "to"}}),
      // a to way that is not in the extract
      restriction(6, {{"restriction", "no_right_turn"}},
                  {{'w', 10, "from"}, {'n', 1, "via"}, {'w', 99, "to"}}),
      // the car-specific value wins over the general one
      restriction(7, {{"restriction", "no_right_turn"}, {"restriction:motorcar", "no_straight_on"}},
                  {{'w', 10, "from"}, {'n', 1, "via"}, {'w', 11, "to"}}),
  };
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  EXPECT_EQ(forbidden_turns(*built), (std::set<Turn>{{3, 1, 2}}));
  const RestrictionStats& stats = built->summary.restrictions;
  EXPECT_EQ(stats.relations, 4u);  // 1, 5, 6, 7
  EXPECT_EQ(stats.via_way, 1u);
  EXPECT_EQ(stats.unusable, 2u);
  EXPECT_EQ(stats.used, 1u);
}

TEST(TurnRestrictionsTest, OneWayFromWayGivesOnlyItsDrivableEdge) {
  OsmExtract extract = crossroads();
  extract.ways[0].tags.emplace_back("oneway", "-1");  // way 10 is driven from 1 to 3 only
  extract.relations = {restriction(1, {{"restriction", "no_left_turn"}},
                                   {{'w', 10, "from"}, {'n', 1, "via"}, {'w', 13, "to"}})};
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  EXPECT_TRUE(forbidden_turns(*built).empty());
  EXPECT_EQ(built->summary.restrictions.unusable, 1u);
}

}  // namespace
}  // namespace graph_builder::testing
