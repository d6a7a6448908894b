/*
 * Checks plan_geojson by parsing its output back: a route LineString comes first, followed by leg,
 * maneuver, charge-stop and via features that are told apart by a kind property, all in
 * [longitude, latitude] order and taken from the shared fixture trip. A second test covers numbers
 * that JSON cannot hold and a plan with no data at all.
 */
#include "orvex_cli/plan_geojson.hpp"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plan_fixture.hpp"

namespace orvex_cli {
namespace {

using nlohmann::json;

// Keeps the matching features in their original order, so index 0 is the first of that kind in the
// collection.
std::vector<json> features_of_kind(const json& collection, const std::string& kind) {
  std::vector<json> found;
  for (const json& feature : collection["features"]) {
    if (feature["properties"]["kind"] == kind) found.push_back(feature);
  }
  return found;
}

// Coordinates of the fixture vertices from through to, both included, in GeoJSON's longitude-first
// order; for example, east_line(0, 2) is [9.0, 47.0], [9.01, 47.0], [9.02, 47.0].
json east_line(int from, int to) {
  json coordinates = json::array();
  for (int i = from; i <= to; ++i) coordinates.push_back({9.0 + 0.01 * i, 47.0});
  return coordinates;
}

TEST(PlanGeojsonTest, RouteFirstThenLegsManeuversChargersAndVias) {
  const json collection = json::parse(plan_geojson(testing::charging_trip()));
  EXPECT_EQ(collection["type"], "FeatureCollection");
  const json& route = collection["features"][0];
  EXPECT_EQ(route["properties"]["kind"], "route");
  EXPECT_EQ(route["geometry"]["type"], "LineString");
  EXPECT_EQ(route["geometry"]["coordinates"], east_line(0, 4));  // [longitude, latitude]
  EXPECT_EQ(route["properties"]["distance_m"], 3100.0);
  EXPECT_EQ(route["properties"]["time_s"], 5400.0);
  EXPECT_EQ(route["properties"]["energy_wh"], 12340.0);
  EXPECT_EQ(route["properties"]["arrival_soc_percent"], 43.21);

  const auto legs = features_of_kind(collection, "leg");
  ASSERT_EQ(legs.size(), 2u);
  // The legs split at the middle vertex, where the charge stop lies, and both legs include that
  // vertex.
  EXPECT_EQ(legs[0]["geometry"]["coordinates"], east_line(0, 2));
  EXPECT_EQ(legs[1]["geometry"]["coordinates"], east_line(2, 4));
  EXPECT_EQ(legs[1]["properties"]["leg"], 2);
  EXPECT_EQ(legs[1]["properties"]["distance_m"], 1500.0);
  EXPECT_EQ(legs[1]["properties"]["departure_soc_percent"], 85.0);
  EXPECT_EQ(legs[1]["properties"]["end_label"], "destination");

  const auto maneuvers = features_of_kind(collection, "maneuver");
  ASSERT_EQ(maneuvers.size(), 3u);
  // Each maneuver point is exactly a route vertex: 760 m lands on vertex 1, 2400 m on vertex 3 and
  // 3100 m on the last one.
  EXPECT_EQ(maneuvers[0]["geometry"], json({{"type", "Point"}, {"coordinates", east_line(1, 1)[0]}}));
  EXPECT_EQ(maneuvers[0]["properties"]["id"], 1);
  EXPECT_EQ(maneuvers[0]["properties"]["maneuver_kind"], 3);
  EXPECT_EQ(maneuvers[0]["properties"]["text"], "Turn right onto Mill Lane");
  EXPECT_EQ(maneuvers[0]["properties"]["distance_along_m"], 760.0);
  EXPECT_EQ(maneuvers[1]["geometry"]["coordinates"], east_line(3, 3)[0]);
  EXPECT_EQ(maneuvers[1]["properties"]["text"], "Take exit toward Harbour");
  EXPECT_EQ(maneuvers[2]["geometry"]["coordinates"], east_line(4, 4)[0]);

  const auto stops = features_of_kind(collection, "charge_stop");
  ASSERT_EQ(stops.size(), 1u);
  // The charger keeps its own point off the route line rather than snapping to a vertex.
  EXPECT_EQ(stops[0]["geometry"]["coordinates"], json({9.02, 47.001}));
  EXPECT_EQ(stops[0]["properties"]["station_label"], "Hub A&B <Nord>");
  EXPECT_EQ(stops[0]["properties"]["station_id"], 4711);
  EXPECT_EQ(stops[0]["properties"]["arrival_soc_percent"], 12.5);
  EXPECT_EQ(stops[0]["properties"]["departure_soc_percent"], 85.0);
  EXPECT_EQ(stops[0]["properties"]["charge_time_s"], 1500.0);
  EXPECT_EQ(stops[0]["properties"]["user_requested"], true);

  const auto vias = features_of_kind(collection, "via");
  ASSERT_EQ(vias.size(), 1u);
  EXPECT_EQ(vias[0]["properties"]["label"], "via 1");
  EXPECT_EQ(vias[0]["geometry"]["coordinates"], json({9.01, 47.0}));
}

TEST(PlanGeojsonTest, NonFiniteNumbersAreNullAndAnEmptyPlanIsAnEmptyRoute) {
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  // JSON has no infinity or NaN, so these values must come out as null for the document to stay
  // parseable.
  plan.set_total_energy_wh(std::numeric_limits<double>::infinity());
  plan.set_arrival_soc_percent(std::numeric_limits<double>::quiet_NaN());
  const json collection = json::parse(plan_geojson(plan));
  EXPECT_TRUE(collection["features"][0]["properties"]["energy_wh"].is_null());
  EXPECT_TRUE(collection["features"][0]["properties"]["arrival_soc_percent"].is_null());

  // A default plan still yields the route feature, only with an empty coordinate array.
  const json empty = json::parse(plan_geojson({}));
  ASSERT_EQ(empty["features"].size(), 1u);
  EXPECT_EQ(empty["features"][0]["geometry"]["coordinates"], json::array());
}

}  // namespace
}  // namespace orvex_cli
