// The optional sections after the base layout: embedded reverse adjacency,
// main-component bitset and string pools, and the fallbacks when they are
// missing or damaged.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_test_support.hpp"
#include "orvex_testing/test_graph.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
namespace format = graph_format;

// a ⇄ b ⇄ c and c → a. Edges: 0 a→b, 1 b→a, 2 b→c, 3 c→b, 4 c→a.
test_graph::BuiltTestGraph triangle(std::uint32_t version, GraphSections sections = {}) {
  // Labels are numbered from 1 per pool in the order added, so "A1" and "B2" are road references 1
  // and 2, "Main Street" is street name 1 and "12a" exit label 1; the pool test reads these
  // indices.
  return test_graph::TestGraph::from_ascii("a-b-c")
      .road("abc", {.ref = "A1", .name = "Main Street", .destination = "Vaduz", .destination_ref = "E43"})
      .oneway("ca", {.ref = "B2"})
      .set_node("b", {.exit_ref = "12a"})
      .build({.version = version, .sections = sections});
}

// Copies the range into a vector so matchers can compare the whole list.
std::vector<InEdge> in_edges_of(const MappedGraph& graph, NodeIndex v) {
  const InEdgeRange range = graph.in_edges(v);
  return {range.begin(), range.end()};
}

// Each InEdge is {tail, edge}, e.g. a is entered by edge 1 from b and edge 4 from c; ElementsAre
// also fixes the order, tails ascending, whether the entries were mapped or built.
void expect_triangle_in_edges(const MappedGraph& graph, const std::string& context) {
  EXPECT_THAT(in_edges_of(graph, 0), ElementsAre(InEdge{1, 1}, InEdge{2, 4})) << context;
  EXPECT_THAT(in_edges_of(graph, 1), ElementsAre(InEdge{0, 0}, InEdge{2, 3})) << context;
  EXPECT_THAT(in_edges_of(graph, 2), ElementsAre(InEdge{1, 2})) << context;
}

// Replaces only the first "{path}", six characters long, and returns text without one unchanged.
std::string with_path(std::string text, const std::filesystem::path& path) {
  const auto at = text.find("{path}");
  return at == std::string::npos ? text : text.replace(at, 6, path.string());
}

// Regexes for the four lines an open logs when it builds the reverse adjacency and computes the
// component; the counts fit the triangle's 5 edges and 3 nodes, and the varying timings match any
// number with one decimal.
const char* const kBuildLine = "Building reverse adjacency \\(5 edges\\)\\.\\.\\.";
const char* const kBuiltLine = "Reverse adjacency built in [0-9]+\\.[0-9]ms";
const char* const kComputeLine = "Computing main strongly connected component\\.\\.\\.";
const char* const kComputedLine =
    "Main SCC: 3 nodes \\(100\\.0%\\), fwd-reach=3, bwd-reach=3, computed in [0-9]+\\.[0-9]ms";

TEST(GraphSections, CurrentFileUsesItsEmbeddedSectionsInPlace) {
  const auto built = triangle(7);
  const auto& layout = built.image.layout;
  LogCapture log;
  const auto graph = open_image(built.image);
  ASSERT_TRUE(graph.ok()) << error_text(graph);
  EXPECT_TRUE(graph->reverse_adjacency_is_mapped());
  EXPECT_TRUE(graph->main_component_is_mapped());
  expect_triangle_in_edges(*graph, "embedded");
  // The reverse line names the section's start, the component line the start plus 12, past the
  // bitset's head of magic, node count and byte count (fields at +4 and +8 in the damage cases
  // below).
  EXPECT_THAT(log.messages("INFO"),
              ElementsAre(::testing::StartsWith("Opened graph:"),
                          fmt::format("Reverse CSR: mmap-backed at offset {} (zero-copy, 5 edges)",
                                      layout.reverse_adjacency),
                          fmt::format("Main SCC: mmap-backed bitset at offset {} — 3 nodes (100.0%)",
                                      layout.main_component + 12)));
}

