// Writes a few small graph files of every version as a seed corpus for the
// graph fuzz target: graph_fuzz_seeds <directory>.

#include <cstdio>
#include <filesystem>
#include <string>

#include "orvex_testing/test_graph.hpp"

int main(int argc, char** argv) {
  // Any argument count other than one prints the usage and exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  using tarnvel_routing::test_graph::TestGraph;
  const std::filesystem::path directory = argv[1];
  // Missing parent directories are created too, and an existing directory is accepted.
  std::filesystem::create_directories(directory);
  auto spec = TestGraph::from_ascii(R"(
      a---b---c
      |   |
      d---e   f
  )");
  // The roads mix classes, labels, elevations, a toll, a one-way, both restriction kinds and a
  // junction node. The 12000 m length does not fit the edge record's decimetre field, which holds
  // at most 6553.5 m.
  spec.road("abc", {.highway = "primary", .ref = "A1", .name = "Main", .destination = "Vaduz"})
      .road("ad", {.highway = "residential", .country = "LI", .elevations_m = std::pair{450.0f, 455.5f}})
      .road("de")
      .road("be", {.access = 3, .toll = true, .destination_ref = "E43", .lanes = 2})
      .oneway("cf", {.highway = "motorway", .length_m = 12000.0f})
      .forbid_pair("a", "b", "c")
      .forbid_triple("d", "e", "b")
      .set_node("b", {.junction_kind = 3, .exit_ref = "12"});
  // Versions 1 through 7 span kOldestVersion to kCurrentVersion, giving one seed per version,
  // named v1.graph to v7.graph.
  for (std::uint32_t version = 1; version <= 7; ++version) {
    const auto built = spec.build({.version = version, .cell_size_deg = 0.0002f});
    built.write_to(directory, "v" + std::to_string(version) + ".graph");
  }
  return 0;
}
