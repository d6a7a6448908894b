#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "orvex_cli/server_options.hpp"

namespace orvex_cli {

// `segments`: the road segments inside a box, given either as four corners
// or as a point and a zoom level (one web-map tile around the point).
struct SegmentsOptions {
  std::optional<std::string> box;           // "MIN_LAT,MIN_LON,MAX_LAT,MAX_LON"
  std::optional<std::string> around;        // "LAT,LON"
  int zoom = 14;                            // sent with the request; caps the count
  std::optional<std::string> geojson_path;  // "-" for standard output
};

// Runs the command; returns the exit status (0, or 1 when the box is invalid,
// the call fails or the GeoJSON cannot be written). The summary goes to
// `out`, or to `err` when the GeoJSON takes standard output.
int run_segments(const ServerOptions& server, const SegmentsOptions& options, std::ostream& out,
                 std::ostream& err);

}  // namespace orvex_cli
