// The graph writer against the reader: what goes in comes out, and what
// cannot be written is refused.

#include "tarnvel_routing/graph_writer.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/spatial_grid.hpp"

namespace tarnvel_routing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace format = graph_format;

// Reads the whole file as raw bytes for a byte-for-byte comparison with an image built in memory.
std::vector<std::byte> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
  return bytes;
}

// A random graph: nodes scattered over a small region, edges from every
// node to a few random nodes with random attributes and labels.
struct RandomGraph {
  // Copies of what was added, in order, to compare with what is read back.
  std::vector<WriterNode> nodes;
  std::vector<WriterEdge> edges;
  // Street names to draw from; the empty one means no name and becomes label 0.
  std::vector<std::string> names;
};

// Nodes go in first, then each node's edges, so edges reach the writer in tail order as it
// requires; node_count must be at least 1 for the target distribution's range.
RandomGraph random_graph(GraphWriter& writer, std::uint32_t seed, std::uint32_t node_count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> lat(47.0f, 47.3f);
  std::uniform_real_distribution<float> lon(9.4f, 9.7f);
  std::uniform_int_distribution<std::uint32_t> node(0, node_count - 1);
  std::uniform_int_distribution<int> small(0, 255);
  std::uniform_real_distribution<float> length(0.0f, 9000.0f);
  RandomGraph graph;
  for (const char* name : {"Alte Landstrasse", "Zollstrasse", "Städtle", ""}) {
    graph.names.emplace_back(name);
  }
  for (std::uint32_t n = 0; n < node_count; ++n) {
    WriterNode added{.lat = lat(random),
                     .lon = lon(random),
                     .osm_id = -static_cast<std::int64_t>(n) * 7919,
                     .junction_kind = static_cast<std::uint8_t>(n % 9)};
    // Every fifth node gets an exit label; with n a multiple of 5, n % 15 is 0, 5 or 10, so three
    // texts are reused across many nodes.
    added.exit_ref_label =
        n % 5 == 0 ? writer.add_label(LabelPool::junction_exit, std::to_string(n % 15)) : 0;
    graph.nodes.push_back(added);
    writer.add_node(added);
  }
  for (std::uint32_t from = 0; from < node_count; ++from) {
    // small % 4 gives 0 to 3 out-edges, so some nodes have none.
    for (int k = small(random) % 4; k > 0; --k) {
      WriterEdge edge{.from = from, .to = node(random)};
      // Lengths are drawn to tenths of a metre from 0 to 9000 m, past the 6553.5 m the 16-bit
      // length field holds, so some go to the long-length table.
      edge.length_m = std::round(length(random) * 10.0f) / 10.0f;
      edge.road_class = static_cast<std::uint8_t>(small(random) % 16);
      edge.max_speed_kmh = static_cast<std::uint8_t>(small(random));
      edge.country = static_cast<std::uint8_t>(small(random) % 48);
      edge.access = static_cast<std::uint8_t>(small(random) % 8);
      edge.toll = small(random) % 2 == 0;
      edge.flag_bit1 = small(random) % 2 == 0;
      edge.flag_bit2 = small(random) % 2 == 0;
      edge.has_elevation = small(random) % 2 == 0;
      // Elevations are whole metres or multiples of 2.5 m, values a float holds exactly, so they
      // compare with ==.
      edge.elevation_from_m = static_cast<float>(small(random) * 10) / 10.0f;
      edge.elevation_to_m = static_cast<float>(small(random) * 25) / 10.0f;
      const std::string& name = graph.names[static_cast<std::size_t>(small(random)) % graph.names.size()];
      edge.name_label = name.empty() ? 0 : writer.add_label(LabelPool::street_name, name);
      // Road references are A0, A1 or A2, so every edge has one containing "A".
      edge.ref_label = writer.add_label(LabelPool::road_ref, "A" + std::to_string(small(random) % 3));
      edge.lanes = static_cast<std::uint8_t>(small(random) % 6);
      graph.edges.push_back(edge);
      writer.add_edge(edge);
    }
  }
  return graph;
}

