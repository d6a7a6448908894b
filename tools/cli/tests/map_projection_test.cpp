/*
 * Tests MapProjection, which maps latitude and longitude inside a MapBox to pixel coordinates in a
 * picture of a given width and height. It also tests the static helpers that fit pictures and
 * boxes to each other's shape. Ground distances are built by converting metres to degrees on a
 * spherical Earth. The checks show that east-west degrees are scaled by the cosine of latitude, so
 * a metre is equally long in both directions. bounding_box builds a box around points using a
 * proportional margin with a minimum.
 */
#include "orvex_cli/map_projection.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "common/haversine.hpp"

namespace orvex_cli {
namespace {

// Metres in one degree of latitude: the arc length of a degree on a sphere of radius
// kEarthRadiusM.
constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;

// Straight-line distance in pixels between two projected points.
double pixel_distance(PicturePoint a, PicturePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(MapProjectionTest, AKilometreIsAsLongEastAsNorth) {
  // At 60° N a degree of longitude is half a degree of latitude on the ground.
  const MapBox box{59.9, 9.8, 60.1, 10.2};
  const MapProjection projection(box, 800.0, 800.0);
  const MapPoint centre{60.0, 10.0};
  const MapPoint north{60.0 + 1000.0 / kMetresPerDegree, 10.0};
  // Dividing by cos 60° = 0.5 doubles the degrees, so this point is also 1000 m from the centre on
  // the ground.
  const MapPoint east{60.0, 10.0 + 1000.0 / (kMetresPerDegree * std::cos(60.0 * common::kDegToRad))};
  const double north_px = pixel_distance(projection.project(centre), projection.project(north));
  const double east_px = pixel_distance(projection.project(centre), projection.project(east));
  EXPECT_NEAR(east_px / north_px, 1.0, 1e-3);
  // pixels_per_metre matches the north-south scale, since 1000 m north spans exactly north_px
  // pixels.
  EXPECT_NEAR(projection.pixels_per_metre() * 1000.0, north_px, 1e-6);
}

TEST(MapProjectionTest, NorthIsUpAndTheBoxIsFittedAndCentred) {
  // 0.4° × cos 60° = 0.2° wide and 0.1° tall: the width limits the scale.
  const MapBox box{59.95, 9.8, 60.05, 10.2};
  // The 800 px width covers 0.2 ground degrees, which is 4000 px per degree. The 0.1° height then
  // takes 400 px, centred between y 200 and y 600.
  const MapProjection projection(box, 800.0, 800.0);
  const PicturePoint north_west = projection.project({box.max_latitude, box.min_longitude});
  const PicturePoint south_east = projection.project({box.min_latitude, box.max_longitude});
  EXPECT_NEAR(north_west.x, 0.0, 1e-6);
  EXPECT_NEAR(south_east.x, 800.0, 1e-6);
  EXPECT_LT(north_west.y, south_east.y);  // north is up
  EXPECT_NEAR(north_west.y, 200.0, 0.5);  // half as tall as wide, centred
  EXPECT_NEAR(south_east.y, 600.0, 0.5);
  const PicturePoint centre = projection.project({60.0, 10.0});
  EXPECT_NEAR(centre.x, 400.0, 1e-6);
  EXPECT_NEAR(centre.y, 400.0, 1e-6);
}

TEST(MapProjectionTest, FittedHeightKeepsTheShapeWithinLimits) {
  const MapBox wide{59.95, 9.8, 60.05, 10.2};  // 2 : 1
  const MapBox tall{59.8, 9.9, 60.2, 10.1};    // 1 : 4
  const MapBox square{59.9, 9.8, 60.1, 10.2};  // 1 : 1
  // fitted_height returns the height that keeps the box's ground shape at the given width, clamped
  // to the minimum and maximum. The wide box gives 800/2 = 400. The tall box gives 800 × 4 = 3200,
  // cut to 1000. With a minimum of 500, the wide box's 400 is raised to 500.
  EXPECT_NEAR(MapProjection::fitted_height(wide, 800.0, 100.0, 1000.0), 400.0, 0.5);
  EXPECT_NEAR(MapProjection::fitted_height(square, 800.0, 100.0, 1000.0), 800.0, 1.0);
  EXPECT_EQ(MapProjection::fitted_height(tall, 800.0, 100.0, 1000.0), 1000.0);
  EXPECT_EQ(MapProjection::fitted_height(wide, 800.0, 500.0, 1000.0), 500.0);
  // A box with zero longitude span has no finite aspect ratio and gets the maximum height.
  EXPECT_EQ(MapProjection::fitted_height(MapBox{60.0, 10.0, 60.1, 10.0}, 800.0, 100.0, 1000.0), 1000.0);
}

TEST(MapProjectionTest, ShownBoxHasThePicturesShape) {
  struct Case {
    MapBox box;
    double width, height;
  };
  const Case cases[] = {
      {{59.8, 9.9, 60.2, 10.1}, 800.0, 400.0},    // 1 : 4 box in a 2 : 1 picture: grows east-west
      {{59.95, 9.8, 60.05, 10.2}, 400.0, 800.0},  // 2 : 1 box in a 1 : 2 picture: grows north-south
      {{59.9, 9.8, 60.1, 10.2}, 500.0, 500.0},    // already square
  };
  for (const Case& c : cases) {
    // shown_box widens only the axis that is too short for the picture's shape, so each result
    // contains the requested box.
    const MapBox shown = MapProjection::shown_box(c.box, c.width, c.height);
    EXPECT_LE(shown.min_latitude, c.box.min_latitude);
    EXPECT_GE(shown.max_latitude, c.box.max_latitude);
    EXPECT_LE(shown.min_longitude, c.box.min_longitude);
    EXPECT_GE(shown.max_longitude, c.box.max_longitude);
    // Its corners are the picture's corners.
    const MapProjection projection(shown, c.width, c.height);
    const PicturePoint north_west = projection.project({shown.max_latitude, shown.min_longitude});
    const PicturePoint south_east = projection.project({shown.min_latitude, shown.max_longitude});
    EXPECT_NEAR(north_west.x, 0.0, 1e-6);
    EXPECT_NEAR(north_west.y, 0.0, 1e-6);
    EXPECT_NEAR(south_east.x, c.width, 1e-6);
    EXPECT_NEAR(south_east.y, c.height, 1e-6);
  }
}

TEST(MapProjectionTest, BoundingBoxWithMargins) {
  const std::vector<MapPoint> points{{47.0, 9.0}, {47.2, 9.1}, {47.1, 9.4}};
  // Margins are 0.1 of each span. Latitude 47.0 to 47.2 spans 0.2 and gains 0.02 on each side;
  // longitude 9.0 to 9.4 spans 0.4 and gains 0.04.
  const MapBox box = bounding_box(points, 0.1, 0.001);
  EXPECT_NEAR(box.min_latitude, 46.98, 1e-9);
  EXPECT_NEAR(box.max_latitude, 47.22, 1e-9);
  EXPECT_NEAR(box.min_longitude, 8.96, 1e-9);
  EXPECT_NEAR(box.max_longitude, 9.44, 1e-9);
  // A single point still gets the least margin.
  const MapBox around = bounding_box(std::vector<MapPoint>{{47.0, 9.0}}, 0.1, 0.003);
  EXPECT_NEAR(around.max_latitude - around.min_latitude, 0.006, 1e-12);
  EXPECT_NEAR(around.max_longitude - around.min_longitude, 0.006, 1e-12);
  // With no points, the box comes back as zeros.
  const MapBox empty = bounding_box({}, 0.1, 0.003);
  EXPECT_EQ(empty.min_latitude, 0.0);
  EXPECT_EQ(empty.max_longitude, 0.0);
}

}  // namespace
}  // namespace orvex_cli
