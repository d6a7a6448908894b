// Files whose length is right but whose records contradict each other:
// opening and reading them must stay inside the file. The graphs are opened
// from heap memory here, so that the address sanitizer sees any stray read.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "orvex_testing/graph_walk.hpp"
#include "orvex_testing/test_graph.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace tarnvel_routing {
namespace {

using test_graph::TestGraph;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace format = graph_format;

// A ring a–b–c–d with labels, 2 × 2 cells, one node per cell.
GraphImage ring(std::uint32_t version) {
  // The road runs a–b–c–d–a and, as the out-edge run 0 to 7 checked below shows, yields eight
  // edges, so the damage cases can name edges up to 7; nodes are indexed 0 to 3 in the order
  // added.
  auto spec = TestGraph()
                  .node("a", 47.0, 9.0)
                  .node("b", 47.0, 9.015)
                  .node("c", 47.015, 9.015)
                  .node("d", 47.015, 9.0)
                  .road("abcda", {.ref = "A1", .name = "Ring", .destination = "Vaduz"});
  // Giving a an exit reference puts one label in the exit pool, so node 0's exit label index is
  // valid before a case overwrites it.
  spec.set_node("a", {.exit_ref = "1"});
  // With 0.01-degree cells, offsets of 0 and 0.015 degrees fall in cells 0 and 1 (0.015 / 0.01 =
  // 1.5), which gives the 2 × 2 grid; only the image of the build is kept.
  return spec.build({.version = version, .cell_size_deg = 0.01f}).image;
}

// Absolute byte offset of one field of node record n: start of the node records, plus n whole
// records, plus the field's offset inside a record; n is widened first so the product cannot wrap
// in 32 bits.
std::uint64_t node_field(const GraphImage& image, NodeIndex n, std::uint64_t field) {
  return image.layout.base.nodes + std::uint64_t{n} * image.layout.base.node_record_size + field;
}
// The same computation over the edge records.
std::uint64_t edge_field(const GraphImage& image, EdgeIndex e, std::uint64_t field) {
  return image.layout.base.edges + std::uint64_t{e} * image.layout.base.edge_record_size + field;
}

common::Result<MappedGraph> open_in_memory(const GraphImage& image) {
  return MappedGraph::from_bytes(image.bytes, "in-memory graph");
}

struct Inconsistency {
  std::string name;
  std::function<void(GraphImage&)> damage;
};

// Built once on first call; a damage function patches whatever image it is handed, so the test
// gives each case a freshly built ring and damage never adds up across cases.
const std::vector<Inconsistency>& inconsistencies() {
  static const std::vector<Inconsistency> cases = {
      {"edge target beyond the nodes",
       [](GraphImage& image) { image.patch<std::uint32_t>(edge_field(image, 0, format::edge::kTarget), 4); }},
      {"edge target all ones",
       [](GraphImage& image) {
         image.patch<std::uint32_t>(edge_field(image, 7, format::edge::kTarget), kNoIndex);
       }},
      {"first edge beyond the edges",
       [](GraphImage& image) {
         // Node 1's run would start at 1000 with only eight edges, and node 0's run, which ends
         // where node 1's begins, then reaches past the edge count.
         image.patch<std::uint32_t>(node_field(image, 1, format::node::kFirstEdge), 1000);
       }},
      {"first edges out of order",
       [](GraphImage& image) {
         // Node 0 now starts at 6 while node 2 starts at 1, so runs taken between consecutive
         // starts go backwards.
         image.patch<std::uint32_t>(node_field(image, 0, format::node::kFirstEdge), 6);
         image.patch<std::uint32_t>(node_field(image, 2, format::node::kFirstEdge), 1);
       }},
      {"cell offsets out of order",
       [](GraphImage& image) {
         // The cell offsets are 4-byte entries, so +4 and +8 are entries 1 and 2; setting them to
         // 3 and then 1 makes them fall instead of rise.
         image.patch<std::uint32_t>(image.layout.base.cell_offsets + 4, 3);
         image.patch<std::uint32_t>(image.layout.base.cell_offsets + 8, 1);
       }},
      {"cell offsets beyond the nodes",
       [](GraphImage& image) {
         // Entries 2 and 4 become near and at the largest 32-bit value, far past the four nodes,
         // so a sum or difference of them can wrap.
         image.patch<std::uint32_t>(image.layout.base.cell_offsets + 8, 0xFFFFFFF0);
         image.patch<std::uint32_t>(image.layout.base.cell_offsets + 16, 0xFFFFFFFF);
       }},
      {"cell entry beyond the nodes",
       [](GraphImage& image) { image.patch<std::uint32_t>(image.layout.base.cell_nodes + 4, 9); }},
      {"label indices beyond the pools",
       [](GraphImage& image) {
         // Labels are numbered from 1 per pool in the order added, so the name pool holds only 1
         // ("Ring") and the exit pool only 1 ("1"); 2 and 77 point past them, all ones past any
         // pool.
         image.patch<std::uint32_t>(edge_field(image, 0, format::edge::kRefLabel), 0xFFFFFFFF);
         image.patch<std::uint32_t>(edge_field(image, 1, format::edge::kNameLabel), 2);
         image.patch<std::uint32_t>(node_field(image, 0, format::node::kExitRefLabel), 77);
       }},
      {"long-length index with an empty table",
       [](GraphImage& image) {
         // Every flag bit is set, including whichever marks the length as an index into the
         // long-length table; every ring edge is well under 6553.5 m, so that table is empty and
         // index 0xFFFF has nothing to point at.
         image.patch<std::uint8_t>(edge_field(image, 2, format::edge::kFlags), 0xFF);
         image.patch<std::uint16_t>(edge_field(image, 2, format::edge::kLength), 0xFFFF);
       }},
      {"embedded reverse adjacency with stray entries",
       [](GraphImage& image) {
         // Formats without an embedded reverse adjacency record offset 0; the image is then left
         // as built.
         if (image.layout.reverse_adjacency == 0) {
           return;
         }
         // The section has a 12-byte head, then N + 1 = 5 four-byte offsets for the four nodes,
         // then entries of a 4-byte tail followed by a 4-byte edge index.
         const std::uint64_t offsets = image.layout.reverse_adjacency + 12;
         const std::uint64_t entries = offsets + 5 * 4;
         image.patch<std::uint32_t>(offsets + 4, 7);  // node 1 starts after node 2 ends
         image.patch<std::uint32_t>(offsets + 8, 2);
         image.patch<std::uint32_t>(entries, 1000);              // tail beyond the nodes
         image.patch<std::uint32_t>(entries + 12, 999);          // edge beyond the edges
         image.patch_text(image.layout.main_component, "XXXX");  // computed over the entries above
       }},
  };
  return cases;
}

// Versions 3 and 7 cover a reverse adjacency built at open and one mapped from the file. Opening
// must succeed despite each inconsistency, and walk_graph's violation list must stay empty.
TEST(GraphSafety, InconsistentRecordsOpenAndReadWithinTheFile) {
  for (const std::uint32_t version : {3u, 7u}) {
    for (const Inconsistency& c : inconsistencies()) {
      GraphImage image = ring(version);
      c.damage(image);
      const auto graph = open_in_memory(image);
      ASSERT_TRUE(graph.ok()) << c.name << ": " << error_text(graph);
      const GraphWalk walk = walk_graph(*graph);
      EXPECT_THAT(walk.violations, IsEmpty()) << c.name << " in version " << version;
    }
  }
}

// Node indices run 0 to 3, so target 4 names no node; version 3 makes the open build the reverse
// adjacency from the forward edges.
TEST(GraphSafety, EdgesToNoNodeStayOutOfTheBuiltReverseAdjacency) {
  GraphImage image = ring(3);
  image.patch<std::uint32_t>(edge_field(image, 0, format::edge::kTarget), 4);  // a → b becomes a → "4"
  const auto graph = open_in_memory(image);
  ASSERT_TRUE(graph.ok());
  EXPECT_EQ(graph->edge(0).target, 4u);
  // Seven of the eight edges appear as in-edges: the one with target 4 is left out rather than
  // stored under a node past the end.
  EXPECT_EQ(walk_graph(*graph).in_edges, 7u);
  // b is still reached from c, and all four nodes still form one component.
  EXPECT_THAT(graph->in_edges(1).size(), 1u);
  // a no longer reaches b directly but still reaches it through d and c, so no node falls out of
  // the component.
  EXPECT_EQ(walk_graph(*graph).main_component, 4u);
}

TEST(GraphSafety, OutOfOrderFirstEdgesGiveEmptyRuns) {
  GraphImage image = ring(7);
  image.patch<std::uint32_t>(node_field(image, 1, format::node::kFirstEdge), 1000);
  const auto graph = open_in_memory(image);
  ASSERT_TRUE(graph.ok());
  // Node 0's run ends at node 1's first edge, 1000, which is capped at the edge count 8, so it
  // lists every edge.
  EXPECT_THAT(graph->out_edges(0), ElementsAre(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u));  // capped at E
  EXPECT_TRUE(graph->out_edges(1).empty());                                       // runs backwards
}

// The fixed seed makes every run apply the same damage.
TEST(GraphSafety, RandomDamageNeverLeadsOutsideTheFile) {
  std::mt19937 random(20261212);
  const GraphImage good = ring(7);
  std::uniform_int_distribution<std::size_t> position(0, good.bytes.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    GraphImage image = good;
    // Rounds write 1, 2, 3, 4, 1, … random bytes at random positions; a write may leave the old
    // value.
    for (int flips = 1 + round % 4; flips > 0; --flips) {
      image.bytes[position(random)] = static_cast<std::byte>(byte(random));
    }
    if (round % 5 == 0) {
      // Every fifth round also cuts the image to a length from 0 up to one byte short of the full
      // size.
      image.bytes.resize(position(random));
    }
    const auto graph = open_in_memory(image);
    if (graph.ok()) {
      ++opened;
      EXPECT_THAT(walk_graph(*graph).violations, IsEmpty()) << "round " << round;
    }
  }
  // Enough rounds must open that the walk is exercised, not only the refusal paths.
  EXPECT_GT(opened, 100);
}

}  // namespace
}  // namespace tarnvel_routing
