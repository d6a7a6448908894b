#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnvel_routing::graph_format {

// The road graph file: a 64-byte header, six base sections whose extents
// follow from the header counts, and optional sections at positions the
// header gives. All values little-endian, records packed without padding.

inline constexpr std::string_view kMagic = "TRNV";
inline constexpr std::uint32_t kOldestVersion = 1;
inline constexpr std::uint32_t kCurrentVersion = 7;
inline constexpr std::uint64_t kHeaderSize = 64;

// First version that carries each optional part.
inline constexpr std::uint32_t kTurnRestrictionsSince = 3;
inline constexpr std::uint32_t kReverseAdjacencySince = 4;
inline constexpr std::uint32_t kMainComponentSince = 5;
inline constexpr std::uint32_t kRefPoolSince = 6;
inline constexpr std::uint32_t kLabelPoolsSince = 7;
// Version 1 stored flat lengths for edges with elevations.
inline constexpr std::uint32_t kFlatLengthVersion = 1;

// Header field offsets.
namespace header {
inline constexpr std::uint64_t kMagic = 0;
inline constexpr std::uint64_t kVersion = 4;
inline constexpr std::uint64_t kNodeCount = 8;
inline constexpr std::uint64_t kEdgeCount = 12;
inline constexpr std::uint64_t kCellSizeDeg = 16;
inline constexpr std::uint64_t kGridMinLat = 20;
inline constexpr std::uint64_t kGridMinLon = 24;
inline constexpr std::uint64_t kGridRows = 28;
inline constexpr std::uint64_t kGridCols = 32;
inline constexpr std::uint64_t kLongLengthCount = 36;
inline constexpr std::uint64_t kRestrictionPayloadOffset = 40;
inline constexpr std::uint64_t kRestrictionPairCount = 48;
inline constexpr std::uint64_t kRestrictionTripleCount = 52;
inline constexpr std::uint64_t kReverseAdjacencyOffset = 56;
}  // namespace header

// Node record field offsets.
namespace node {
inline constexpr std::uint64_t kLat = 0;
inline constexpr std::uint64_t kLon = 4;
inline constexpr std::uint64_t kFirstEdge = 8;
inline constexpr std::uint64_t kJunctionKind = 12;  // versions 6 and 7
inline constexpr std::uint64_t kExitRefLabel = 16;  // version 7
inline constexpr std::uint8_t kMaxJunctionKind = 8;
}  // namespace node

// Edge record field offsets and flag bits.
namespace edge {
inline constexpr std::uint64_t kTarget = 0;
inline constexpr std::uint64_t kLength = 4;
inline constexpr std::uint64_t kRoadClass = 6;
inline constexpr std::uint64_t kMaxSpeed = 7;
inline constexpr std::uint64_t kFlags = 8;
inline constexpr std::uint64_t kCountry = 9;
inline constexpr std::uint64_t kElevationFrom = 10;
inline constexpr std::uint64_t kElevationTo = 12;
inline constexpr std::uint64_t kRefLabel = 14;             // versions 6 and 7
inline constexpr std::uint64_t kNameLabel = 18;            // version 7
inline constexpr std::uint64_t kDestinationLabel = 22;     // version 7
inline constexpr std::uint64_t kDestinationRefLabel = 26;  // version 7
inline constexpr std::uint64_t kLanes = 30;                // version 7

inline constexpr std::uint8_t kToll = 1u << 0;
inline constexpr std::uint8_t kFlagBit1 = 1u << 1;
inline constexpr std::uint8_t kFlagBit2 = 1u << 2;
inline constexpr std::uint8_t kHasElevation = 1u << 3;
inline constexpr std::uint8_t kLongLength = 1u << 4;
inline constexpr unsigned kAccessShift = 5;
}  // namespace edge

inline constexpr std::uint32_t kVersion6NodeSize = 16;
inline constexpr std::uint32_t kVersion7NodeSize = 20;
inline constexpr std::uint32_t kVersion6EdgeSize = 18;
inline constexpr std::uint32_t kVersion7EdgeSize = 32;

constexpr bool is_supported_version(std::uint32_t version) noexcept {
  return version >= kOldestVersion && version <= kCurrentVersion;
}

