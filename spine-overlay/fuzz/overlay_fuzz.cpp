// Opens arbitrary bytes as a spine overlay for a small fixed graph and, when
// they open, walks every accessor over every index the overlay mentions and
// a few beyond. The sanitizers report any read outside the file or tables;
// the checks below report a broken guarantee of an opened overlay (costs
// that are numbers of 0 or more, member lists within the file's size).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "spine_overlay/overlay.hpp"

namespace {

// The graph the fuzzer's inputs are opened against; the seeds are written
// for the same counts.
constexpr spine_overlay::GraphCounts kGraph{.node_count = 64, .edge_count = 160};

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void walk_cluster(const spine_overlay::SpineOverlay& overlay, std::uint32_t cluster) {
  const bool exists = cluster < overlay.cluster_count();
  require(overlay.cluster_coordinate(cluster).has_value() == exists);
  for (const spine_overlay::AdjacencyPair& pair : overlay.adjacency(cluster)) {
    require(pair.neighbour_cluster < overlay.cluster_count());
    require(overlay.cluster_coordinate(pair.neighbour_cluster).has_value());
    require(overlay.candidate(pair.candidate).has_value() == (pair.candidate < overlay.candidate_count()));
  }
}

void walk(const spine_overlay::SpineOverlay& overlay, std::size_t file_size) {
  require(overlay.cluster_count() >= 1);
  require(overlay.graph_counts() == kGraph);
  constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
  for (std::uint32_t cluster = 0; cluster < overlay.cluster_count(); ++cluster) {
    walk_cluster(overlay, cluster);
  }
  walk_cluster(overlay, overlay.cluster_count());
  walk_cluster(overlay, kLast);
  for (std::uint32_t index = 0; index < overlay.candidate_count(); ++index) {
    const auto candidate = overlay.candidate(index);
    require(candidate.has_value());
    // The macro search relies on costs that never lower a sum.
    require(candidate->car_distance_cost >= 0.0F && candidate->car_time_cost >= 0.0F &&
            candidate->ev_cost >= 0.0F);
  }
  require(!overlay.candidate(overlay.candidate_count()).has_value());
  require(!overlay.candidate(kLast).has_value());
  const std::vector<spine_overlay::Portal> portals(overlay.portals().begin(), overlay.portals().end());
  require(portals.size() == overlay.portals().size());
  // The node map against a plain replay of the member lists: the last
  // cluster that lists a node is the one it belongs to.
  // The member lists together list no more bytes than the file holds.
  std::map<std::uint32_t, std::uint32_t> expected;
  std::size_t listed = 0;
  for (std::uint32_t cluster = 0; cluster < overlay.cluster_count(); ++cluster) {
    const std::vector<std::uint32_t> members = overlay.cluster_members(cluster);
    listed += members.size();
    for (const std::uint32_t node : members) {
      expected[node] = cluster;
    }
  }
  require(listed * sizeof(std::uint32_t) <= file_size);
  require(overlay.node_map_empty() == expected.empty());
  for (const auto& [node, cluster] : expected) {
    require(overlay.cluster_of_node(node) == cluster);
  }
  static_cast<void>(overlay.cluster_of_node(kLast));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* begin = reinterpret_cast<const std::byte*>(data);
  auto overlay = spine_overlay::SpineOverlay::from_bytes(std::vector<std::byte>(begin, begin + size), kGraph);
  if (overlay.ok()) {
    walk(*overlay, size);
  }
  return 0;
}