TEST(GraphWriter, WhatIsWrittenReadsBackTheSame) {
  GraphWriter writer({.cell_size_deg = 0.02f});
  const RandomGraph added = random_graph(writer, 42, 300);
  const auto image = writer.build_image();
  ASSERT_TRUE(image.ok()) << to_string(image.error());
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok()) << error_text(graph);
  ASSERT_EQ(graph->node_count(), added.nodes.size());
  ASSERT_EQ(graph->edge_count(), added.edges.size());

  // e counts edges in insertion order; each node's run must pick up exactly where the previous
  // node's ended.
  EdgeIndex e = 0;
  for (NodeIndex n = 0; n < graph->node_count(); ++n) {
    const WriterNode& node = added.nodes[n];
    EXPECT_EQ(graph->node_lat_lon(n), (NodePosition{node.lat, node.lon}));
    EXPECT_EQ(graph->node_osm_id(n), node.osm_id);
    EXPECT_EQ(graph->node_junction_kind(n), node.junction_kind);
    if (node.exit_ref_label != 0) {
      EXPECT_EQ(graph->node_exit_ref_label_utf8(n), std::to_string(n % 15));
    }
    for (const EdgeIndex out : graph->out_edges(n)) {
      ASSERT_EQ(out, e);
      const WriterEdge& edge = added.edges[e++];
      const EdgeInfo info = graph->edge(out);
      EXPECT_EQ(info.target, edge.to);
      // Rounds to tenths again, the resolution the lengths were drawn at.
      EXPECT_EQ(info.length_m, std::round(edge.length_m * 10.0f) / 10.0f);
      EXPECT_EQ(info.highway, road_class_name(edge.road_class));
      EXPECT_EQ(info.country, country_code(edge.country));
      EXPECT_EQ(info.max_speed_kmh, edge.max_speed_kmh);
      EXPECT_EQ(info.access, edge.access);
      EXPECT_EQ(info.toll, edge.toll);
      EXPECT_EQ(info.flag_bit1, edge.flag_bit1);
      EXPECT_EQ(info.flag_bit2, edge.flag_bit2);
      EXPECT_EQ(info.has_elevation, edge.has_elevation);
      EXPECT_EQ(info.elevation_from_m, edge.elevation_from_m);
      EXPECT_EQ(info.elevation_to_m, edge.elevation_to_m);
      EXPECT_EQ(info.lanes, edge.lanes);
      // The raw index is kept; a non-zero one must resolve in the street-name pool.
      EXPECT_EQ(info.name_label, edge.name_label);
      if (edge.name_label != 0) {
        EXPECT_TRUE(graph->name_label_utf8(edge.name_label).has_value());
      }
      // value_or("") turns a reference that cannot be resolved into text without "A", which fails.
      EXPECT_THAT(std::string(graph->ref_label_utf8(info.ref_label).value_or("")), HasSubstr("A"));
    }
  }
  EXPECT_EQ(e, graph->edge_count());
}

// 0.3 degrees across at 0.03 degrees per cell gives about ten cells per side, so more than 50
// cells are expected.
TEST(GraphWriter, EveryNodeIsListedOnceInTheCellItsPositionFallsIn) {
  GraphWriter writer({.cell_size_deg = 0.03f});
  random_graph(writer, 7, 500);
  const auto image = writer.build_image();
  ASSERT_TRUE(image.ok());
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok());
  EXPECT_GT(graph->grid().cell_count(), 50u);
  std::vector<int> listed(graph->node_count(), 0);
  for (std::uint64_t k = 0; k < graph->grid().cell_count(); ++k) {
    // Each node must appear in exactly one cell, the one its own position maps to.
    graph->for_each_node_in_cell(k, [&](NodeIndex v) {
      ++listed[v];
      const NodePosition position = graph->node_lat_lon(v);
      const auto cell = grid_cell_of(graph->grid(), position.lat, position.lon);
      // An ASSERT inside the lambda ends only that call, not the loop over cells.
      ASSERT_TRUE(cell.has_value());
      EXPECT_EQ(grid_cell_index(graph->grid(), *cell), k);
    });
  }
  EXPECT_THAT(listed, ::testing::Each(1));
}

TEST(GraphWriter, StreamsTheSameBytesToAFileAsItBuildsInMemory) {
  // Versions 1, 3, 5 and 7 each use their own seed and write both restriction forms.
  for (const std::uint32_t version : {1u, 3u, 5u, 7u}) {
    GraphWriter writer({.version = version});
    random_graph(writer, version, 400);
    writer.add_restriction_pair(3, 1);
    writer.add_restriction_triple(-7, 0, 7);
    const auto image = writer.build_image();
    ASSERT_TRUE(image.ok());
    // The same writer writes the file after build_image, so both outputs come from identical
    // contents.
    const auto path = test_directory() / "streamed.graph";
    const auto layout = writer.write_file(path);
    ASSERT_TRUE(layout.ok()) << to_string(layout.error());
    EXPECT_EQ(layout->file_size, image->bytes.size());
    // Compared with == rather than EXPECT_EQ so a mismatch does not print the whole file.
    EXPECT_TRUE(read_file(path) == image->bytes) << version;
  }
}

