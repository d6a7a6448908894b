// Reverse adjacency and main strongly connected component, built at open
// for files that do not embed them.

#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "orvex_testing/test_graph.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {
namespace {

using test_graph::TestGraph;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Copies v's reverse adjacency into a vector so matchers can compare it whole.
std::vector<InEdge> in_edges_of(const MappedGraph& graph, NodeIndex v) {
  const InEdgeRange range = graph.in_edges(v);
  return {range.begin(), range.end()};
}

// Collects main-component nodes in ascending index order, the order the expected member lists use.
std::vector<NodeIndex> members(const MappedGraph& graph) {
  std::vector<NodeIndex> found;
  for (NodeIndex v = 0; v < graph.node_count(); ++v) {
    if (graph.in_main_component(v)) {
      found.push_back(v);
    }
  }
  return found;
}

TEST(ReverseAdjacency, EntriesAreOrderedByTailThenEdge) {
  // Nine nodes; node 8 is reached by edges 8 and 9 from node 3 and edge 20
  // from node 7. Every other edge leads to node 0.
  GraphWriter writer({.version = 3});
  for (int n = 0; n < 9; ++n) {
    writer.add_node({.lat = 47.0f, .lon = 9.0f + 0.001f * static_cast<float>(n), .osm_id = n});
  }
  // Edges are added in tail order, so indices follow the runs: node 0 owns edges 0–2, node 1 3–5,
  // node 2 6–7, node 3 8–9, node 4 10–13, node 5 14–16, node 6 17–19 and node 7 edge 20.
  const std::vector<std::pair<NodeIndex, int>> runs = {{0, 3}, {1, 3}, {2, 2}, {3, 2},
                                                       {4, 4}, {5, 3}, {6, 3}, {7, 1}};
  for (const auto& [tail, count] : runs) {
    for (int i = 0; i < count; ++i) {
      writer.add_edge({.from = tail, .to = tail == 3 || tail == 7 ? 8u : 0u, .length_m = 10.0f});
    }
  }
  const auto image = writer.build_image();
  ASSERT_TRUE(image.ok()) << to_string(image.error());
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok()) << error_text(graph);
  // Entries are ordered by tail first: tail 3's edges 8 and 9, then tail 7's edge 20.
  EXPECT_THAT(in_edges_of(*graph, 8), ElementsAre(InEdge{3, 8}, InEdge{3, 9}, InEdge{7, 20}));
  // Of 21 edges, node 3's two and node 7's one go to node 8, which leaves 18 into node 0.
  EXPECT_EQ(in_edges_of(*graph, 0).size(), 18u);
  // Node 0's self-loop, edge 0, has the smallest tail and edge, so it comes first.
  EXPECT_THAT(in_edges_of(*graph, 0).front(), (InEdge{0, 0}));
  // Every edge ends at node 0 or node 8, so node 3 has no entries.
  EXPECT_TRUE(in_edges_of(*graph, 3).empty());
}

// One graph, its expected main-component nodes, and the pattern its INFO summary line must match.
struct ComponentCase {
  std::string name;
  TestGraph graph;
  std::vector<NodeIndex> members;
  std::string log_line;  // regular expression
};

TEST(MainComponent, IsTheStronglyConnectedComponentOfTheBusiestNode) {
  const std::vector<ComponentCase> cases = {
      {"two-way pair",
       TestGraph::from_ascii("ab").road("ab"),
       {0, 1},
       "Main SCC: 2 nodes \\(100\\.0%\\), fwd-reach=2, bwd-reach=2, computed in [0-9.]+ms"},
      {"one-way pair: the seed is the node with the edge",
       TestGraph::from_ascii("ab").oneway("ab"),
       {0},
       "Main SCC: 1 nodes \\(50\\.0%\\), fwd-reach=2, bwd-reach=1, computed in [0-9.]+ms"},
      {"equal out-degrees: the last node is the seed",
       TestGraph::from_ascii("abc").road("ab").oneway("cb"),
       {2},
       "Main SCC: 1 nodes \\(33\\.3%\\), fwd-reach=3, bwd-reach=1, computed in [0-9.]+ms"},
      {"nodes joined one way only stay out",
       TestGraph::from_ascii("abcde").road("abc").oneway("ca").oneway("da").oneway("ce"),
       {0, 1, 2},
       "Main SCC: 3 nodes \\(60\\.0%\\), fwd-reach=4, bwd-reach=4, computed in [0-9.]+ms"},
  };
  // Each case is built as version 3, whose file holds no component, so the reader computes the
  // component at open and logs it.
  for (const ComponentCase& c : cases) {
    LogCapture log;
    const auto graph = open_image(c.graph.build({.version = 3}).image);
    ASSERT_TRUE(graph.ok()) << c.name;
    // The component comes from the computation at open, not from the file.
    EXPECT_FALSE(graph->main_component_is_mapped());
    EXPECT_EQ(members(*graph), c.members) << c.name;
    // The component summary is the last INFO message; the pattern leaves the timing free.
    EXPECT_THAT(log.messages("INFO").back(), MatchesRegex(c.log_line)) << c.name;
  }
}

TEST(MainComponent, TheWriterEmbedsTheComponentTheReaderComputes) {
  // Two rings joined one way, a dead end and an isolated node.
  const auto spec = TestGraph::from_ascii("abcdefghi")
                        .road("abcd")
                        .oneway("da")
                        .road("efg")
                        .oneway("ge")
                        .oneway("de")
                        .oneway("ah")
                        .road("gh", {.access = 7});
  // The version 3 image makes the reader compute the component; the version 7 image carries the
  // writer's own, as the next assertion checks.
  const auto computed = open_image(spec.build({.version = 3}).image);
  const auto embedded = open_image(spec.build({.version = 7}).image);
  ASSERT_TRUE(computed.ok() && embedded.ok());
  ASSERT_TRUE(embedded->main_component_is_mapped());
  EXPECT_EQ(members(*embedded), members(*computed));
  // Nodes d and g both have three out-edges, and by the equal-degree rule in the cases above the
  // later one, g, seeds. Its component e, f, g, h wins even though a, b, c, d is just as large.
  EXPECT_EQ(members(*embedded), (std::vector<NodeIndex>{4, 5, 6, 7}));
  // The reverse adjacency must also agree for every node, including the isolated node 8.
  for (NodeIndex v = 0; v < 9; ++v) {
    EXPECT_EQ(in_edges_of(*embedded, v), in_edges_of(*computed, v)) << v;
  }
}

}  // namespace
}  // namespace tarnvel_routing
