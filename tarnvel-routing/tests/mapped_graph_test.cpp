/*
 * Checks how MappedGraph::open and the helper open_image accept or reject graph files, what the
 * loader logs, and how it reads the turn-restriction payload. Images come from builders: triangle
 * and restricted_triangle encode a small test graph at a chosen format version, while header_only
 * encodes only a header and cuts it short or zero-pads it to a given size. Each test opens an
 * image and compares exact error texts, or the INFO and WARN lines that a LogCapture created
 * before the open collects.
 */
#include "tarnvel_routing/mapped_graph.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "orvex_testing/test_graph.hpp"

namespace tarnvel_routing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
namespace format = graph_format;

// a ⇄ b ⇄ c and c → a: every node in the main component.
test_graph::BuiltTestGraph triangle(std::uint32_t version, GraphSections sections = {}) {
  // The two-way road gives a→b, b→a, b→c and c→b, and the one-way adds c→a, so the graph has 3
  // nodes and 5 edges; later tests expect both counts.
  return test_graph::TestGraph::from_ascii("a-b-c").road("abc").oneway("ca").build(
      {.version = version, .sections = sections});
}

// A file holding only a header.
GraphImage header_only(const format::GraphHeader& header, std::size_t size = format::kHeaderSize) {
  GraphImage image;
  const auto bytes = format::encode_header(header);
  image.bytes.assign(bytes.begin(), bytes.end());
  // Sizes below the encoded header give the too-small cases (0 and 63 bytes); larger sizes append
  // zero bytes, which the 72-byte cases supply as the data the header requires after it.
  image.bytes.resize(size);
  return image;
}

// Padded to 72 bytes, this header opens as a graph with no nodes (see
// GraphWithoutNodesOpensWithAnEmptyMainComponent), so each case below changes one field of an
// otherwise acceptable file.
format::GraphHeader empty_header(std::uint32_t version) {
  format::GraphHeader header;
  header.magic = {'T', 'R', 'N', 'V'};
  header.version = version;
  header.cell_size_deg = 0.1f;
  header.grid_rows = 1;
  header.grid_cols = 1;
  return header;
}

// A missing path fails at the open step with ENOENT and names the path; a directory gets past the
// open but fails at mapping with EISDIR.
TEST(MappedGraphOpen, ReportsUnreadableFilesWithTheirCause) {
  const auto directory = test_directory();
  const auto missing = MappedGraph::open(directory / "missing.graph");
  EXPECT_EQ(error_text(missing), "Failed to open graph file: " + (directory / "missing.graph").string() +
                                     ": No such file or directory (errno 2)");
  const auto not_a_file = MappedGraph::open(directory);
  EXPECT_EQ(error_text(not_a_file), "Failed to memory-map graph file: Is a directory (errno 21)");
}

TEST(MappedGraphOpen, RejectsFilesWhoseHeaderOrBaseLayoutIsWrong) {
  struct Case {
    std::string name;
    GraphImage image;
    std::string message;
  };
  auto wrong_magic = empty_header(7);
  // Only the last byte differs; the message lists all four as decimals, so 'T', 'R', 'N' print as
  // 84, 82, 78.
  wrong_magic.magic = {'T', 'R', 'N', 0xFF};
  // The byte size this grid implies exceeds 64 bits; the expected text shows the required size
  // saturating at the largest uint64 value instead of wrapping to one that a 100-byte file would
  // satisfy.
  auto huge_grid = empty_header(7);
  huge_grid.grid_rows = std::numeric_limits<std::uint32_t>::max();
  huge_grid.grid_cols = std::numeric_limits<std::uint32_t>::max();
  GraphImage cut_short = triangle(7).image;
  // One byte short of a complete image shows the size check covers the whole base layout, not just
  // the header and grid offsets.
  const auto complete_size = cut_short.layout.base.end;
  cut_short.bytes.resize(complete_size - 1);
  // 72 is the 64-byte header plus the eight bytes that the "two cell offsets missing" case reports
  // absent for a 1x1 grid.
  const std::vector<Case> cases = {
      {"empty file", header_only(empty_header(7), 0), "Graph file too small for header (0 bytes)"},
      {"63 bytes", header_only(empty_header(7), 63), "Graph file too small for header (63 bytes)"},
      {"magic", header_only(wrong_magic, 72), "Invalid magic bytes: [84, 82, 78, 255]"},
      {"version 0", header_only(empty_header(0), 72), "Unsupported graph format version: 0 (expected 1–7)"},
      {"version 8", header_only(empty_header(8), 72), "Unsupported graph format version: 8 (expected 1–7)"},
      {"two cell offsets missing", header_only(empty_header(7)),
       "Graph file truncated: 64 bytes, expected at least 72"},
      {"grid beyond 64 bits", header_only(huge_grid, 100),
       "Graph file truncated: 100 bytes, expected at least 18446744073709551615"},
      {"last byte of the base layout", cut_short,
       fmt::format("Graph file truncated: {} bytes, expected at least {}", complete_size - 1, complete_size)},
  };
  // EXPECT instead of ASSERT, so every case runs and a failure carries its case name.
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(open_image(c.image)), c.message) << c.name;
  }
}