// In version 2, header bytes 40 to 63 must stay zero and the file ends where the base layout ends,
// with nothing after it.
TEST(GraphWriter, HeaderFieldsOfLaterVersionsStayZeroInEarlierOnes) {
  GraphWriter writer({.version = 2});
  random_graph(writer, 1, 20);
  writer.add_restriction_pair(0, 1);
  const auto image = writer.build_image();
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(std::all_of(image->bytes.begin() + 40, image->bytes.begin() + 64,
                          [](std::byte b) { return b == std::byte{0}; }));
  EXPECT_EQ(image->bytes.size(), image->layout.base.end);
}

TEST(GraphWriter, LabelsAndLongLengthsAreStoredOnce) {
  GraphWriter writer;
  // Indices start at 1 and a repeated text returns its first index; each pool numbers on its own,
  // so the same text as a street name is again 1.
  EXPECT_EQ(writer.add_label(LabelPool::road_ref, "A13"), 1u);
  EXPECT_EQ(writer.add_label(LabelPool::road_ref, "E43"), 2u);
  EXPECT_EQ(writer.add_label(LabelPool::road_ref, "A13"), 1u);
  EXPECT_EQ(writer.add_label(LabelPool::street_name, "A13"), 1u);
  writer.add_node({.lat = 47.0f, .lon = 9.0f});
  writer.add_node({.lat = 47.1f, .lon = 9.0f});
  // 11000 and 7000 exceed 6553.5 m, the most a 16-bit count of tenths holds (65535 / 10), so they
  // go to the long-length table, the repeated 11000 once: 2 entries. 6553.5 fits in the record.
  for (const float length : {11000.0f, 7000.0f, 11000.0f, 6553.5f}) {
    writer.add_edge({.from = 0, .to = 1, .length_m = length});
  }
  const auto image = writer.build_image();
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->layout.header.long_length_count, 2u);
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok());
  // Edge 2 repeats 11000 and reads it back from the single shared table entry.
  EXPECT_EQ(graph->edge(2).length_m, 11000.0f);
  EXPECT_EQ(graph->edge(3).length_m, 6553.5f);
}

// Each case must make build_image fail with exactly the given message.
TEST(GraphWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    std::string name;
    GraphWriterOptions options;
    std::function<void(GraphWriter&)> add;
    std::string message;
  };
  const auto two_nodes = [](GraphWriter& writer) {
    writer.add_node({.lat = 47.0f, .lon = 9.0f});
    writer.add_node({.lat = 47.5f, .lon = 9.5f});
  };
  // The grid case supplies 0.1-degree cells at 47, 9 with counts 2 and 2; only node 1 at (47.5,
  // 9.5) is reported outside it.
  const std::vector<Case> cases = {
      {"edges out of tail order",
       {},
       [&](GraphWriter& writer) {
         two_nodes(writer);
         // The second edge's tail 0 comes after tail 1, so the error names edge 1.
         writer.add_edge({.from = 1, .to = 0});
         writer.add_edge({.from = 0, .to = 1});
       },
       "edge 1 from node 0 follows an edge from node 1; edges must be added by tail"},
      {"edge to a missing node",
       {},
       [&](GraphWriter& writer) {
         two_nodes(writer);
         // The nodes are 0 and 1, so target 2 is one past the end.
         writer.add_edge({.from = 0, .to = 2});
       },
       "edge 0 joins 0 → 2, but there are 2 nodes"},
      {"negative length",
       {},
       [&](GraphWriter& writer) {
         two_nodes(writer);
         writer.add_edge({.from = 0, .to = 1, .length_m = -1.0f});
       },
       "edge 0 has length -1 m"},
      {"node outside the given grid",
       {.grid = GridGeometry{0.1f, 47.0f, 9.0f, 2, 2}},
       two_nodes,
       "node 1 at (47.5, 9.5) lies outside the grid"},
      {"cell size zero", {.cell_size_deg = 0.0f}, two_nodes, "cell size 0 degrees is not a positive number"},
      {"version 8", {.version = 8}, two_nodes, "cannot write graph format version 8"},
  };
  // A fresh writer per case, with the case's options.
  for (const Case& c : cases) {
    GraphWriter writer(c.options);
    c.add(writer);
    const auto image = writer.build_image();
    ASSERT_FALSE(image.ok()) << c.name;
    EXPECT_EQ(to_string(image.error()), c.message) << c.name;
  }
}

// test_directory creates only the test's own directory, so the "missing" subdirectory does not
// exist and creating the file fails with errno 2.
TEST(GraphWriter, ReportsFilesItCannotWrite) {
  GraphWriter writer;
  const auto path = test_directory() / "missing" / "graph.bin";
  const auto written = writer.write_file(path);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(to_string(written.error()),
            "write graph file " + path.string() + ": No such file or directory (errno 2)");
}

}  // namespace
}  // namespace tarnvel_routing
