/*
 * Tests reading a route from GeoJSON. parse_route_geojson picks the first feature with a
 * LineString geometry and turns its [longitude, latitude] coordinates into GeoPoint
 * latitude-longitude pairs. It reads an optional energy figure from that same feature's
 * properties. The error cases fix the exact message for each kind of malformed input.
 * read_route_geojson adds the path and the OS error text when the file cannot be read.
 */
#include "compute_node_sim/route_file.hpp"

#include <string>

#include <gtest/gtest.h>

namespace compute_node_sim {
namespace {

TEST(RouteFileTest, TakesTheFirstLineStringAndItsEnergy) {
  const std::string text = R"({
    "type": "FeatureCollection",
    "features": [
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [9.1, 47.1]}, "properties": {}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[9.5, 47.1, 455.0], [9.51, 47.12]]},
       "properties": {"distance_m": 2300.5, "energy_wh": 412.5}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]},
       "properties": {"energy_wh": 1}}
    ]})";
  const auto route = parse_route_geojson(text);
  ASSERT_TRUE(route.ok()) << common::to_string(route.error());
  // The Point feature before it and the second LineString after it are ignored. The third value,
  // altitude, is dropped, and each pair is swapped from [lon, lat] to {lat, lon}.
  EXPECT_EQ(route->points, (std::vector<GeoPoint>{{47.1, 9.5}, {47.12, 9.51}}));
  // The energy comes from the chosen feature, not from the later one with energy_wh 1.
  EXPECT_EQ(route->energy_wh, 412.5);
}

TEST(RouteFileTest, EnergyFromEitherPropertyOrNone) {
  struct Case {
    std::string properties;
    std::optional<double> energy_wh;
  };
  // energy_wh wins over total_energy_wh when both are present. Other names, non-numeric values and
  // null properties all leave the energy empty without failing the parse.
  const Case cases[] = {
      {R"({"total_energy_wh": 9000})", 9000.0},
      {R"({"energy_wh": 12.5, "total_energy_wh": 9000})", 12.5},
      {R"({"energy_kwh": 9})", std::nullopt},
      {R"({"energy_wh": "9000"})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string text = R"({"type": "FeatureCollection", "features": [{"type": "Feature",
        "geometry": {"type": "LineString", "coordinates": [[9.5, 47.1], [9.51, 47.12]]}, "properties": )" +
                             c.properties + "}]}";
    const auto route = parse_route_geojson(text);
    ASSERT_TRUE(route.ok()) << c.properties << ": " << common::to_string(route.error());
    EXPECT_EQ(route->energy_wh, c.energy_wh) << c.properties;
  }
}

TEST(RouteFileTest, SaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Features that are not objects, or whose geometry type is not the string "LineString", are
  // skipped rather than reported, so such a list ends in the general no-LineString error. A
  // coordinate with one number fails and names its index.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"type": "Feature", "geometry": {"type": "LineString", "coordinates": []}})",
       "not a GeoJSON FeatureCollection"},
      {R"({"type": 5, "features": []})", "not a GeoJSON FeatureCollection"},
      {R"({"type": "FeatureCollection"})", "the FeatureCollection has no \"features\" array"},
      {R"({"type": "FeatureCollection", "features": [7, {"geometry": {"type": ["LineString"]}}]})",
       "no feature with a LineString geometry"},
      {R"({"type": "FeatureCollection", "features": [{"geometry": {"type": "Point", "coordinates": [1, 2]}}]})",
       "no feature with a LineString geometry"},
      {R"({"type": "FeatureCollection", "features": [{"geometry": {"type": "LineString"}}]})",
       "the LineString has no \"coordinates\" array"},
      {R"({"type": "FeatureCollection", "features": [{"geometry": {"type": "LineString",
          "coordinates": [[9.5, 47.1], [9.5]]}}]})",
       "coordinate 1 is not a [longitude, latitude] pair"},
      // Latitude first by mistake: 95 degrees north does not exist.
      {R"({"type": "FeatureCollection", "features": [{"geometry": {"type": "LineString",
          "coordinates": [[47.1, 95.0], [47.2, 9.5]]}}]})",
       "coordinate 0 [47.1, 95] is outside the world"},
  };
  for (const Case& c : cases) {
    const auto route = parse_route_geojson(c.text);
    ASSERT_FALSE(route.ok()) << c.text;
    EXPECT_EQ(common::to_string(route.error()), c.error) << c.text;
  }
}

TEST(RouteFileTest, MissingFileNamesThePath) {
  const auto route = read_route_geojson("/nonexistent/trip.geojson");
  // The path is prefixed as context, and the OS reason follows with its errno.
  ASSERT_FALSE(route.ok());
  EXPECT_EQ(common::to_string(route.error()),
            "read route /nonexistent/trip.geojson: No such file or directory (errno 2)");
}

}  // namespace
}  // namespace compute_node_sim
