#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace graph_builder {

// A posted maximum speed in whole km/h as an edge stores it; 0 means no
// posted maximum (the road class speed applies).
using SpeedKmh = std::uint8_t;

// Reads one maximum-speed tag value:
//   "50", "50 km/h", "50kmh", "50 kph"  -> 50
//   "30 mph"                            -> 48 (rounded)
//   "10 knots"                          -> 19
//   "none", "signals", "variable"       -> 0 (no fixed posted maximum)
//   "walk"                              -> 5
//   "AT:urban", "CH:rural", ...         -> the zone's general limit (see implicit_zone_speed)
// For a list ("50;30") the first entry counts. Speeds above 255 km/h are
// stored as 255. None when the value is not understood, so that a caller can
// fall back to a less specific tag.
std::optional<SpeedKmh> parse_max_speed(std::string_view value);

// The general limit of an implicit zone value "CC:zone" (country code, zone
// such as urban, rural, motorway, trunk, living_street); none for zones or
// countries the table does not know.
std::optional<SpeedKmh> implicit_zone_speed(std::string_view country, std::string_view zone);

}  // namespace graph_builder
