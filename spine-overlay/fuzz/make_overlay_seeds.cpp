// Writes a handful of valid spine overlays for the fuzzer's graph into the
// directory given as the only argument: one seed per shape the reader
// distinguishes (empty tables, padding, shared members, trailing bytes).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "spine_overlay/overlay_writer.hpp"

namespace {

using spine_overlay::OverlayCluster;
using spine_overlay::OverlayContents;
using spine_overlay::OverlayDamage;

// One output file: `name` becomes "<name>.spin" in the seed directory, and `damage` is handed to
// the writer as is, so an empty list writes the intact overlay.
struct Seed {
  std::string name;
  OverlayContents contents;
  OverlayDamage damage;
};

// These counts must equal the fuzzer's graph, because an overlay only opens against the node and
// edge counts it was written for.
constexpr spine_overlay::GraphCounts kGraph{.node_count = 64, .edge_count = 160};

// Links clusters into a cycle: cluster c lists nodes c*m through c*m+m-1, wrapped modulo
// node_count, and gets one candidate, one portal and one adjacency pair towards cluster c+1. For
// example, ring(4, 3) gives cluster 1 the nodes 3, 4 and 5 and points it to cluster 2 through
// candidate 1.
OverlayContents ring(std::uint32_t cluster_count, std::uint32_t members_per_cluster) {
  OverlayContents contents{.graph = kGraph, .clusters = {}, .portals = {}, .candidates = {}};
  for (std::uint32_t c = 0; c < cluster_count; ++c) {
    OverlayCluster cluster{
        .latitude = 47.0F + static_cast<float>(c), .longitude = 9.0F, .members = {}, .adjacency = {}};
    for (std::uint32_t m = 0; m < members_per_cluster; ++m) {
      cluster.members.push_back((c * members_per_cluster + m) % kGraph.node_count);
    }
    // The last cluster points back to 0; with a single cluster it points to itself.
    const std::uint32_t next = (c + 1) % cluster_count;
    cluster.adjacency.push_back({.neighbour_cluster = next, .candidate = c});
    contents.clusters.push_back(std::move(cluster));
    contents.candidates.push_back({.source_cluster = c,
                                   .target_cluster = next,
                                   .entry_node = c,
                                   .exit_node = next,
                                   .car_distance_cost = 1000.0F,
                                   .car_time_cost = 60.0F,
                                   .ev_cost = 150.0F,
                                   .source_portal = c,
                                   .target_portal = next,
                                   .toll_country_mask = std::uint64_t{1} << c});
    contents.portals.push_back(
        {.cluster = c, .neighbour_cluster = next, .edge = c, .tail_node = c, .head_node = next});
  }
  return contents;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];

  OverlayContents single = ring(1, 1);
  single.portals.clear();
  single.candidates.clear();
  single.clusters[0].adjacency.clear();

  OverlayContents shared = ring(4, 3);
  shared.clusters[3].members.push_back(0);  // node 0 in clusters 0 and 3
  // Candidate 99 lies beyond the four candidates, which the reader accepts; candidate() then
  // answers nothing for it.
  shared.clusters[1].adjacency.push_back({.neighbour_cluster = 0, .candidate = 99});

  OverlayContents memberless = ring(3, 0);

  // With ring(3, 3), 64 + 96 + 36 + 72 + 144 = 412 bytes come before the adjacency, which
  // therefore starts at 416 after 4 padding bytes. With ring(5, 2) the total is 624, already a
  // multiple of 8, so no padding is needed.
  const std::vector<Seed> seeds = {
      {"single", single, {}},         {"ring", ring(5, 2), {}},
      {"padded", ring(3, 3), {}},     {"shared", shared, {}},
      {"memberless", memberless, {}}, {"trailing", ring(2, 4), {spine_overlay::damage::TrailingBytes{9}}},
  };
  for (const Seed& seed : seeds) {
    const auto written =
        spine_overlay::OverlayWriter(seed.contents).write(directory / (seed.name + ".spin"), seed.damage);
    // The first failure ends the run with status 1, and seeds written before it stay on disk.
    if (!written.ok()) {
      std::fprintf(stderr, "%s\n", common::to_string(written.error()).c_str());
      return 1;
    }
  }
  return 0;
}
