#pragma once

// The spine overlay file, version 3: its constants, its records and their
// byte encoding. All integers are little-endian; offsets are absolute byte
// offsets from the start of the file.
//
//   header            64 bytes
//   cluster table     C records of 32 bytes at offset 64
//   members           the clusters' node lists (uint32 each), after the table;
//                     M is the largest end offset of any list
//   portal table      P records of 24 bytes at offset M
//   candidate table   K records of 48 bytes after the portals
//   macro adjacency   at the next multiple of 8: uint32 cluster count, then
//                     per cluster a uint32 pair count and that many
//                     (neighbour cluster, candidate index) uint32 pairs
//
// Anything after the adjacency is ignored by the reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace spine_overlay {

inline constexpr std::array<std::byte, 4> kMagic = {std::byte{'S'}, std::byte{'P'}, std::byte{'I'},
                                                    std::byte{'N'}};
inline constexpr std::uint32_t kFormatVersion = 3;

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kClusterRecordSize = 32;
inline constexpr std::size_t kMemberSize = 4;
inline constexpr std::size_t kPortalRecordSize = 24;
inline constexpr std::size_t kCandidateRecordSize = 48;
inline constexpr std::size_t kAdjacencyAlignment = 8;
inline constexpr std::size_t kAdjacencyCountSize = 4;
inline constexpr std::size_t kAdjacencyPairSize = 8;

// The node and edge counts of the road graph an overlay was built for.
struct GraphCounts {
  std::uint32_t node_count = 0;
  std::uint32_t edge_count = 0;

  friend bool operator==(const GraphCounts&, const GraphCounts&) = default;
};

// The header fields the reader uses.
struct Header {
  std::array<std::byte, 4> magic{};
  std::uint32_t version = 0;
  GraphCounts graph;
  std::uint32_t cluster_count = 0;
  std::uint32_t portal_count = 0;
  std::uint32_t candidate_count = 0;
};

// One cluster table record: the representative point and where the
// cluster's member node list lies in the file.
struct ClusterRecord {
  float latitude = 0.0F;
  float longitude = 0.0F;
  std::uint32_t member_count = 0;
  std::uint64_t member_offset = 0;
};

// One portal record: a road-graph edge where a cluster borders a
// neighbouring one. The server carries portals without reading them; the
// overlay builder defines and uses the fields.
struct Portal {
  std::uint32_t cluster = 0;
  std::uint32_t neighbour_cluster = 0;
  std::uint32_t edge = 0;
  std::uint32_t tail_node = 0;
  std::uint32_t head_node = 0;

  friend bool operator==(const Portal&, const Portal&) = default;
};

// One candidate record: a macro edge from a cluster to a neighbouring
// cluster. The route search uses the entry and exit nodes, the three costs
// and the toll mask; the cluster and portal fields are the builder's
// bookkeeping and are carried unread.
struct Candidate {
  std::uint32_t source_cluster = 0;
  std::uint32_t target_cluster = 0;
  // Road-graph node where the candidate leaves its source cluster.
  std::uint32_t entry_node = 0;
  // Road-graph node where it reaches the neighbouring cluster.
  std::uint32_t exit_node = 0;
  float car_distance_cost = 0.0F;  // metres
  float car_time_cost = 0.0F;      // seconds
  float ev_cost = 0.0F;            // units of the EV profile's cost
  std::uint32_t source_portal = 0;
  std::uint32_t target_portal = 0;
  // Bit i set: the candidate's road path uses toll roads in the country
  // with bit index i.
  std::uint64_t toll_country_mask = 0;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// One entry of a cluster's macro adjacency list.
struct AdjacencyPair {
  std::uint32_t neighbour_cluster = 0;
  std::uint32_t candidate = 0;

  friend bool operator==(const AdjacencyPair&, const AdjacencyPair&) = default;
};

Header decode_header(std::span<const std::byte, kHeaderSize> bytes) noexcept;
void encode_header(std::span<std::byte, kHeaderSize> bytes, const Header& header) noexcept;

ClusterRecord decode_cluster(std::span<const std::byte, kClusterRecordSize> bytes) noexcept;
void encode_cluster(std::span<std::byte, kClusterRecordSize> bytes, const ClusterRecord& cluster) noexcept;

Portal decode_portal(std::span<const std::byte, kPortalRecordSize> bytes) noexcept;
void encode_portal(std::span<std::byte, kPortalRecordSize> bytes, const Portal& portal) noexcept;

Candidate decode_candidate(std::span<const std::byte, kCandidateRecordSize> bytes) noexcept;
void encode_candidate(std::span<std::byte, kCandidateRecordSize> bytes, const Candidate& candidate) noexcept;

AdjacencyPair decode_adjacency_pair(std::span<const std::byte, kAdjacencyPairSize> bytes) noexcept;
void encode_adjacency_pair(std::span<std::byte, kAdjacencyPairSize> bytes,
                           const AdjacencyPair& pair) noexcept;

// `offset` rounded up to the next multiple of 8 (saturating).
std::uint64_t align_adjacency(std::uint64_t offset) noexcept;

}  // namespace spine_overlay
