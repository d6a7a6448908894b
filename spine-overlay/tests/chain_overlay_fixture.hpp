#pragma once

// A small road graph with an overlay over it, shared by the stitching and
// leg-cache tests: a-b-c-d-e-f with a detour x between b and c, and the
// triple a→b→c forbidden. Clusters {a, b}, {c, d}, {e, f}; candidate 0
// leaves at b for c, candidate 1 leaves at d for e.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "common/error.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::test_fixtures {

struct ChainOverlay {
  tarnvel_routing::test_graph::BuiltTestGraph built;
  tarnvel_routing::MappedGraph graph;
  SpineOverlay overlay;

  std::uint32_t node(const char* name) const { return built.node(name); }
  std::int64_t osm(const char* name) const { return graph.node_osm_id(built.node(name)); }
};

inline ChainOverlay make_chain_overlay() {
  using tarnvel_routing::test_graph::TestGraph;
  TestGraph map = TestGraph::from_ascii(R"(
a---b---c---d---e---f
     \ /
      x
)");
  map.road("abcdef").road("bxc").forbid_triple("a", "b", "c");
  tarnvel_routing::test_graph::BuiltTestGraph built = map.build();
  auto graph = tarnvel_routing::MappedGraph::from_bytes(built.image.bytes, "chain overlay");
  EXPECT_TRUE(graph.ok());
  OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{0.0F, 0.0F, {built.node("a"), built.node("b")}, {{1, 0}}},
                       {0.0F, 0.0F, {built.node("c"), built.node("d")}, {{2, 1}}},
                       {0.0F, 0.0F, {built.node("e"), built.node("f")}, {}}};
  Candidate first;
  first.entry_node = built.node("b");
  first.exit_node = built.node("c");
  Candidate second;
  second.entry_node = built.node("d");
  second.exit_node = built.node("e");
  contents.candidates = {first, second};
  auto overlay = SpineOverlay::from_bytes(OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  return ChainOverlay{std::move(built), std::move(graph).value(), std::move(overlay).value()};
}

}  // namespace spine_overlay::test_fixtures