// 130 nodes need 17 bitset bytes (130 / 8 rounded up), and the last byte, index 16, holds bits 128
// to 135: two nodes and six spare bits.
TEST(GraphSections, TheBitsetLineCountsMembersAmongTheNodesOnly) {
  // A ring of 100 nodes and 30 nodes without edges: 17 bitset bytes, of
  // which the last holds 6 bits beyond the nodes; set them in the file.
  GraphWriter writer;
  for (int n = 0; n < 130; ++n) {
    writer.add_node({.lat = 47.0f, .lon = 9.0f + 0.0001f * static_cast<float>(n)});
  }
  for (NodeIndex n = 0; n < 100; ++n) {
    // Edge 99 → 0 closes the ring; edges go in by tail as the writer requires.
    writer.add_edge({.from = n, .to = (n + 1) % 100, .length_m = 7.0f});
  }
  auto image = writer.build_image();
  ASSERT_TRUE(image.ok());
  // Start of the bits plus 16 is the 17th and last bitset byte.
  const std::uint64_t last_byte = image->layout.main_component + 12 + 16;
  image->patch<std::uint8_t>(
      last_byte, static_cast<std::uint8_t>(std::to_integer<unsigned>(image->bytes[last_byte]) | 0xFCu));
  LogCapture log;
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok());
  // Counted over the nodes only, the members are the 100 ring nodes, 100 / 130 = 76.9%; counting
  // the six spare bits would give 106.
  EXPECT_EQ(log.messages("INFO").back(),
            fmt::format("Main SCC: mmap-backed bitset at offset {} — 100 nodes (76.9%)",
                        image->layout.main_component + 12));
}

TEST(GraphSections, TheBitsetLineCountsLargeComponents) {
  // 4100 nodes in one ring: every bit set across several counting blocks.
  GraphWriter writer;
  constexpr NodeIndex kNodes = 4100;
  for (NodeIndex n = 0; n < kNodes; ++n) {
    // Latitude follows n % 64 and longitude n / 64, laying the nodes out in 64 rows.
    writer.add_node({.lat = 47.0f + 0.00001f * static_cast<float>(n % 64),
                     .lon = 9.0f + 0.0001f * static_cast<float>(n / 64)});
  }
  for (NodeIndex n = 0; n < kNodes; ++n) {
    // (n + 1) % kNodes closes the ring, so all 4100 nodes form one component and every node bit of
    // the 513-byte bitset (4100 / 8 rounded up) is set.
    writer.add_edge({.from = n, .to = (n + 1) % kNodes, .length_m = 7.0f});
  }
  auto image = writer.build_image();
  ASSERT_TRUE(image.ok());
  LogCapture log;
  const auto graph = open_image(*image);
  ASSERT_TRUE(graph.ok());
  EXPECT_EQ(log.messages("INFO").back(),
            fmt::format("Main SCC: mmap-backed bitset at offset {} — 4100 nodes (100.0%)",
                        image->layout.main_component + 12));
}

// Versions 1 to 3 carry neither section, so both are built at open in this order, and their
// absence gives no warning.
TEST(GraphSections, OlderVersionsBuildTheReverseAdjacencyAndComputeTheComponent) {
  for (const std::uint32_t version : {1u, 2u, 3u}) {
    LogCapture log;
    const auto graph = open_image(triangle(version).image);
    ASSERT_TRUE(graph.ok()) << error_text(graph);
    EXPECT_FALSE(graph->reverse_adjacency_is_mapped());
    EXPECT_FALSE(graph->main_component_is_mapped());
    expect_triangle_in_edges(*graph, "built");
    EXPECT_THAT(log.messages("INFO"), ElementsAre(::testing::StartsWith("Opened graph:"),
                                                  MatchesRegex(kBuildLine), MatchesRegex(kBuiltLine),
                                                  MatchesRegex(kComputeLine), MatchesRegex(kComputedLine)));
    EXPECT_THAT(log.messages("WARN"), IsEmpty());
  }
}

// triangle(5) writes both sections; relabelled as version 4 the file still maps its reverse
// adjacency but computes the component instead of reading the bitset, and ignoring the bitset logs
// no warning.
TEST(GraphSections, VersionFourComputesTheComponentEvenWithABitsetAfterItsReverseAdjacency) {
  GraphImage image = triangle(5).image;
  image.patch<std::uint32_t>(format::header::kVersion, 4);
  LogCapture log;
  const auto graph = open_image(image);
  ASSERT_TRUE(graph.ok());
  EXPECT_TRUE(graph->reverse_adjacency_is_mapped());
  EXPECT_FALSE(graph->main_component_is_mapped());
  EXPECT_THAT(log.messages("WARN"), IsEmpty());
}

// Expected outcome of opening after one damage: which sections stay mapped and the exact warnings,
// in order.
struct SectionDamage {
  std::string name;
  std::function<void(GraphImage&)> damage;
  bool reverse_mapped;
  bool component_mapped;
  std::vector<std::string> warnings;  // "{path}" stands for the file's path
};