TEST(MappedGraphOpen, OpensEveryVersionWithItsSummaryLine) {
  // 1 to 7 is the whole accepted range; the summary line is identical for each because the
  // triangle carries no restrictions.
  for (std::uint32_t version = 1; version <= 7; ++version) {
    LogCapture log;
    const auto built = triangle(version);
    const auto graph = open_image(built.image);
    ASSERT_TRUE(graph.ok()) << error_text(graph);
    EXPECT_EQ(graph->version(), version);
    EXPECT_EQ(graph->node_count(), 3u);
    EXPECT_EQ(graph->edge_count(), 5u);
    const auto info = log.messages("INFO");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.front(),
              "Opened graph: 3 nodes, 5 edges, 1x1 grid, 0 restriction pairs, 0 OSM triples, 0.0 MB")
        << version;
    EXPECT_THAT(log.messages("WARN"), IsEmpty()) << version;
  }
}

TEST(MappedGraphOpen, SummarySizeIsInMegabytesWithOneDecimal) {
  // 1.25 MiB of padding after the sections: 1.3 MB with the sections.
  GraphImage image = triangle(7).image;
  image.bytes.resize(image.bytes.size() + 1310720);
  LogCapture log;
  ASSERT_TRUE(open_image(image).ok());
  EXPECT_EQ(log.messages("INFO").front(),
            "Opened graph: 3 nodes, 5 edges, 1x1 grid, 0 restriction pairs, 0 OSM triples, 1.3 MB");
}

// A 72-byte version-2 header gives zero nodes; asking about node 0 answers false, and the fifth
// INFO line reports the empty component, matched by pattern because its timing varies.
TEST(MappedGraphOpen, GraphWithoutNodesOpensWithAnEmptyMainComponent) {
  LogCapture log;
  const auto graph = open_image(header_only(empty_header(2), 72));
  ASSERT_TRUE(graph.ok()) << error_text(graph);
  EXPECT_EQ(graph->node_count(), 0u);
  EXPECT_FALSE(graph->in_main_component(0));
  const auto info = log.messages("INFO");
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], "Opened graph: 0 nodes, 0 edges, 1x1 grid, 0 restriction pairs, 0 OSM triples, 0.0 MB");
  EXPECT_THAT(info[4], MatchesRegex("Main SCC: 0 nodes \\(0\\.0%\\), fwd-reach=0, bwd-reach=0, computed in "
                                    "[0-9]+\\.[0-9]ms"));
}

// --- turn restrictions ------------------------------------------------------

// Edges 0 … 4 of the triangle, with two pairs (out of order) and a triple.
test_graph::BuiltTestGraph restricted_triangle(std::uint32_t version = 3) {
  // The pair (c→b, b→a) is listed before (a→b, b→c), so the expected order only appears if the
  // loader sorts; version 3 is the first that reads the payload.
  return test_graph::TestGraph::from_ascii("a-b-c")
      .road("abc")
      .oneway("ca")
      .forbid_pair("c", "b", "a")
      .forbid_pair("a", "b", "c")
      .forbid_triple("b", "c", "a")
      .build({.version = version});
}

