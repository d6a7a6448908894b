#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "compute_node_sim/route_drive.hpp"

namespace compute_node_sim {

// The route to drive, from a GeoJSON FeatureCollection: the first feature
// whose geometry is a LineString ([longitude, latitude] pairs), and the
// route's energy from its `energy_wh` or `total_energy_wh` property.
struct RouteFile {
  std::vector<GeoPoint> points;
  std::optional<double> energy_wh;
};

common::Result<RouteFile> parse_route_geojson(std::string_view text);
common::Result<RouteFile> read_route_geojson(const std::filesystem::path& path);

}  // namespace compute_node_sim