TEST(GraphSections, DamagedOrMissingSectionsAreRebuiltWithAWarning) {
  // Version 5 has both sections but no string pools, so the bitset is last in the file and cutting
  // right after its head removes all its bits.
  const GraphImage good = triangle(5).image;
  const std::uint64_t rcsr = good.layout.reverse_adjacency;
  const std::uint64_t mccm = good.layout.main_component;
  const std::string rcsr_warning =
      fmt::format("V4+ graph: embedded reverse CSR at offset {} invalid; rebuilding from forward CSR", rcsr);
  // The doubled braces leave a literal "{path}" after formatting, filled in per case by with_path;
  // the reverse-adjacency warning names no path.
  const std::string mccm_warning =
      fmt::format("V5 graph {{path}}: embedded main SCC at offset {} invalid; computing at open", mccm);
  const std::vector<SectionDamage> cases = {
      {"no reverse adjacency",
       [](GraphImage& image) { image.patch<std::uint64_t>(format::header::kReverseAdjacencyOffset, 0); },
       false,
       false,
       {}},
      {"reverse adjacency magic",
       [&](GraphImage& image) { image.patch_text(rcsr, "RCSX"); },
       false,
       true,
       {rcsr_warning}},
      {"reverse adjacency node count",
       [&](GraphImage& image) { image.patch<std::uint32_t>(rcsr + 4, 4); },
       false,
       true,
       {rcsr_warning}},
      {"reverse adjacency edge count",
       [&](GraphImage& image) { image.patch<std::uint32_t>(rcsr + 8, 6); },
       false,
       true,
       {rcsr_warning}},
      {"offsets[N] is not E",
       [&](GraphImage& image) { image.patch<std::uint32_t>(rcsr + 12 + 3 * 4, 4); },
       false,
       true,
       {rcsr_warning}},
      {"reverse adjacency past the end",
       [&](GraphImage& image) {
         // 20 bytes before the end leaves no room for the section. The bitset is then looked for
         // where it would follow, the start plus 16 + 3 × 4 (the 12-byte head and four 4-byte
         // offsets) plus 5 × 8 for the entries, using the graph's own 3 nodes and 5 edges, and it
         // fails too.
         image.patch<std::uint64_t>(format::header::kReverseAdjacencyOffset, image.bytes.size() - 20);
       },
       false,
       false,
       {fmt::format("V4+ graph: embedded reverse CSR at offset {} invalid; rebuilding from forward CSR",
                    good.bytes.size() - 20),
        fmt::format("V5 graph {{path}}: embedded main SCC at offset {} invalid; computing at open",
                    good.bytes.size() - 20 + 16 + 3 * 4 + 5 * 8)}},
      {"bitset magic",
       [&](GraphImage& image) { image.patch_text(mccm, "MCCX"); },
       true,
       false,
       {mccm_warning}},
      {"bitset node count",
       [&](GraphImage& image) { image.patch<std::uint32_t>(mccm + 4, 2); },
       true,
       false,
       {mccm_warning}},
      {"bitset byte count",
       [&](GraphImage& image) { image.patch<std::uint32_t>(mccm + 8, 2); },
       true,
       false,
       {mccm_warning}},
      {"bitset cut off",
       [&](GraphImage& image) { image.bytes.resize(mccm + 12); },
       true,
       false,
       {mccm_warning}},
  };
  // Each case gets its own copy of the good image and its own log capture, so only this open's
  // lines are checked; open_image reports the file it wrote so the warnings can name it.
  for (const SectionDamage& c : cases) {
    GraphImage image = good;
    c.damage(image);
    LogCapture log;
    std::filesystem::path path;
    const auto graph = open_image(image, &path);
    ASSERT_TRUE(graph.ok()) << c.name << ": " << error_text(graph);
    EXPECT_EQ(graph->reverse_adjacency_is_mapped(), c.reverse_mapped) << c.name;
    EXPECT_EQ(graph->main_component_is_mapped(), c.component_mapped) << c.name;
    expect_triangle_in_edges(*graph, c.name);
    // a → b → c → a closes a cycle, so every fallback must still place all three nodes in the
    // component.
    for (NodeIndex v = 0; v < 3; ++v) {
      EXPECT_TRUE(graph->in_main_component(v)) << c.name;
    }
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) {
      expected.push_back(with_path(warning, path));
    }
    EXPECT_EQ(log.messages("WARN"), expected) << c.name;
    const auto info = log.messages("INFO");
    // The component is computed exactly once whenever the bitset is not mapped, even where no
    // warning is logged, as with no reverse adjacency.
    const auto computing = std::count_if(info.begin(), info.end(), [](const std::string& line) {
      return line == "Computing main strongly connected component...";
    });
    EXPECT_EQ(computing, c.component_mapped ? 0 : 1) << c.name;
  }
}