// Pairs come back sorted by edge index and triples as OSM node ids, with b, c, a appearing as
// 1001, 1002, 1000. Both lookups are order-sensitive: the reversed pair and reversed triple are
// absent.
TEST(MappedGraphRestrictions, LoadsAndSortsPairsAndTriples) {
  const auto built = restricted_triangle();
  LogCapture log;
  const auto graph = open_image(built.image);
  ASSERT_TRUE(graph.ok()) << error_text(graph);
  const EdgeIndex ab = built.edge("a", "b");
  const EdgeIndex bc = built.edge("b", "c");
  const EdgeIndex cb = built.edge("c", "b");
  const EdgeIndex ba = built.edge("b", "a");
  ASSERT_GT(cb, ab);  // the pair (c→b, b→a) was stored first
  EXPECT_THAT(graph->restriction_pairs(), ElementsAre(RestrictionPair{ab, bc}, RestrictionPair{cb, ba}));
  EXPECT_THAT(graph->restriction_triples(), ElementsAre(RestrictionTriple{1001, 1002, 1000}));
  EXPECT_TRUE(graph->has_restriction_pair(cb, ba));
  EXPECT_FALSE(graph->has_restriction_pair(ba, cb));
  EXPECT_TRUE(graph->has_restriction_triple(1001, 1002, 1000));
  EXPECT_FALSE(graph->has_restriction_triple(1000, 1002, 1001));
  EXPECT_EQ(log.messages("INFO").front(),
            "Opened graph: 3 nodes, 5 edges, 1x1 grid, 2 restriction pairs, 1 OSM triples, 0.0 MB");
  EXPECT_THAT(log.messages("WARN"), IsEmpty());
}

// The payload offset and pair count fields hold nonsense here, yet the file opens with no pairs
// and no warnings, because these fields are not read before version 3.
TEST(MappedGraphRestrictions, VersionsBeforeThreeIgnoreThePayloadFields) {
  GraphImage image = triangle(2).image;
  image.patch<std::uint64_t>(format::header::kRestrictionPayloadOffset, 12345);
  image.patch<std::uint32_t>(format::header::kRestrictionPairCount, 9);
  LogCapture log;
  const auto graph = open_image(image);
  ASSERT_TRUE(graph.ok());
  EXPECT_THAT(graph->restriction_pairs(), IsEmpty());
  EXPECT_THAT(log.messages("WARN"), IsEmpty());
}

// How a damaged payload loads: the lists, and the warnings after the path.
struct PayloadCase {
  std::string name;
  std::function<void(GraphImage&)> damage;
  std::size_t pairs;
  std::size_t triples;
  std::vector<std::string> warnings;  // "{path}" stands for the file's path
};

