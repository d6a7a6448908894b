/*
 * Converts the fixed-size graph header between bytes and GraphHeader. Each field is little-endian
 * at its offset in graph_format::header, and encode_header writes the same fields at the same
 * offsets that decode_header reads. base_layout then derives from a header where each base section
 * starts: node records, one OSM id per node, edge records, cell offsets, cell nodes and long
 * lengths, in that order. The end of the last section is the point where optional sections may
 * follow.
 */
#include "tarnvel_routing/graph_format.hpp"

#include <algorithm>

#include "common/little_endian.hpp"
#include "tarnvel_routing/byte_view.hpp"

namespace tarnvel_routing::graph_format {

bool has_magic(std::span<const std::byte> bytes, std::string_view magic) noexcept {
  if (bytes.size() < magic.size()) {
    return false;
  }
  // Only the first magic.size() bytes are compared; any bytes after them are ignored.
  return std::equal(magic.begin(), magic.end(), bytes.begin(), [](char expected, std::byte actual) {
    return static_cast<std::byte>(expected) == actual;
  });
}

GraphHeader decode_header(std::span<const std::byte, kHeaderSize> bytes) noexcept {
  const auto u32 = [&](std::uint64_t offset) {
    return common::load_le<std::uint32_t>(bytes.data() + offset);
  };
  const auto u64 = [&](std::uint64_t offset) {
    return common::load_le<std::uint64_t>(bytes.data() + offset);
  };
  const auto f32 = [&](std::uint64_t offset) { return common::load_le<float>(bytes.data() + offset); };
  GraphHeader decoded;
  for (std::size_t i = 0; i < decoded.magic.size(); ++i) {
    decoded.magic[i] = std::to_integer<std::uint8_t>(bytes[i]);
  }
  // No field is checked here, so counts, offsets and the version come back exactly as stored.
  decoded.version = u32(header::kVersion);
  decoded.node_count = u32(header::kNodeCount);
  decoded.edge_count = u32(header::kEdgeCount);
  decoded.cell_size_deg = f32(header::kCellSizeDeg);
  decoded.grid_min_lat = f32(header::kGridMinLat);
  decoded.grid_min_lon = f32(header::kGridMinLon);
  decoded.grid_rows = u32(header::kGridRows);
  decoded.grid_cols = u32(header::kGridCols);
  decoded.long_length_count = u32(header::kLongLengthCount);
  decoded.restriction_payload_offset = u64(header::kRestrictionPayloadOffset);
  decoded.restriction_pair_count = u32(header::kRestrictionPairCount);
  decoded.restriction_triple_count = u32(header::kRestrictionTripleCount);
  decoded.reverse_adjacency_offset = u64(header::kReverseAdjacencyOffset);
  return decoded;
}

std::array<std::byte, kHeaderSize> encode_header(const GraphHeader& decoded) noexcept {
  // Starts zeroed, so any header byte that no field covers stays 0.
  std::array<std::byte, kHeaderSize> bytes{};
  for (std::size_t i = 0; i < decoded.magic.size(); ++i) {
    bytes[i] = static_cast<std::byte>(decoded.magic[i]);
  }
  // The width of each stored field comes from the type of its GraphHeader member, so each member's
  // type must match the width the file uses.
  const auto put = [&](std::uint64_t offset, auto value) { common::store_le(bytes.data() + offset, value); };
  put(header::kVersion, decoded.version);
  put(header::kNodeCount, decoded.node_count);
  put(header::kEdgeCount, decoded.edge_count);
  put(header::kCellSizeDeg, decoded.cell_size_deg);
  put(header::kGridMinLat, decoded.grid_min_lat);
  put(header::kGridMinLon, decoded.grid_min_lon);
  put(header::kGridRows, decoded.grid_rows);
  put(header::kGridCols, decoded.grid_cols);
  put(header::kLongLengthCount, decoded.long_length_count);
  put(header::kRestrictionPayloadOffset, decoded.restriction_payload_offset);
  put(header::kRestrictionPairCount, decoded.restriction_pair_count);
  put(header::kRestrictionTripleCount, decoded.restriction_triple_count);
  put(header::kReverseAdjacencyOffset, decoded.reverse_adjacency_offset);
  return bytes;
}

BaseLayout base_layout(const GraphHeader& decoded) noexcept {
  const std::uint64_t nodes = decoded.node_count;
  BaseLayout layout;
  layout.node_record_size = node_record_size(decoded.version);
  layout.edge_record_size = edge_record_size(decoded.version);
  layout.nodes = kHeaderSize;
  layout.osm_ids = layout.nodes + nodes * layout.node_record_size;
  // Every node has an 8-byte OSM id after the node records.
  layout.edges = layout.osm_ids + nodes * 8;
  // edge_count is widened before the multiply so the product cannot overflow 32 bits.
  layout.cell_offsets = layout.edges + std::uint64_t{decoded.edge_count} * layout.edge_record_size;
  // The cell offsets form a prefix array, so they hold one more entry than there are cells.
  const std::uint64_t cell_offset_entries =
      saturating_add(cell_count(decoded.grid_rows, decoded.grid_cols), 1);
  // Saturating steps keep end at the maximum instead of wrapping when a header's grid or counts
  // are absurdly large. The node terms fit without this because both factors are 32-bit.
  layout.cell_nodes = saturating_add(layout.cell_offsets, saturating_mul(cell_offset_entries, 4));
  layout.long_lengths = saturating_add(layout.cell_nodes, nodes * 4);
  layout.end = saturating_add(layout.long_lengths, std::uint64_t{decoded.long_length_count} * 4);
  return layout;
}

}  // namespace tarnvel_routing::graph_format
