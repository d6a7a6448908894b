/*
 * Turns OpenStreetMap maxspeed values into whole km/h limits. parse_max_speed keeps the part
 * before the first ';', maps none, signals and variable to 0 and walk to walking pace, looks
 * country:zone values up in the zone table, and parses anything else as a number with an optional
 * unit. Results are rounded and clamped to 0 to 255, and nullopt means the value could not be
 * read.
 */
#include "graph_builder/max_speed.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace graph_builder {
namespace {

constexpr double kKmPerMile = 1.609344;
constexpr double kKmPerNauticalMile = 1.852;
constexpr SpeedKmh kWalkingSpeed = 5;

// One row of the zone table; a kmh of 0 is the same value parse_max_speed returns for none,
// signals and variable.
struct ZoneLimit {
  std::string_view country;  // "*" for every country
  std::string_view zone;
  SpeedKmh kmh;
};

// General limits of the implicit zone values in use around the sample
// regions and their neighbours. Country rows come before the "*" rows.
constexpr std::array kZoneLimits = {
    ZoneLimit{"AT", "rural", 100},    ZoneLimit{"AT", "motorway", 130},     ZoneLimit{"AT", "trunk", 100},
    ZoneLimit{"CH", "rural", 80},     ZoneLimit{"CH", "motorway", 120},     ZoneLimit{"CH", "trunk", 100},
    ZoneLimit{"LI", "rural", 80},     ZoneLimit{"DE", "rural", 100},        ZoneLimit{"DE", "motorway", 0},
    ZoneLimit{"DE", "trunk", 0},      ZoneLimit{"DE", "living_street", 7},  ZoneLimit{"FR", "rural", 80},
    ZoneLimit{"FR", "motorway", 130}, ZoneLimit{"FR", "trunk", 110},        ZoneLimit{"IT", "rural", 90},
    ZoneLimit{"IT", "motorway", 130}, ZoneLimit{"IT", "trunk", 110},        ZoneLimit{"MC", "urban", 50},
    ZoneLimit{"*", "urban", 50},      ZoneLimit{"*", "living_street", 20},  ZoneLimit{"*", "zone30", 30},
    ZoneLimit{"*", "zone20", 20},     ZoneLimit{"*", "walk", kWalkingSpeed}};

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Rounds to the nearest km/h, then clamps, so 300 mph (482.8 km/h) becomes 255.
SpeedKmh clamp_to_byte(double kmh) { return static_cast<SpeedKmh>(std::clamp(std::round(kmh), 0.0, 255.0)); }

// "50", "50 km/h", "30 mph", "10 knots".
std::optional<SpeedKmh> parse_numeric_speed(std::string_view value) {
  double number = 0.0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars can read inf and nan, so the finiteness test is needed; negative speeds are refused
  // too.
  if (error != std::errc{} || number < 0.0 || !std::isfinite(number)) {
    return std::nullopt;
  }
  const std::string_view unit =
      trim(std::string_view(end, static_cast<std::size_t>(value.data() + value.size() - end)));
  // A bare number is km/h; for example "30 mph" gives 30 × 1.609344 = 48.28, rounded to 48.
  if (unit.empty() || unit == "km/h" || unit == "kmh" || unit == "kph") {
    return clamp_to_byte(number);
  }
  if (unit == "mph") {
    return clamp_to_byte(number * kKmPerMile);
  }
  if (unit == "knots") {
    return clamp_to_byte(number * kKmPerNauticalMile);
  }
  return std::nullopt;
}

}  // namespace

// Scans the table in order and returns the first row matching the zone for this country or "*", so
// country rows win: DE:living_street gives 7, while CH:living_street has no CH row and gets 20
// from the "*" row.
std::optional<SpeedKmh> implicit_zone_speed(std::string_view country, std::string_view zone) {
  for (const ZoneLimit& limit : kZoneLimits) {
    if ((limit.country == country || limit.country == "*") && limit.zone == zone) {
      return limit.kmh;
    }
  }
  return std::nullopt;
}

std::optional<SpeedKmh> parse_max_speed(std::string_view value) {
  value = trim(value.substr(0, value.find(';')));
  if (value == "none" || value == "signals" || value == "variable") {
    return SpeedKmh{0};
  }
  if (value == "walk") {
    return kWalkingSpeed;
  }
  if (const auto colon = value.find(':'); colon != std::string_view::npos) {
    return implicit_zone_speed(value.substr(0, colon), value.substr(colon + 1));
  }
  return parse_numeric_speed(value);
}

}  // namespace graph_builder
