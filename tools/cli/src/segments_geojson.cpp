/*
 * Converts a road-segments response into one GeoJSON FeatureCollection text. Each segment becomes
 * a LineString feature with its id as a string and its class, length, energy and elevations as
 * properties. Non-finite numbers become JSON null.
 */
#include "orvex_cli/segments_geojson.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace orvex_cli {
namespace {

// JSON has no NaN or infinity; such a value is written as null.
nlohmann::json number(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
}

// The coordinates arrive as one flat array and are read two at a time. The pairs are copied in
// stored order, so that order must already be longitude then latitude, as GeoJSON requires. An odd
// trailing value is dropped: {9.52, 47.14, 9.53} gives [[9.52, 47.14]].
nlohmann::json line_coordinates(const routing::RoadSegment& segment) {
  nlohmann::json points = nlohmann::json::array();
  const auto& values = segment.coordinates();
  for (int index = 0; index + 1 < values.size(); index += 2) {
    points.push_back({number(values[index]), number(values[index + 1])});
  }
  return points;
}

nlohmann::json segment_feature(const routing::RoadSegment& segment) {
  return {
      {"type", "Feature"},
      {"id", std::to_string(segment.id())},
      {"geometry", {{"type", "LineString"}, {"coordinates", line_coordinates(segment)}}},
      {"properties",
       {{"highway", segment.highway()},
        {"length_m", number(segment.length_m())},
        {"energy_wh", number(segment.energy_wh())},
        {"energy_wh_per_km", number(segment.energy_wh_per_km())},
        {"elevation_start_m", number(segment.elevation_start_m())},
        {"elevation_end_m", number(segment.elevation_end_m())}}},
  };
}

}  // namespace

std::string segments_geojson(const routing::GetRoadSegmentsResponse& response) {
  nlohmann::json features = nlohmann::json::array();
  for (const routing::RoadSegment& segment : response.segments())
    features.push_back(segment_feature(segment));
  const nlohmann::json collection = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  // Replace rather than throw on invalid UTF-8 in a class name.
  return collection.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace orvex_cli
