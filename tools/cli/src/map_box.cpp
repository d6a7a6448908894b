/*
 * Parses the command line's boxes and points from comma-separated numbers, and builds the box of
 * one web-map tile around a point. Each number is trimmed of spaces and tabs and must be a whole,
 * finite decimal. A wrong count or a bad number becomes an error that quotes the full input.
 */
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
  // from_chars takes no leading whitespace, hence the trim; end must reach the end of the text, so
  // "47.1x" fails, and the "inf" and "nan" it accepts are rejected by isfinite.
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size() ||
      !std::isfinite(value)) {
    return common::Error("not a number: \"" + std::string(trimmed) + "\"");
  }
  return value;
}

// `Count` comma-separated finite numbers, or an error naming what was
// expected ("invalid box ...", "expected four numbers ...").
template <std::size_t Count>
common::Result<std::array<double, Count>> parse_numbers(std::string_view text, std::string_view what,
                                                        std::string_view shape) {
  const auto wrong_count = [&] {
    return common::Error("expected " + std::string(Count == 2 ? "two" : "four") + " numbers " +
                         std::string(shape) + ", got \"" + std::string(text) + "\"");
  };
  std::array<double, Count> values{};
  std::size_t count = 0;
  std::string_view rest = text;
  while (true) {
    // Reached when text is left after Count numbers: for "1,2,3,4,5" as a box, the fifth turn
    // finds count already 4.
    if (count == Count) return wrong_count();
    const auto comma = rest.find(',');
    // Without a comma, substr takes the rest; an empty piece, as in "1,,2", fails as not a number.
    auto value = parse_coordinate(rest.substr(0, comma));
    if (!value.ok()) {
      return std::move(value).error().with_context("invalid " + std::string(what) + " \"" +
                                                   std::string(text) + "\"");
    }
    values[count++] = value.value();
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Too few numbers, e.g. "47.1,9.5" given as a box.
  if (count != Count) return wrong_count();
  return values;
}

}  // namespace

common::Result<MapBox> parse_map_box(std::string_view text) {
  auto values = parse_numbers<4>(text, "box", "MIN_LAT,MIN_LON,MAX_LAT,MAX_LON");
  if (!values.ok()) return std::move(values).error();
  const auto& [min_latitude, min_longitude, max_latitude, max_longitude] = *values;
  return MapBox{min_latitude, min_longitude, max_latitude, max_longitude};
}

common::Result<MapPoint> parse_map_point(std::string_view text) {
  auto values = parse_numbers<2>(text, "point", "LAT,LON");
  if (!values.ok()) return std::move(values).error();
  return MapPoint{(*values)[0], (*values)[1]};
}

MapBox tile_box_around(const MapPoint& centre, int zoom) {
  const double latitude = centre.latitude;
  const double longitude = centre.longitude;
  // Zoom is clamped to 0…22, the same range the command line allows.
  const int clamped = std::clamp(zoom, 0, 22);
  // The tile width in degrees of longitude is 360 / 2^zoom; at zoom 14 that is 360 / 16384, about
  // 0.022°.
  const double width_deg = 360.0 / std::ldexp(1.0, clamped);
  // The height in latitude is the width times cos(latitude), so the box is about as tall as wide
  // on the ground; at 60° it spans half as many degrees north-south as east-west.
  const double height_deg = width_deg * std::cos(latitude * std::numbers::pi / 180.0);
  return MapBox{latitude - height_deg / 2.0, longitude - width_deg / 2.0, latitude + height_deg / 2.0,
                longitude + width_deg / 2.0};
}

}  // namespace orvex_cli
