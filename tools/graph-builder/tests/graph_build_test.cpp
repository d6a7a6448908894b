// The build as a whole on tiny extracts: which nodes and edges the graph
// gets, and the errors of a build that cannot be done.

#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// Every node on a road becomes a graph node, including nodes that only shape the way. Each
// consecutive pair gives one edge in each direction. Way 10 adds 3 pairs and way 11 adds 1,
// because the repeated 5,5 is not joined, so there are 4 pairs and 8 edges. Node 6 lies on no way
// and has no graph node.
TEST(GraphBuildTest, EveryWayNodeIsKeptAndOnlyConsecutiveNodesAreJoined) {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.500, {}}, {2, 47.0, 9.501, {}},   {3, 47.0, 9.502, {}},
                   {4, 47.0, 9.503, {}}, {5, 47.001, 9.503, {}}, {6, 47.5, 9.0, {}}};
  // Way 10 passes 1-2-3-4 (2 and 3 only shape it); way 11 joins at 4 and
  // repeats a node; node 6 belongs to no road.
  extract.ways = {{10, {1, 2, 3, 4}, {{"highway", "tertiary"}}}, {11, {4, 5, 5}, {{"highway", "service"}}}};
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  const auto& graph = built->graph;
  EXPECT_EQ(graph.node_count(), 5u);
  EXPECT_EQ(graph.edge_count(), 8u);
  EXPECT_FALSE(built->node(6));
  std::set<std::pair<std::int64_t, std::int64_t>> joined;
  // Collects each out edge as a pair of OSM ids (from, to).
  for (tarnvel_routing::NodeIndex n = 0; n < graph.node_count(); ++n) {
    for (const auto e : graph.out_edges(n)) {
      joined.emplace(graph.node_osm_id(n), graph.node_osm_id(graph.edge(e).target));
    }
  }
  const std::set<std::pair<std::int64_t, std::int64_t>> expected = {{1, 2}, {2, 1}, {2, 3}, {3, 2},
                                                                    {3, 4}, {4, 3}, {4, 5}, {5, 4}};
  EXPECT_EQ(joined, expected);
  const auto position = graph.node_lat_lon(*built->node(5));
  EXPECT_FLOAT_EQ(position.lat, 47.001f);
  EXPECT_FLOAT_EQ(position.lon, 9.503f);
  EXPECT_EQ(built->summary.main_component_nodes, 5u);
}

// Node 3 is missing, so the way splits into 1–2 and 4–5 with no edge between 2 and 4. Both pieces
// have 2 nodes, which makes the main component 2 nodes.
TEST(GraphBuildTest, AWayNodeMissingFromTheExtractBreaksTheWay) {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.500, {}}, {2, 47.0, 9.501, {}}, {4, 47.0, 9.503, {}}, {5, 47.0, 9.504, {}}};
  extract.ways = {{10, {1, 2, 3, 4, 5}, {{"highway", "primary"}}}};
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->graph.node_count(), 4u);
  EXPECT_TRUE(built->edge(1, 2));
  EXPECT_TRUE(built->edge(4, 5));
  EXPECT_FALSE(built->edge(2, 4));
  EXPECT_EQ(built->summary.missing_way_nodes, 1u);
  EXPECT_EQ(built->summary.main_component_nodes, 2u);
}

TEST(GraphBuildTest, LongEdgesKeepTheirLength) {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.0, {}}, {2, 47.0, 9.1, {}}};
  extract.ways = {{10, {1, 2}, {{"highway", "trunk"}}}};
  TempDir dir;
  const auto built = build_from(dir, extract);
  ASSERT_TRUE(built);
  // 0.1 degrees of longitude at 47 N is about 111.2 km × cos 47° (0.682) × 0.1, which is roughly
  // 7583 m.
  EXPECT_NEAR(built->graph.edge(*built->edge(1, 2)).length_m, 7583.5, 1.0);  // beyond the 6553.5 m field
  EXPECT_NEAR(built->graph.edge(*built->edge(2, 1)).length_m, 7583.5, 1.0);
}

// Reading errors, whether from a missing file or from broken XML, begin with "read <path>: ". A
// failure to write the graph begins with "write graph <path>".
TEST(GraphBuildTest, ErrorsNameWhatFailed) {
  TempDir dir;
  auto progress = common::Progress::silent();
  BuildOptions options;
  options.input = dir.path() / "absent.osm.pbf";
  options.output = dir.path() / "graph";
  const auto missing = build_graph(options, progress);
  ASSERT_FALSE(missing);
  EXPECT_EQ(common::to_string(missing.error()).rfind("read " + options.input.string() + ": ", 0), 0u)
      << common::to_string(missing.error());

  options.input = dir.write("broken.osm", "<osm><node id=");
  const auto broken = build_graph(options, progress);
  ASSERT_FALSE(broken);
  EXPECT_EQ(common::to_string(broken.error()).rfind("read " + options.input.string() + ": ", 0), 0u);

  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.0, {}}, {2, 47.0, 9.1, {}}};
  extract.ways = {{10, {1, 2}, {{"highway", "trunk"}}}};
  BuildOptions unwritable;
  unwritable.input = dir.write("extract.osm", extract.xml());
  unwritable.output = dir.path() / "graph-dir";
  std::filesystem::create_directories(unwritable.output);  // a directory where the file should go
  const auto not_written = build_graph(unwritable, progress);
  ASSERT_FALSE(not_written);
  EXPECT_EQ(common::to_string(not_written.error()).rfind("write graph " + unwritable.output.string(), 0), 0u)
      << common::to_string(not_written.error());

  // Missing directories on the way to the outputs are created.
  BuildOptions nested;
  nested.input = unwritable.input;
  nested.output = dir.path() / "sample" / "graph";
  nested.chargers_output = dir.path() / "sample" / "chargers" / "chargers.json";
  ASSERT_TRUE(build_graph(nested, progress));
  EXPECT_TRUE(std::filesystem::exists(*nested.chargers_output));
}

}  // namespace
}  // namespace graph_builder::testing