// --- string pools -------------------------------------------------------------

struct PoolCase {
  std::string name;
  std::uint32_t version;
  GraphSections sections;
  std::function<void(GraphImage&)> damage;
  // Whether each of the four pools should be found.
  bool ref;
  bool street_name;
  bool destination;
  bool exit;
};

// The pools are looked for only after a valid reverse adjacency and bitset, following a chain:
// road references, then street names, destinations and exits.
TEST(GraphSections, StringPoolsAreFoundInTheirChainOrLeftOut) {
  const auto no_damage = [](GraphImage&) {};
  // A street-name or destination pool left out at write time is skipped and the next is still
  // found, but no road-reference pool, a damaged magic, data whose offsets[C] of 100000 runs past
  // the end, or a cut file stops the chain there, so every later pool reads as absent.
  const std::vector<PoolCase> cases = {
      {"version 7", 7, {}, no_damage, true, true, true, true},
      {"version 6 has only road references", 6, {}, no_damage, true, false, false, false},
      {"version 5 has none", 5, {}, no_damage, false, false, false, false},
      {"street names left out", 7, {.name_pool = false}, no_damage, true, false, true, true},
      {"destinations left out", 7, {.destination_pool = false}, no_damage, true, true, false, true},
      {"no road references hides the rest", 7, {.ref_pool = false}, no_damage, false, false, false, false},
      {"no reverse adjacency offset",
       7,
       {},
       [](GraphImage& image) { image.patch<std::uint64_t>(format::header::kReverseAdjacencyOffset, 0); },
       false,
       false,
       false,
       false},
      {"bitset head damaged",
       7,
       {},
       [](GraphImage& image) { image.patch_text(image.layout.main_component, "XCCM"); },
       false,
       false,
       false,
       false},
      {"street-name magic damaged",
       7,
       {},
       [](GraphImage& image) { image.patch_text(image.layout.name_pool, "TNAX"); },
       true,
       false,
       false,
       false},
      {"road-reference data past the end",
       7,
       {},
       [](GraphImage& image) {
         // offsets[C] of the two-label pool
         image.patch<std::uint32_t>(image.layout.ref_pool + 8 + 2 * 4, 100000);
       },
       false,
       false,
       false,
       false},
      {"exit pool cut off",
       7,
       {},
       [](GraphImage& image) { image.bytes.resize(image.bytes.size() - 1); },
       true,
       true,
       true,
       false},
  };
  // Each case builds its own triangle with the case's version and sections before damaging it.
  for (const PoolCase& c : cases) {
    GraphImage image = triangle(c.version, c.sections).image;
    c.damage(image);
    const auto graph = open_image(image);
    ASSERT_TRUE(graph.ok()) << c.name << ": " << error_text(graph);
    EXPECT_EQ(graph->has_ref_pool(), c.ref) << c.name;
    EXPECT_EQ(graph->has_name_pool(), c.street_name) << c.name;
    EXPECT_EQ(graph->has_destination_pool(), c.destination) << c.name;
    EXPECT_EQ(graph->has_exit_pool(), c.exit) << c.name;
    // Labels resolve exactly when their pool was found.
    EXPECT_EQ(graph->ref_label_utf8(2), c.ref ? std::optional<std::string_view>("B2") : std::nullopt)
        << c.name;
    // These are label indices, not edges: street name 1 is "Main Street", the only name added.
    EXPECT_EQ(graph->name_label_utf8(1),
              c.street_name ? std::optional<std::string_view>("Main Street") : std::nullopt)
        << c.name;
    // Destination label 2 is "E43".
    EXPECT_EQ(graph->dest_ref_label_utf8(2),
              c.destination ? std::optional<std::string_view>("E43") : std::nullopt)
        << c.name;
    // Exit label 1 is "12a", set on b.
    EXPECT_EQ(graph->node_exit_ref_label_utf8(1),
              c.exit ? std::optional<std::string_view>("12a") : std::nullopt)
        << c.name;
  }
}

}  // namespace
}  // namespace tarnvel_routing
