/*
 * Reads a route from GeoJSON text. The text is parsed without exceptions, the FeatureCollection
 * shape is checked, the first feature with a LineString geometry is taken, each of its coordinates
 * becomes a GeoPoint, and the energy comes from that same feature's properties. Each failure
 * becomes an error message, and read_route_geojson maps the file and adds the path as context.
 */
#include "compute_node_sim/route_file.hpp"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/file_mapping.hpp"

namespace compute_node_sim {
namespace {

using nlohmann::json;

common::Result<GeoPoint> point_from(const json& position, std::size_t index) {
  // Entries after the first two, such as altitude, are allowed and ignored.
  if (!position.is_array() || position.size() < 2 || !position[0].is_number() || !position[1].is_number()) {
    return common::Error(fmt::format("coordinate {} is not a [longitude, latitude] pair", index));
  }
  const double longitude = position[0].get<double>();
  const double latitude = position[1].get<double>();
  if (latitude < -90.0 || latitude > 90.0 || longitude < -180.0 || longitude > 180.0) {
    return common::Error(
        fmt::format("coordinate {} [{}, {}] is outside the world", index, longitude, latitude));
  }
  // GeoJSON puts longitude first and GeoPoint takes latitude first, so the pair is swapped here.
  return GeoPoint{latitude, longitude};
}

// The member `key` of an object when it is a string; empty otherwise.
std::string string_member(const json& object, const char* key) {
  const auto member = object.find(key);
  return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Features that are not objects, or that lack an object geometry, are skipped; any LineString
// after the first is ignored.
const json* first_line_string(const json& features) {
  for (const json& feature : features) {
    if (!feature.is_object()) {
      continue;
    }
    const auto geometry = feature.find("geometry");
    if (geometry != feature.end() && geometry->is_object() &&
        string_member(*geometry, "type") == "LineString") {
      return &feature;
    }
  }
  return nullptr;
}

std::optional<double> energy_property(const json& feature) {
  const auto properties = feature.find("properties");
  if (properties == feature.end() || !properties->is_object()) {
    return std::nullopt;
  }
  // energy_wh is tried before total_energy_wh; a value that is not a number counts as absent, and
  // the next key is tried.
  for (const char* key : {"energy_wh", "total_energy_wh"}) {
    const auto value = properties->find(key);
    if (value != properties->end() && value->is_number()) {
      return value->get<double>();
    }
  }
  return std::nullopt;
}

}  // namespace

common::Result<RouteFile> parse_route_geojson(std::string_view text) {
  // With exceptions off, invalid JSON yields a discarded value instead of throwing.
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    return common::Error("not valid JSON");
  }
  if (!document.is_object() || string_member(document, "type") != "FeatureCollection") {
    return common::Error("not a GeoJSON FeatureCollection");
  }
  const auto features = document.find("features");
  if (features == document.end() || !features->is_array()) {
    return common::Error("the FeatureCollection has no \"features\" array");
  }
  const json* feature = first_line_string(*features);
  if (feature == nullptr) {
    return common::Error("no feature with a LineString geometry");
  }
  const json& geometry = feature->at("geometry");
  const auto coordinates = geometry.find("coordinates");
  if (coordinates == geometry.end() || !coordinates->is_array()) {
    return common::Error("the LineString has no \"coordinates\" array");
  }
  RouteFile route;
  // An empty or one-point coordinates array passes here, and RouteLine::from_points rejects it
  // later.
  for (std::size_t i = 0; i < coordinates->size(); ++i) {
    auto point = point_from((*coordinates)[i], i);
    if (!point.ok()) {
      // The first bad coordinate stops parsing; the index in its message counts from zero.
      return std::move(point).error();
    }
    route.points.push_back(*point);
  }
  route.energy_wh = energy_property(*feature);
  return route;
}

common::Result<RouteFile> read_route_geojson(const std::filesystem::path& path) {
  auto file = common::FileMapping::open(path);
  if (!file.ok()) {
    // Only the underlying system error is kept, under a message naming the path.
    return common::Error("read route " + path.string(), std::move(file).error().system_error);
  }
  // The view points into the mapping, which stays open for the whole parse; the RouteFile returned
  // holds parsed values, not views.
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto route = parse_route_geojson(text);
  if (!route.ok()) {
    return std::move(route).error().with_context("read route " + path.string());
  }
  return route;
}

}  // namespace compute_node_sim
