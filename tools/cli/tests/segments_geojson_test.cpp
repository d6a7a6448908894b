/*
 * Tests that segments_geojson turns each road segment into one GeoJSON LineString feature. The
 * feature carries the segment's id, geometry and energy and elevation properties. An empty
 * response gives an empty FeatureCollection.
 */
#include "orvex_cli/segments_geojson.hpp"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvex_cli {
namespace {

TEST(SegmentsGeojsonTest, OneLineStringFeaturePerSegment) {
  routing::GetRoadSegmentsResponse response;
  routing::RoadSegment* segment = response.add_segments();
  // Source node 3'000'000, edge 7: beyond what a double holds exactly.
  segment->set_id((std::int64_t{3'000'000} << 32) + 7);
  segment->set_highway("primary");
  // The coordinates are a flat longitude, latitude sequence, and they are expected back as one
  // [lon, lat] pair per vertex.
  for (const double value : {9.51, 47.14, 9.52, 47.15}) segment->add_coordinates(value);
  segment->set_length_m(1234.5);
  segment->set_energy_wh(210.25);
  segment->set_energy_wh_per_km(170.3);
  segment->set_elevation_start_m(-1.0);
  segment->set_elevation_end_m(std::numeric_limits<double>::quiet_NaN());

  const nlohmann::json collection = nlohmann::json::parse(segments_geojson(response));
  EXPECT_EQ(collection["type"], "FeatureCollection");
  ASSERT_EQ(collection["features"].size(), 1U);
  const nlohmann::json& feature = collection["features"][0];
  EXPECT_EQ(feature["type"], "Feature");
  // (3,000,000 × 4,294,967,296) + 7 = 12884901888000007, which is above 2^53. So the id must be
  // written as a decimal string, because a JSON number would lose the final 7.
  EXPECT_EQ(feature["id"], "12884901888000007");
  EXPECT_EQ(feature["geometry"],
            nlohmann::json::parse(R"({"type":"LineString","coordinates":[[9.51,47.14],[9.52,47.15]]})"));
  const nlohmann::json& properties = feature["properties"];
  EXPECT_EQ(properties["highway"], "primary");
  EXPECT_EQ(properties["length_m"], 1234.5);
  EXPECT_EQ(properties["energy_wh"], 210.25);
  EXPECT_EQ(properties["energy_wh_per_km"], 170.3);
  // A negative elevation is a real value and stays a number.
  EXPECT_EQ(properties["elevation_start_m"], -1.0);
  // NaN has no JSON number form, so it must come out as null.
  EXPECT_TRUE(properties["elevation_end_m"].is_null());
}

TEST(SegmentsGeojsonTest, NoSegmentsIsAnEmptyCollection) {
  EXPECT_EQ(nlohmann::json::parse(segments_geojson({})),
            nlohmann::json::parse(R"({"type":"FeatureCollection","features":[]})"));
}

}  // namespace
}  // namespace orvex_cli
