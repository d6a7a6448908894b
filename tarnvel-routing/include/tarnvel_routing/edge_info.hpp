#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/little_endian.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace tarnvel_routing {

// Road-class names by code 0 … 13.
inline constexpr std::array<std::string_view, 14> kRoadClassNames = {
    "motorway",     "motorway_link", "trunk",          "trunk_link",   "primary",
    "primary_link", "secondary",     "secondary_link", "tertiary",     "tertiary_link",
    "unclassified", "residential",   "service",        "living_street"};

// Country codes; country number k (1 … 46) is entry k − 1, and so is bit
// k − 1 of a 64-bit country set.
inline constexpr std::array<std::string_view, 46> kCountryCodes = {
    "AT", "BE", "CH", "CZ", "DE", "DK", "ES", "FI", "FR", "GB", "HR", "HU", "IE", "IT", "LU", "NL",
    "NO", "PL", "PT", "RO", "SE", "SI", "SK", "BA", "BG", "GR", "LT", "LV", "EE", "RS", "ME", "MK",
    "AL", "XK", "BY", "UA", "MD", "AD", "MC", "LI", "SM", "VA", "MT", "CY", "IS", "TR"};

// Class name of a road-class code; none outside 0 … 13.
constexpr std::optional<std::string_view> road_class_name(std::uint8_t code) noexcept {
  if (code >= kRoadClassNames.size()) {
    return std::nullopt;
  }
  return kRoadClassNames[code];
}

// Country code of a country number; none for 0 and above 46.
constexpr std::optional<std::string_view> country_code(std::uint8_t number) noexcept {
  if (number == 0 || number > kCountryCodes.size()) {
    return std::nullopt;
  }
  return kCountryCodes[number - 1u];
}

// Bit of a two-letter upper-case country code in a 64-bit country set
// (0 for "AT" … 45 for "TR"); none for any other text.
std::optional<std::uint8_t> country_code_to_bit(std::string_view code) noexcept;

// Country number (1 … 46) of a two-letter upper-case country code, as the
// edge record stores it; none for any other text.
std::optional<std::uint8_t> country_number(std::string_view code) noexcept;

// Road-class code of a class name; none for names outside the table.
std::optional<std::uint8_t> road_class_code(std::string_view name) noexcept;

// One decoded edge. The two texts point into the program's fixed tables.
struct EdgeInfo {
  std::optional<std::string_view> highway;
  std::optional<std::string_view> country;
  NodeIndex target = kNoIndex;
  float length_m = 0.0f;
  float elevation_from_m = 0.0f;
  float elevation_to_m = 0.0f;
  std::uint32_t ref_label = 0;
  std::uint32_t name_label = 0;
  std::uint32_t destination_label = 0;
  std::uint32_t destination_ref_label = 0;
  std::uint8_t max_speed_kmh = 0;
  std::uint8_t lanes = 0;
  std::uint8_t access = 0;
  bool toll = false;
  bool flag_bit1 = false;
  bool flag_bit2 = false;
  bool has_elevation = false;

  friend bool operator==(const EdgeInfo&, const EdgeInfo&) = default;
};

// The length of the edge record at `record` whose flags byte is `flags`
// and whose elevations are `elevation_from_m` and `elevation_to_m`: the
// decimetre field or the long-length entry, and for version 1 files with
// elevations the slope length made from the stored flat length.
template <typename LongLength>
float decode_edge_length(const std::byte* record, std::uint8_t flags, float elevation_from_m,
                         float elevation_to_m, std::uint32_t version,
                         const LongLength& long_length) noexcept {
  namespace field = graph_format::edge;
  const auto length_field = common::load_le<std::uint16_t>(record + field::kLength);
  const float length_m = (flags & field::kLongLength) != 0 ? long_length(length_field)
                                                           : static_cast<float>(length_field) / 10.0f;
  if ((flags & field::kHasElevation) == 0 || version != graph_format::kFlatLengthVersion) {
    return length_m;
  }
  const double flat = length_m;
  const double rise = static_cast<double>(elevation_to_m) - static_cast<double>(elevation_from_m);
  return static_cast<float>(std::sqrt(flat * flat + rise * rise));
}

// An elevation field of an edge record in metres.
inline float decode_edge_elevation(const std::byte* field) noexcept {
  return static_cast<float>(common::load_le<std::uint16_t>(field)) / 10.0f;
}

// Decodes the edge record at `record` (`record_size` readable bytes).
// `long_length` maps a long-length index to its length, 0 for an index
// outside the table. Version 1 files stored the flat length of edges with
// elevations; their length is corrected to the slope length here.
template <typename LongLength>
EdgeInfo decode_edge_record(const std::byte* record, std::uint32_t record_size, std::uint32_t version,
                            const LongLength& long_length) noexcept {
  namespace field = graph_format::edge;
  const auto u8 = [&](std::uint64_t offset) { return common::load_le<std::uint8_t>(record + offset); };
  const auto u32 = [&](std::uint64_t offset) { return common::load_le<std::uint32_t>(record + offset); };

  const std::uint8_t flags = u8(field::kFlags);
  EdgeInfo info;
  info.highway = road_class_name(u8(field::kRoadClass));
  info.country = country_code(u8(field::kCountry));
  info.target = u32(field::kTarget);
  info.max_speed_kmh = u8(field::kMaxSpeed);
  info.toll = (flags & field::kToll) != 0;
  info.flag_bit1 = (flags & field::kFlagBit1) != 0;
  info.flag_bit2 = (flags & field::kFlagBit2) != 0;
  info.has_elevation = (flags & field::kHasElevation) != 0;
  info.access = static_cast<std::uint8_t>(flags >> field::kAccessShift);
  info.elevation_from_m = decode_edge_elevation(record + field::kElevationFrom);
  info.elevation_to_m = decode_edge_elevation(record + field::kElevationTo);
  info.length_m =
      decode_edge_length(record, flags, info.elevation_from_m, info.elevation_to_m, version, long_length);

  if (record_size >= graph_format::kVersion6EdgeSize) {
    info.ref_label = u32(field::kRefLabel);
  }
  if (record_size >= graph_format::kVersion7EdgeSize) {
    info.name_label = u32(field::kNameLabel);
    info.destination_label = u32(field::kDestinationLabel);
    info.destination_ref_label = u32(field::kDestinationRefLabel);
    info.lanes = u8(field::kLanes);
  }
  return info;
}

}  // namespace tarnvel_routing