// Record sizes follow from the expected texts: the pair count takes 4 bytes, each pair 8 (1000
// pairs expect 8000), each triple 24 (2 triples expect 48). triple_count therefore sits at payload
// + 4 + 16.
TEST(MappedGraphRestrictions, DamagedPayloadsLoadWhatFitsAndWarn) {
  const GraphImage good = restricted_triangle().image;
  const std::uint64_t payload = good.layout.restriction_payload;
  const std::uint64_t base_end = good.layout.base.end;
  const std::uint64_t size = good.bytes.size();
  const std::uint64_t after_pair_count = payload + 4;
  const std::uint64_t triple_count = after_pair_count + 16;
  const std::vector<PayloadCase> cases = {
      {"offset at the file end",
       [&](GraphImage& image) {
         // An offset equal to the file length leaves no room even for the pair count, so nothing
         // loads.
         image.patch<std::uint64_t>(format::header::kRestrictionPayloadOffset, size);
       },
       0,
       0,
       {fmt::format(
           "V3 graph {{path}}: restriction_payload_offset {} invalid (base_file_end={}, len={}); header "
           "lists 2 pairs + 1 triples — turn restrictions were NOT loaded (routing behaves like "
           "unrestricted)",
           size, base_end, size)}},
      {"offset inside the base sections",
       [&](GraphImage& image) {
         // One byte inside the base sections is rejected in the same way; the warning carries
         // base_file_end and the file length.
         image.patch<std::uint64_t>(format::header::kRestrictionPayloadOffset, base_end - 1);
       },
       0,
       0,
       {fmt::format(
           "V3 graph {{path}}: restriction_payload_offset {} invalid (base_file_end={}, len={}); header "
           "lists 2 pairs + 1 triples — turn restrictions were NOT loaded (routing behaves like "
           "unrestricted)",
           base_end - 1, base_end, size)}},
      {"header lists one pair more",
       [&](GraphImage& image) { image.patch<std::uint32_t>(format::header::kRestrictionPairCount, 3); },
       2,
       1,
       {"V3 graph {path}: restriction payload/header mismatch — loaded 2 pairs + 1 triples vs header 3 + 1 "
        "(file "
        "may be corrupt or from an incompatible writer)"}},
      {"pairs run past the end",
       [&](GraphImage& image) { image.patch<std::uint32_t>(payload, 1000); },
       0,
       0,
       {fmt::format(
            "V3 graph {{path}}: restriction pairs truncated at offset {} (expected 8000 bytes past count)",
            after_pair_count),
        "V3 graph {path}: restriction payload/header mismatch — loaded 0 pairs + 0 triples vs header 2 + 1 "
        "(file "
        "may be corrupt or from an incompatible writer)"}},
      {"triples run past the end",
       [&](GraphImage& image) { image.patch<std::uint32_t>(triple_count, 2); },
       2,
       0,
       {fmt::format(
            "V3 graph {{path}}: restriction triples truncated at offset {} (expected 48 bytes past count)",
            triple_count + 4),
        "V3 graph {path}: restriction payload/header mismatch — loaded 2 pairs + 0 triples vs header 2 + 1 "
        "(file "
        "may be corrupt or from an incompatible writer)"}},
      {"triple count cut off",
       [&](GraphImage& image) { image.bytes.resize(triple_count + 3); },
       2,
       0,
       {"V3 graph {path}: restriction payload/header mismatch — loaded 2 pairs + 0 triples vs header 2 + 1 "
        "(file "
        "may be corrupt or from an incompatible writer)"}},
      {"pair count cut off",
       [&](GraphImage& image) { image.bytes.resize(payload + 2); },
       0,
       0,
       {"V3 graph {path}: restriction payload/header mismatch — loaded 0 pairs + 0 triples vs header 2 + 1 "
        "(file "
        "may be corrupt or from an incompatible writer)"}},
  };
  // Each case damages its own copy and uses its own LogCapture, so warnings from one case never
  // reach another.
  for (const PayloadCase& c : cases) {
    GraphImage image = good;
    c.damage(image);
    LogCapture log;
    std::filesystem::path path;
    // path receives the opened file's path, which every warning names.
    const auto graph = open_image(image, &path);
    ASSERT_TRUE(graph.ok()) << c.name << ": " << error_text(graph);
    EXPECT_EQ(graph->restriction_pairs().size(), c.pairs) << c.name;
    EXPECT_EQ(graph->restriction_triples().size(), c.triples) << c.name;
    std::vector<std::string> expected;
    for (std::string warning : c.warnings) {
      // fmt::format already turned {{path}} into a literal {path}, so every expected string holds
      // one placeholder of 6 characters to swap for the real path.
      expected.push_back(warning.replace(warning.find("{path}"), 6, path.string()));
    }
    EXPECT_EQ(log.messages("WARN"), expected) << c.name;
  }
}

// Zeroed header counts do not limit reading: the payload's own counts decide, all records load,
// and the disagreement produces a single warning.
TEST(MappedGraphRestrictions, PayloadWithMoreRecordsThanTheHeaderListsStillLoads) {
  GraphImage image = restricted_triangle().image;
  image.patch<std::uint32_t>(format::header::kRestrictionPairCount, 0);
  image.patch<std::uint32_t>(format::header::kRestrictionTripleCount, 0);
  LogCapture log;
  const auto graph = open_image(image);
  ASSERT_TRUE(graph.ok());
  EXPECT_EQ(graph->restriction_pairs().size(), 2u);
  EXPECT_EQ(graph->restriction_triples().size(), 1u);
  ASSERT_EQ(log.messages("WARN").size(), 1u);
  EXPECT_THAT(log.messages("WARN")[0], ::testing::HasSubstr("loaded 2 pairs + 1 triples vs header 0 + 0"));
}

}  // namespace
}  // namespace tarnvel_routing
