// Reading nodes, edges, labels and countries of an opened graph.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "orvex_testing/test_graph.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {
namespace {

using test_graph::EdgeSpec;
using test_graph::TestGraph;
using ::testing::ElementsAre;
namespace format = graph_format;

// ADD_FAILURE records the reason, then the test binary aborts, because every caller needs a usable
// graph to go on.
MappedGraph open_or_die(const GraphImage& image) {
  auto graph = open_image(image);
  if (!graph.ok()) {
    ADD_FAILURE() << error_text(graph);
    std::abort();
  }
  return std::move(graph).value();
}

// Position of a field of edge e in the image.
std::uint64_t edge_field(const GraphImage& image, EdgeIndex e, std::uint64_t field) {
  // Records are fixed size from the start of the edge section. For example, edge 2 lies at edges +
  // 2 × edge_record_size, and field is then added as an offset within the record.
  return image.layout.base.edges + std::uint64_t{e} * image.layout.base.edge_record_size + field;
}

TEST(GraphAccess, DecodesEveryFieldOfAnEdge) {
  const auto built = TestGraph::from_ascii("a-b")
                         .oneway("ab", {.highway = "secondary_link",
                                        .max_speed_kmh = 80,
                                        .country = "LI",
                                        .access = 5,
                                        .toll = true,
                                        .flag_bit2 = true,
                                        .length_m = 123.4f,
                                        .elevations_m = std::pair{455.5f, 6553.5f},
                                        .ref = "A13",
                                        .name = "Landstrasse",
                                        .destination = "Chur",
                                        .destination_ref = "E43",
                                        .lanes = 3})
                         .build();
  const MappedGraph graph = open_or_die(built.image);
  EdgeInfo expected;
  expected.highway = "secondary_link";
  expected.country = "LI";
  expected.target = 1;
  // Written as decimetres over 10, the way a decoded value is formed: 123.4 m is stored as 1234
  // dm, and 1234 / 10 need not equal the literal 123.4f bit for bit.
  expected.length_m = 1234.0f / 10.0f;
  expected.elevation_from_m = 4555.0f / 10.0f;
  expected.elevation_to_m = 6553.5f;
  // Each edge's label indices start at 1. Destination and destination_ref share one pool, so
  // "Chur" gets 1 and "E43" gets 2, which the dest_ref_label_utf8 reads below confirm.
  expected.ref_label = 1;
  expected.name_label = 1;
  expected.destination_label = 1;
  expected.destination_ref_label = 2;
  expected.max_speed_kmh = 80;
  expected.lanes = 3;
  expected.access = 5;
  expected.toll = true;
  expected.flag_bit2 = true;
  expected.has_elevation = true;
  EXPECT_EQ(graph.edge(0), expected);
  EXPECT_EQ(graph.ref_label_utf8(1), "A13");
  EXPECT_EQ(graph.name_label_utf8(1), "Landstrasse");
  EXPECT_EQ(graph.dest_ref_label_utf8(1), "Chur");
  EXPECT_EQ(graph.dest_ref_label_utf8(2), "E43");
}

TEST(GraphAccess, ClassAndCountryCodesOutsideTheirTablesReadAsAbsent) {
  struct Case {
    std::uint8_t code;
    std::optional<std::string_view> highway;
    std::optional<std::string_view> country;
  };
  // Codes 0 to 13 name road classes and 14 and above do not. Country code 0 means none, 1 is AT
  // and 46 is TR; 47 and 255 are outside the table.
  const Case cases[] = {{0, "motorway", std::nullopt},    {1, "motorway_link", "AT"},
                        {13, "living_street", "IE"},      {14, std::nullopt, "IT"},
                        {46, std::nullopt, "TR"},         {47, std::nullopt, std::nullopt},
                        {255, std::nullopt, std::nullopt}};
  GraphImage image = TestGraph::from_ascii("a-b").oneway("ab").build().image;
  for (const Case& c : cases) {
    // The same byte goes into both fields, and the graph is reopened for each case.
    image.patch(edge_field(image, 0, format::edge::kRoadClass), c.code);
    image.patch(edge_field(image, 0, format::edge::kCountry), c.code);
    const MappedGraph graph = open_or_die(image);
    EXPECT_EQ(graph.edge(0).highway, c.highway) << int{c.code};
    EXPECT_EQ(graph.edge(0).country, c.country) << int{c.code};
  }
}

TEST(GraphAccess, LongLengthsComeFromTheTableWhileTheirIndexIsInIt) {
  // Four edges longer than the decimetre field holds: table entries 0 … 3.
  auto graph_spec = TestGraph::from_ascii("a-b");
  // These four exceed the field's 6553.5 m, so they take long-length table entries 0 to 3 in
  // order; the 6553.5 m edge fits in the field itself.
  for (const float length : {7000.0f, 8000.5f, 9000.25f, 70000.0f}) {
    graph_spec.oneway("ab", {.length_m = length});
  }
  graph_spec.oneway("ab", {.length_m = 6553.5f});
  GraphImage image = graph_spec.build().image;
  EXPECT_EQ(image.layout.header.long_length_count, 4u);
  {
    const MappedGraph graph = open_or_die(image);
    EXPECT_EQ(graph.edge(1).length_m, 8000.5f);
    EXPECT_EQ(graph.edge(3).length_m, 70000.0f);
    EXPECT_EQ(graph.edge(4).length_m, 6553.5f);
  }
  // With the header count cut to 3, edge 3's index falls outside the table and its length reads as
  // 0, while index 2 still reads its entry.
  image.patch<std::uint32_t>(format::header::kLongLengthCount, 3);
  const MappedGraph graph = open_or_die(image);
  EXPECT_EQ(graph.edge(2).length_m, 9000.25f);
  EXPECT_EQ(graph.edge(3).length_m, 0.0f);
}

TEST(GraphAccess, OnlyVersionOneCorrectsTheLengthOfEdgesWithElevations) {
  struct Case {
    std::uint32_t version;
    bool has_elevation;
    float length_m;
  };
  // In version 1, the 30 m edge with a 40 m climb (100 to 140 m) reads as 50 m, which is √(30² +
  // 40²). Without elevation, or in later versions, the length stays 30 m.
  const Case cases[] = {{1, true, 50.0f}, {1, false, 30.0f}, {2, true, 30.0f}, {7, true, 30.0f}};
  for (const Case& c : cases) {
    EdgeSpec spec{.length_m = 30.0f};
    if (c.has_elevation) {
      spec.elevations_m = std::pair{100.0f, 140.0f};
    }
    const MappedGraph graph =
        open_or_die(TestGraph::from_ascii("a-b").oneway("ab", spec).build({.version = c.version}).image);
    EXPECT_EQ(graph.edge(0).length_m, c.length_m) << c.version << " " << c.has_elevation;
  }
}

TEST(GraphAccess, LabelFieldsExistOnlyInTheVersionsThatHaveThem) {
  const EdgeSpec labelled{.ref = "A1", .name = "Hauptstrasse", .destination = "Vaduz", .lanes = 2};
  struct Case {
    std::uint32_t version;
    std::uint32_t ref_label;
    std::uint32_t name_label;
    std::uint8_t lanes;
  };
  // Version 5 has no ref, name or lanes; version 6 adds ref; version 7 adds name, destination and
  // lanes. The destination index is expected to equal the name index in each case.
  for (const Case& c : {Case{5, 0, 0, 0}, Case{6, 1, 0, 0}, Case{7, 1, 1, 2}}) {
    const MappedGraph graph =
        open_or_die(TestGraph::from_ascii("a-b").oneway("ab", labelled).build({.version = c.version}).image);
    const EdgeInfo edge = graph.edge(0);
    EXPECT_EQ(edge.ref_label, c.ref_label) << c.version;
    EXPECT_EQ(edge.name_label, c.name_label) << c.version;
    EXPECT_EQ(edge.destination_label, c.name_label) << c.version;
    EXPECT_EQ(edge.lanes, c.lanes) << c.version;
  }
}

TEST(GraphAccess, LabelIndicesOutsideThePoolOrInvalidTextGiveNone) {
  GraphImage image = TestGraph::from_ascii("a-b-c")
                         .oneway("ab", {.ref = "A1"})
                         .oneway("bc", {.ref = "Zürich"})
                         .build()
                         .image;
  {
    const MappedGraph graph = open_or_die(image);
    // Index 0 reads as none, the first label is 1, and any index past the last label also gives
    // none.
    EXPECT_EQ(graph.ref_label_utf8(0), std::nullopt);
    EXPECT_EQ(graph.ref_label_utf8(1), "A1");
    EXPECT_EQ(graph.ref_label_utf8(2), "Zürich");
    EXPECT_EQ(graph.ref_label_utf8(3), std::nullopt);
    EXPECT_EQ(graph.ref_label_utf8(0xFFFFFFFF), std::nullopt);
  }
  // Cut "ü" in half: label 2 is no longer UTF-8, label 1 is untouched.
  const std::uint64_t data = image.layout.ref_pool + 8 + 3 * 4;
  // The text starts after the pool's first 8 bytes and three 4-byte offsets. "A1" fills bytes 0–1
  // and "Zürich" starts at 2, so byte 4 is the second byte of "ü"; overwriting it with 0x41 leaves
  // a lone lead byte.
  image.patch<std::uint8_t>(data + 2 + 2, 0x41);
  const MappedGraph damaged = open_or_die(image);
  EXPECT_EQ(damaged.ref_label_utf8(1), "A1");
  EXPECT_EQ(damaged.ref_label_utf8(2), std::nullopt);
}

TEST(GraphAccess, LabelOffsetsAreTakenAsStoredUnlessTheyRunBackwardsOrLeaveTheFile) {
  // Pool data "A1B22": label 1 = bytes 0 … 2, label 2 = bytes 2 … 5.
  GraphImage image =
      TestGraph::from_ascii("a-b-c").oneway("ab", {.ref = "A1"}).oneway("bc", {.ref = "B22"}).build().image;
  const std::uint64_t offsets = image.layout.ref_pool + 8;
  struct Case {
    std::uint32_t offset1;
    std::uint32_t offset2;
    std::optional<std::string_view> label1;
    std::optional<std::string_view> label2;
  };
  // Offsets 0, 4, 5 split the pool text into "A1B2" and "2". An end of 6 runs past the pool's five
  // bytes, and then label 2 would run backwards from 6 to 5. An end of 100000 leaves the file, so
  // label 1 gives none and label 2, starting there, gives none too.
  const Case cases[] = {{4, 5, "A1B2", "2"},
                        {6, 5, "A1B22T", std::nullopt},  // label 1 reaches into the next pool's magic
                        {100000, 5, std::nullopt, std::nullopt}};  // label 1 leaves the file
  for (const Case& c : cases) {
    image.patch(offsets + 4, c.offset1);
    image.patch(offsets + 8, c.offset2);
    const MappedGraph graph = open_or_die(image);
    EXPECT_EQ(graph.ref_label_utf8(1), c.label1) << c.offset1 << " " << c.offset2;
    EXPECT_EQ(graph.ref_label_utf8(2), c.label2) << c.offset1 << " " << c.offset2;
  }
}

TEST(GraphAccess, JunctionKindsAndExitLabelsOfNodes) {
  auto spec = TestGraph::from_ascii("a-b-c").road("abc");
  spec.set_node("a", {.junction_kind = 8, .exit_ref = "7"});
  spec.set_node("b", {.junction_kind = 9});
  for (const std::uint32_t version : {5u, 6u, 7u}) {
    const MappedGraph graph = open_or_die(spec.build({.version = version}).image);
    // Junction kinds read only from version 6 and exit refs only from version 7. Node b, given
    // kind 9, still reads 0 in all three versions.
    EXPECT_EQ(graph.node_junction_kind(0), version >= 6 ? 8 : 0) << version;
    EXPECT_EQ(graph.node_junction_kind(1), 0) << version;
    EXPECT_EQ(graph.node_exit_ref_label_utf8(0),
              version == 7 ? std::optional<std::string_view>("7") : std::nullopt)
        << version;
    EXPECT_EQ(graph.node_exit_ref_label_utf8(1), std::nullopt) << version;
  }
}

TEST(GraphAccess, NodesAndTheirAdjacency) {
  const auto built = TestGraph::from_ascii("a-b c").oneway("ab").oneway("ba").oneway("bc").build();
  const MappedGraph graph = open_or_die(built.image);
  // Default OSM ids count up from 1000 with the letters, so the third letter, c, is 1002.
  EXPECT_EQ(graph.node_osm_id(built.node("c")), 1002);
  const NodePosition b = graph.node_lat_lon(built.node("b"));
  EXPECT_FLOAT_EQ(b.lat, 47.0f);
  // b lies 20 m east of a at latitude 47, so its longitude exceeds 9.0 by 20 m divided by the
  // metres per degree of longitude there, 111194.93 × cos 47°.
  EXPECT_NEAR(b.lon, 9.0 + 20.0 / (111194.93 * std::cos(47.0 * 0.017453292519943295)), 1e-6);
  EXPECT_THAT(graph.out_edges(built.node("a")), ElementsAre(0u));
  // Edges are grouped by tail, and b's two edges keep the order they were added: b→a, then b→c.
  EXPECT_THAT(graph.out_edges(built.node("b")), ElementsAre(1u, 2u));
  EXPECT_TRUE(graph.out_edges(built.node("c")).empty());
  EXPECT_EQ(graph.edge_tail(0), built.node("a"));
  EXPECT_EQ(graph.edge_tail(2), built.node("b"));
  // Edge 3 is one past the last edge, so it has no tail.
  EXPECT_EQ(graph.edge_tail(3), kNoIndex);
}

TEST(GraphAccess, EdgeTailSkipsNodesWithoutEdges) {
  // b and c have no out-edges; d's run starts where theirs would.
  const auto built = TestGraph::from_ascii("abcd").oneway("ab").oneway("da").oneway("dc").build();
  const MappedGraph graph = open_or_die(built.image);
  EXPECT_EQ(graph.edge_tail(0), built.node("a"));
  EXPECT_EQ(graph.edge_tail(1), built.node("d"));
  EXPECT_EQ(graph.edge_tail(2), built.node("d"));
}

TEST(GraphAccess, IncomingEdgeFromTheTailWithAnOsmId) {
  // x and y carry the same OSM id; both lead into c (edges 0 and 1), as does b.
  auto spec = TestGraph::from_ascii("b c x y").oneway("bc").oneway("xc").oneway("yc");
  spec.set_node("x", {.osm_id = 77});
  spec.set_node("y", {.osm_id = 77});
  const auto built = spec.build();
  const MappedGraph graph = open_or_die(built.image);
  const NodeIndex c = built.node("c");
  // x and y both lead into c with id 77, and x, the smaller tail, comes first in c's reverse
  // adjacency; its edge is the one returned.
  EXPECT_EQ(graph.incoming_edge_idx_from_source_osm(c, 77), built.edge("x", "c"));
  EXPECT_EQ(graph.incoming_edge_idx_from_source_osm(c, 1000), built.edge("b", "c"));
  EXPECT_EQ(graph.incoming_edge_idx_from_source_osm(c, 78), std::nullopt);
  // b has no incoming edges, so even c's id 1001 finds none.
  EXPECT_EQ(graph.incoming_edge_idx_from_source_osm(built.node("b"), 1001), std::nullopt);
}

TEST(CountryCodes, MapTheTableToBitsAndNothingElse) {
  // A country's number is its bit plus one: AT is bit 0 and number 1, TR is bit 45 and number 46.
  EXPECT_EQ(country_code_to_bit("AT"), 0);
  EXPECT_EQ(country_code_to_bit("LI"), 39);
  EXPECT_EQ(country_code_to_bit("TR"), 45);
  EXPECT_EQ(country_number("AT"), 1);
  EXPECT_EQ(country_number("TR"), 46);
  // Lookups are case-sensitive and accept only codes from the table; other lengths and unknown
  // pairs give none.
  for (const std::string_view other : {"at", "AUT", "A", "", "ZZ", "US"}) {
    EXPECT_EQ(country_code_to_bit(other), std::nullopt) << other;
    EXPECT_EQ(country_number(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tarnvel_routing
