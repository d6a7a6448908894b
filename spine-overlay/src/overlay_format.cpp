/*
 * Encodes and decodes the fixed-size little-endian records of the spine overlay file: the header,
 * cluster records, portal records, candidate records and adjacency pairs. Each encode and decode
 * pair takes a span whose extent is fixed at compile time, and moves each field at a named byte
 * offset through the load and store helpers, which wrap common::load_le and common::store_le.
 * Because both the offset and the span extent are template arguments, a field that overruns its
 * record is a build error rather than a run-time check. align_adjacency rounds an offset up to the
 * boundary the adjacency section starts on.
 */
#include "spine_overlay/overlay_format.hpp"

#include <algorithm>
#include <limits>

#include "common/little_endian.hpp"

namespace spine_overlay {
namespace {

// Header.
constexpr std::size_t kMagicOffset = 0;
// The magic fills bytes 0 to 3 and is copied as raw bytes, so the version starts right after it.
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kNodeCountOffset = 8;
constexpr std::size_t kEdgeCountOffset = 12;
// The edge count ends at byte 15, and bytes 16 to 19 are neither read nor written by these
// functions, so the remaining counts follow from 20.
constexpr std::size_t kClusterCountOffset = 20;
constexpr std::size_t kPortalCountOffset = 24;
constexpr std::size_t kCandidateCountOffset = 28;

// Cluster record.
constexpr std::size_t kLatitudeOffset = 0;
constexpr std::size_t kLongitudeOffset = 4;
constexpr std::size_t kMemberCountOffset = 8;
// Bytes 12 to 15 of a cluster record are left untouched, which puts the 64-bit member-list offset
// at 16, a multiple of eight.
constexpr std::size_t kMemberListOffset = 16;

// Portal record: five uint32 fields in a row.
constexpr std::size_t kPortalFieldSize = 4;

// Candidate record.
constexpr std::size_t kSourceClusterOffset = 0;
constexpr std::size_t kTargetClusterOffset = 4;
constexpr std::size_t kEntryNodeOffset = 8;
constexpr std::size_t kExitNodeOffset = 12;
constexpr std::size_t kCarDistanceCostOffset = 16;
constexpr std::size_t kCarTimeCostOffset = 20;
constexpr std::size_t kEvCostOffset = 24;
constexpr std::size_t kSourcePortalOffset = 28;
constexpr std::size_t kTargetPortalOffset = 32;
// Bytes 36 to 39 are left untouched, so the 64-bit toll mask starts at 40, a multiple of eight.
constexpr std::size_t kTollCountryMaskOffset = 40;

// Adjacency pair.
constexpr std::size_t kNeighbourOffset = 0;
constexpr std::size_t kCandidateIndexOffset = 4;

// Field access at an offset fixed at compile time, so a field that does not
// fit its record fails to build.
template <typename T, std::size_t Offset, std::size_t Extent>
T load(std::span<const std::byte, Extent> bytes) noexcept {
  // Both checks run at compile time. A span of dynamic extent is rejected, and so is a field that
  // runs past its record: the 8-byte toll mask at offset 40 needs a candidate record of at least
  // 48 bytes.
  static_assert(Extent != std::dynamic_extent && Offset + sizeof(T) <= Extent);
  return common::load_le<T>(bytes.template subspan<Offset, sizeof(T)>().data());
}

// Offset comes first so that T is deduced from the value argument. The declared type of the stored
// field therefore sets how many bytes are written, for example eight for the uint64_t member
// offset.
template <std::size_t Offset, typename T, std::size_t Extent>
void store(std::span<std::byte, Extent> bytes, T value) noexcept {
  static_assert(Extent != std::dynamic_extent && Offset + sizeof(T) <= Extent);
  common::store_le<T>(bytes.template subspan<Offset, sizeof(T)>().data(), value);
}

}  // namespace

Header decode_header(std::span<const std::byte, kHeaderSize> bytes) noexcept {
  Header header;
  // The magic is copied byte for byte with no byte-order conversion, unlike the numeric fields.
  std::copy_n(bytes.begin() + kMagicOffset, header.magic.size(), header.magic.begin());
  header.version = load<std::uint32_t, kVersionOffset>(bytes);
  header.graph.node_count = load<std::uint32_t, kNodeCountOffset>(bytes);
  header.graph.edge_count = load<std::uint32_t, kEdgeCountOffset>(bytes);
  header.cluster_count = load<std::uint32_t, kClusterCountOffset>(bytes);
  header.portal_count = load<std::uint32_t, kPortalCountOffset>(bytes);
  header.candidate_count = load<std::uint32_t, kCandidateCountOffset>(bytes);
  return header;
}

void encode_header(std::span<std::byte, kHeaderSize> bytes, const Header& header) noexcept {
  std::copy(header.magic.begin(), header.magic.end(), bytes.begin() + kMagicOffset);
  store<kVersionOffset>(bytes, header.version);
  store<kNodeCountOffset>(bytes, header.graph.node_count);
  store<kEdgeCountOffset>(bytes, header.graph.edge_count);
  store<kClusterCountOffset>(bytes, header.cluster_count);
  store<kPortalCountOffset>(bytes, header.portal_count);
  store<kCandidateCountOffset>(bytes, header.candidate_count);
}

ClusterRecord decode_cluster(std::span<const std::byte, kClusterRecordSize> bytes) noexcept {
  return ClusterRecord{
      .latitude = load<float, kLatitudeOffset>(bytes),
      .longitude = load<float, kLongitudeOffset>(bytes),
      .member_count = load<std::uint32_t, kMemberCountOffset>(bytes),
      .member_offset = load<std::uint64_t, kMemberListOffset>(bytes),
  };
}

void encode_cluster(std::span<std::byte, kClusterRecordSize> bytes, const ClusterRecord& cluster) noexcept {
  store<kLatitudeOffset>(bytes, cluster.latitude);
  store<kLongitudeOffset>(bytes, cluster.longitude);
  store<kMemberCountOffset>(bytes, cluster.member_count);
  store<kMemberListOffset>(bytes, cluster.member_offset);
}

// The five fields sit at offsets 0, 4, 8, 12 and 16.
Portal decode_portal(std::span<const std::byte, kPortalRecordSize> bytes) noexcept {
  return Portal{
      .cluster = load<std::uint32_t, 0 * kPortalFieldSize>(bytes),
      .neighbour_cluster = load<std::uint32_t, 1 * kPortalFieldSize>(bytes),
      .edge = load<std::uint32_t, 2 * kPortalFieldSize>(bytes),
      .tail_node = load<std::uint32_t, 3 * kPortalFieldSize>(bytes),
      .head_node = load<std::uint32_t, 4 * kPortalFieldSize>(bytes),
  };
}

void encode_portal(std::span<std::byte, kPortalRecordSize> bytes, const Portal& portal) noexcept {
  store<0 * kPortalFieldSize>(bytes, portal.cluster);
  store<1 * kPortalFieldSize>(bytes, portal.neighbour_cluster);
  store<2 * kPortalFieldSize>(bytes, portal.edge);
  store<3 * kPortalFieldSize>(bytes, portal.tail_node);
  store<4 * kPortalFieldSize>(bytes, portal.head_node);
}

Candidate decode_candidate(std::span<const std::byte, kCandidateRecordSize> bytes) noexcept {
  return Candidate{
      .source_cluster = load<std::uint32_t, kSourceClusterOffset>(bytes),
      .target_cluster = load<std::uint32_t, kTargetClusterOffset>(bytes),
      .entry_node = load<std::uint32_t, kEntryNodeOffset>(bytes),
      .exit_node = load<std::uint32_t, kExitNodeOffset>(bytes),
      .car_distance_cost = load<float, kCarDistanceCostOffset>(bytes),
      .car_time_cost = load<float, kCarTimeCostOffset>(bytes),
      .ev_cost = load<float, kEvCostOffset>(bytes),
      .source_portal = load<std::uint32_t, kSourcePortalOffset>(bytes),
      .target_portal = load<std::uint32_t, kTargetPortalOffset>(bytes),
      .toll_country_mask = load<std::uint64_t, kTollCountryMaskOffset>(bytes),
  };
}

void encode_candidate(std::span<std::byte, kCandidateRecordSize> bytes, const Candidate& candidate) noexcept {
  store<kSourceClusterOffset>(bytes, candidate.source_cluster);
  store<kTargetClusterOffset>(bytes, candidate.target_cluster);
  store<kEntryNodeOffset>(bytes, candidate.entry_node);
  store<kExitNodeOffset>(bytes, candidate.exit_node);
  store<kCarDistanceCostOffset>(bytes, candidate.car_distance_cost);
  store<kCarTimeCostOffset>(bytes, candidate.car_time_cost);
  store<kEvCostOffset>(bytes, candidate.ev_cost);
  store<kSourcePortalOffset>(bytes, candidate.source_portal);
  store<kTargetPortalOffset>(bytes, candidate.target_portal);
  store<kTollCountryMaskOffset>(bytes, candidate.toll_country_mask);
}

AdjacencyPair decode_adjacency_pair(std::span<const std::byte, kAdjacencyPairSize> bytes) noexcept {
  return AdjacencyPair{
      .neighbour_cluster = load<std::uint32_t, kNeighbourOffset>(bytes),
      .candidate = load<std::uint32_t, kCandidateIndexOffset>(bytes),
  };
}

void encode_adjacency_pair(std::span<std::byte, kAdjacencyPairSize> bytes,
                           const AdjacencyPair& pair) noexcept {
  store<kNeighbourOffset>(bytes, pair.neighbour_cluster);
  store<kCandidateIndexOffset>(bytes, pair.candidate);
}

// Rounds up to the next multiple of kAdjacencyAlignment by adding mask and clearing the low bits,
// which gives a true multiple only when the alignment is a power of two. With an alignment of 8,
// 13 becomes 16 and 16 stays 16.
std::uint64_t align_adjacency(std::uint64_t offset) noexcept {
  constexpr std::uint64_t mask = kAdjacencyAlignment - 1;
  // Near the top of the range, offset + mask would wrap to a small value. Returning the maximum
  // instead yields an offset no real buffer can reach.
  if (offset > std::numeric_limits<std::uint64_t>::max() - mask) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return (offset + mask) & ~mask;
}

}  // namespace spine_overlay
