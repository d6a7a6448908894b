#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "spine_overlay/node_cluster_map.hpp"
#include "spine_overlay/overlay_format.hpp"

namespace tarnvel_routing {
class MappedGraph;
}  // namespace tarnvel_routing

namespace spine_overlay {

// The representative point of a cluster, degrees.
struct ClusterCoordinate {
  float latitude = 0.0F;
  float longitude = 0.0F;

  friend bool operator==(const ClusterCoordinate&, const ClusterCoordinate&) = default;
};

// Byte range [begin, end) of a cluster's member list in the overlay file.
struct MemberRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The spine overlay of one road graph: clusters of road-graph nodes with a
// representative point each, candidate records (macro edges between
// neighbouring clusters) and each cluster's adjacency list. Opened once,
// read-only afterwards, safe to share between threads.
//
// Every accessor takes any index: cluster and candidate indices beyond the
// tables answer with nothing (or an empty list), never with a read outside
// the tables or the file. An opened overlay guarantees:
//   - its node and edge counts are those of the graph it was opened for;
//   - cluster_count() >= 1;
//   - every neighbour cluster in an adjacency list is below cluster_count().
// Candidate indices in adjacency lists are not checked against
// candidate_count(): candidate() answers nothing for one that is too large.
// Member nodes and candidate entry and exit nodes are carried as written and
// are not checked against the graph's node count.
class SpineOverlay {
 public:
  // Maps the file at `path` and validates it against a road graph with the
  // given node and edge counts. A file that cannot be opened or mapped
  // fails with the system error; every other failure is one message. None
  // carries the path: the caller adds it.
  static common::Result<SpineOverlay> open(const std::filesystem::path& path, GraphCounts graph);
  // The same, for the road graph the overlay is opened against.
  static common::Result<SpineOverlay> open(const std::filesystem::path& path,
                                           const tarnvel_routing::MappedGraph& graph);

  // Validates an overlay already in memory (the bytes of a whole file).
  static common::Result<SpineOverlay> from_bytes(std::vector<std::byte> bytes, GraphCounts graph);

  std::uint32_t cluster_count() const noexcept { return cluster_count_; }
  std::optional<ClusterCoordinate> cluster_coordinate(std::uint32_t cluster) const noexcept;
  // The (neighbour cluster, candidate index) pairs of a cluster in file order.
  std::span<const AdjacencyPair> adjacency(std::uint32_t cluster) const noexcept;
  // The member nodes of a cluster in file order, read from the file.
  std::vector<std::uint32_t> cluster_members(std::uint32_t cluster) const;

  std::uint32_t candidate_count() const noexcept { return static_cast<std::uint32_t>(candidates_.size()); }
  std::optional<Candidate> candidate(std::uint32_t index) const noexcept;

  std::span<const Portal> portals() const noexcept { return portals_; }

  // The cluster a road-graph node belongs to; nothing for nodes in no cluster.
  std::optional<std::uint32_t> cluster_of_node(std::uint32_t node) const noexcept {
    return node_clusters_.find(node);
  }
  bool node_map_empty() const noexcept { return node_clusters_.empty(); }

  GraphCounts graph_counts() const noexcept { return graph_; }

 private:
  // The bytes of the file and whatever keeps them alive: a file mapping, or
  // a buffer handed to from_bytes.
  struct Storage {
    std::shared_ptr<const void> owner;
    std::span<const std::byte> bytes;
  };

  SpineOverlay() = default;
  static common::Result<SpineOverlay> decode(Storage storage, GraphCounts graph);

  std::vector<ClusterCoordinate> coordinates_;
  std::vector<MemberRange> member_ranges_;
  std::vector<Portal> portals_;
  std::vector<Candidate> candidates_;
  // Adjacency lists packed back to back: cluster c's list is
  // adjacency_pairs_[adjacency_begin_[c], adjacency_begin_[c + 1]).
  std::vector<AdjacencyPair> adjacency_pairs_;
  std::vector<std::size_t> adjacency_begin_;
  Storage storage_;
  NodeClusterMap node_clusters_;
  GraphCounts graph_;
  std::uint32_t cluster_count_ = 0;
};

}  // namespace spine_overlay