// Node record size of a supported version.
constexpr std::uint32_t node_record_size(std::uint32_t version) noexcept {
  return version >= 7 ? kVersion7NodeSize : version == 6 ? kVersion6NodeSize : 12;
}

// Edge record size of a supported version.
constexpr std::uint32_t edge_record_size(std::uint32_t version) noexcept {
  return version >= 7 ? kVersion7EdgeSize : version == 6 ? kVersion6EdgeSize : 14;
}

// Magic numbers of the optional sections.
inline constexpr std::string_view kReverseAdjacencyMagic = "RCSR";
inline constexpr std::string_view kMainComponentMagic = "MCCM";
inline constexpr std::string_view kRefPoolMagic = "TREF";
inline constexpr std::string_view kNamePoolMagic = "TNAM";
inline constexpr std::string_view kDestinationPoolMagic = "TDST";
inline constexpr std::string_view kExitPoolMagic = "TJXR";

// Reverse adjacency: magic, node count, edge count, (N + 1) offsets, E entries.
inline constexpr std::uint64_t kReverseAdjacencyHeadSize = 12;
inline constexpr std::uint64_t kReverseAdjacencyEntrySize = 8;
constexpr std::uint64_t reverse_adjacency_section_size(std::uint32_t nodes, std::uint32_t edges) noexcept {
  return 16 + 4 * std::uint64_t{nodes} + kReverseAdjacencyEntrySize * edges;
}

// Main-component bitset: magic, node count, byte count, bits.
inline constexpr std::uint64_t kMainComponentHeadSize = 12;
constexpr std::uint64_t main_component_byte_count(std::uint32_t nodes) noexcept {
  return (std::uint64_t{nodes} + 7) / 8;
}

// String pool: magic, count C, (C + 1) offsets, data.
inline constexpr std::uint64_t kStringPoolHeadSize = 8;

// Turn-restriction payload record sizes.
inline constexpr std::uint64_t kRestrictionPairSize = 8;
inline constexpr std::uint64_t kRestrictionTripleSize = 24;

// True when the four bytes at the start of `bytes` spell `magic`.
bool has_magic(std::span<const std::byte> bytes, std::string_view magic) noexcept;

// The header's fields, decoded without judgement.
struct GraphHeader {
  std::array<std::uint8_t, 4> magic{};
  std::uint32_t version = 0;
  std::uint32_t node_count = 0;
  std::uint32_t edge_count = 0;
  float cell_size_deg = 0.0f;
  float grid_min_lat = 0.0f;
  float grid_min_lon = 0.0f;
  std::uint32_t grid_rows = 0;
  std::uint32_t grid_cols = 0;
  std::uint32_t long_length_count = 0;
  std::uint64_t restriction_payload_offset = 0;
  std::uint32_t restriction_pair_count = 0;
  std::uint32_t restriction_triple_count = 0;
  std::uint64_t reverse_adjacency_offset = 0;

  friend bool operator==(const GraphHeader&, const GraphHeader&) = default;
};

// Reads the header from the first 64 bytes (the caller checks the length).
GraphHeader decode_header(std::span<const std::byte, kHeaderSize> bytes) noexcept;
// Writes every header field, including those the version does not define.
std::array<std::byte, kHeaderSize> encode_header(const GraphHeader& header) noexcept;

// Where the base sections lie, derived from the header counts. Positions
// that would not fit in 64 bits saturate at the largest 64-bit value, so
// such a file always reads as truncated.
struct BaseLayout {
  std::uint32_t node_record_size = 0;
  std::uint32_t edge_record_size = 0;
  std::uint64_t nodes = 0;
  std::uint64_t osm_ids = 0;
  std::uint64_t edges = 0;
  std::uint64_t cell_offsets = 0;
  std::uint64_t cell_nodes = 0;
  std::uint64_t long_lengths = 0;
  std::uint64_t end = 0;  // the base file end

  friend bool operator==(const BaseLayout&, const BaseLayout&) = default;
};

// The layout of a header with a supported version.
BaseLayout base_layout(const GraphHeader& header) noexcept;

// Number of grid cells (always fits in 64 bits).
constexpr std::uint64_t cell_count(std::uint32_t rows, std::uint32_t cols) noexcept {
  return std::uint64_t{rows} * std::uint64_t{cols};
}

}  // namespace tarnvel_routing::graph_format
