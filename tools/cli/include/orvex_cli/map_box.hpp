#pragma once

#include <string_view>

#include "common/result.hpp"

namespace orvex_cli {

// A latitude/longitude box in WGS84 degrees.
struct MapBox {
  double min_latitude = 0.0;
  double min_longitude = 0.0;
  double max_latitude = 0.0;
  double max_longitude = 0.0;
};

// A point in WGS84 degrees.
struct MapPoint {
  double latitude = 0.0;
  double longitude = 0.0;
};

// Reads "MIN_LAT,MIN_LON,MAX_LAT,MAX_LON": four finite numbers, commas
// between them, blanks allowed around each. The corners are kept as given,
// so an inverted box reaches the server as the caller wrote it.
common::Result<MapBox> parse_map_box(std::string_view text);

// Reads "LAT,LON" the same way.
common::Result<MapPoint> parse_map_point(std::string_view text);

// A box the size of one web-map tile at `zoom` (0–22), centred on the point:
// 360 / 2^zoom degrees of longitude wide and as tall in metres as it is wide.
// The zoom is clamped to 0–22.
MapBox tile_box_around(const MapPoint& centre, int zoom);

}  // namespace orvex_cli
