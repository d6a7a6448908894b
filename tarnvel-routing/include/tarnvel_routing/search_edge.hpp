#pragma once

#include <cstdint>

#include "common/little_endian.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace tarnvel_routing {

// The part of an edge record that a route search reads on every
// relaxation: the head, the access code and what the edge cost depends on.
// Class and country stay codes (see road_class_name and country_code), so
// that costs can come from tables indexed by them; every other field holds
// exactly what EdgeInfo holds for the same edge.
struct SearchEdge {
  NodeIndex target = kNoIndex;
  float length_m = 0.0f;
  float elevation_from_m = 0.0f;
  float elevation_to_m = 0.0f;
  std::uint8_t road_class = 0xFF;  // a code without a name means no class
  std::uint8_t country = 0;        // country number; 0 = none
  std::uint8_t max_speed_kmh = 0;
  std::uint8_t access = 0;
  bool toll = false;
  bool has_elevation = false;
};

// Decodes the search fields of the edge record at `record` the way
// decode_edge_record does, skipping labels and lanes.
template <typename LongLength>
SearchEdge decode_search_edge(const std::byte* record, std::uint32_t version,
                              const LongLength& long_length) noexcept {
  namespace field = graph_format::edge;
  const auto u8 = [&](std::uint64_t offset) { return common::load_le<std::uint8_t>(record + offset); };

  const std::uint8_t flags = u8(field::kFlags);
  SearchEdge edge;
  edge.target = common::load_le<std::uint32_t>(record + field::kTarget);
  edge.road_class = u8(field::kRoadClass);
  edge.country = u8(field::kCountry);
  edge.max_speed_kmh = u8(field::kMaxSpeed);
  edge.access = static_cast<std::uint8_t>(flags >> field::kAccessShift);
  edge.toll = (flags & field::kToll) != 0;
  edge.has_elevation = (flags & field::kHasElevation) != 0;
  edge.elevation_from_m = decode_edge_elevation(record + field::kElevationFrom);
  edge.elevation_to_m = decode_edge_elevation(record + field::kElevationTo);
  edge.length_m =
      decode_edge_length(record, flags, edge.elevation_from_m, edge.elevation_to_m, version, long_length);
  return edge;
}

}  // namespace tarnvel_routing
