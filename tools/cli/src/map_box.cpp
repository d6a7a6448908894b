#include "orvex_cli/map_box.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace orvex_cli {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

common::Result<double> parse_coordinate(std::string_view text) {
  const std::string_view trimmed = trim_blanks(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size() ||
      !std::isfinite(value)) {
    return common::Error("not a number: \"" + std::string(trimmed) + "\"");
  }
  return value;
}

}  // namespace

common::Result<MapBox> parse_map_box(std::string_view text) {
  std::array<double, 4> values{};
  std::size_t count = 0;
  std::string_view rest = text;
  while (true) {
    const auto comma = rest.find(',');
    if (count == values.size()) {
      return common::Error("expected four numbers MIN_LAT,MIN_LON,MAX_LAT,MAX_LON, got \"" +
                           std::string(text) + "\"");
    }
    auto value = parse_coordinate(rest.substr(0, comma));
    if (!value.ok()) return std::move(value).error().with_context("invalid box \"" + std::string(text) + "\"");
    values[count++] = value.value();
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != values.size()) {
    return common::Error("expected four numbers MIN_LAT,MIN_LON,MAX_LAT,MAX_LON, got \"" + std::string(text) +
                         "\"");
  }
  return MapBox{values[0], values[1], values[2], values[3]};
}

MapBox tile_box_around(double latitude, double longitude, int zoom) {
  const int clamped = std::clamp(zoom, 0, 22);
  const double width_deg = 360.0 / std::ldexp(1.0, clamped);
  const double height_deg = width_deg * std::cos(latitude * std::numbers::pi / 180.0);
  return MapBox{latitude - height_deg / 2.0, longitude - width_deg / 2.0, latitude + height_deg / 2.0,
                longitude + width_deg / 2.0};
}

}  // namespace orvex_cli
