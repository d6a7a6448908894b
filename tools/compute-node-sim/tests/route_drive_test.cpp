/*
 * Tests the route geometry and the drive model on a short L-shaped route that runs north from
 * kStart, then east. RouteLine places a point and heading at a distance along its segments, and
 * offset_point moves a point sideways of a heading. soc_at gives the charge from distance and
 * time. drive_state_at combines these into the vehicle's state after some seconds at the planned
 * speed.
 */
#include "compute_node_sim/route_drive.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "common/haversine.hpp"

namespace compute_node_sim {
namespace {

constexpr double kMetres = 1e-6;   // tolerance for distances, metres
constexpr double kDegrees = 1e-6;  // tolerance for headings and coordinates

double distance_m(GeoPoint a, GeoPoint b) {
  return common::haversine_m(a.latitude, a.longitude, b.latitude, b.longitude);
}

// Records a test failure if the points do not form a route, so each test can build its route
// inline.
RouteLine line(std::vector<GeoPoint> points) {
  auto route = RouteLine::from_points(std::move(points));
  EXPECT_TRUE(route.ok());
  return std::move(route).value();
}

// North from (47.0, 9.0), then east.
const GeoPoint kStart{47.0, 9.0};
// 0.01 degrees north of kStart, about 1.11 km.
const GeoPoint kCorner{47.01, 9.0};
// 0.01 degrees east of kCorner; at this latitude that leg is shorter than the northern one, about
// 0.76 km.
const GeoPoint kEnd{47.01, 9.01};

TEST(RouteLineTest, PlacesPointsAlongSegmentsWithTheirHeadings) {
  const RouteLine route = line({kStart, kCorner, kEnd});
  const double north = distance_m(kStart, kCorner);
  const double east = distance_m(kCorner, kEnd);
  EXPECT_NEAR(route.length_m(), north + east, kMetres);

  struct Case {
    double distance_m;
    GeoPoint point;
    double heading;
  };
  // At exactly the corner the heading is already the eastward segment's. Distances outside 0 to
  // length are clamped to the ends and keep the first or last segment's heading.
  const Case cases[] = {
      {0.0, kStart, 0.0},
      {north / 4.0, {47.0025, 9.0}, 0.0},
      {north, kCorner, bearing_degrees(kCorner, kEnd)},
      {north + east / 2.0, {47.01, 9.005}, bearing_degrees(kCorner, kEnd)},
      {north + east, kEnd, bearing_degrees(kCorner, kEnd)},
      // Outside the line: its ends.
      {-50.0, kStart, 0.0},
      {north + east + 1000.0, kEnd, bearing_degrees(kCorner, kEnd)},
  };
  for (const Case& c : cases) {
    const RouteLine::Placement placement = route.at_distance(c.distance_m);
    EXPECT_NEAR(placement.point.latitude, c.point.latitude, kDegrees) << c.distance_m;
    EXPECT_NEAR(placement.point.longitude, c.point.longitude, kDegrees) << c.distance_m;
    EXPECT_NEAR(placement.heading_degrees, c.heading, kDegrees) << c.distance_m;
  }
  // Eastward at this latitude: a little under 90 degrees on the great circle.
  EXPECT_NEAR(bearing_degrees(kCorner, kEnd), 90.0, 0.01);
}

TEST(RouteLineTest, RepeatedPointsDoNotBreakPlacement) {
  // Zero-length segments at both ends must not yield NaN. Even at 0 m, where the first segment is
  // empty, the heading must be the northward one.
  const RouteLine route = line({kStart, kStart, kCorner, kCorner});
  for (const double distance : {0.0, 10.0, route.length_m()}) {
    const RouteLine::Placement placement = route.at_distance(distance);
    EXPECT_FALSE(std::isnan(placement.point.latitude)) << distance;
    EXPECT_NEAR(placement.heading_degrees, 0.0, kDegrees) << distance;
  }
  EXPECT_NEAR(route.at_distance(route.length_m()).point.latitude, kCorner.latitude, kDegrees);
}

TEST(RouteLineTest, RefusesLinesWithoutLength) {
  // One point is refused outright. Two equal points are refused because the total length is zero.
  EXPECT_EQ(common::to_string(RouteLine::from_points({kStart}).error()), "a route needs at least two points");
  EXPECT_EQ(common::to_string(RouteLine::from_points({kStart, kStart}).error()), "the route has no length");
}

TEST(OffsetPointTest, MovesSidewaysOfTheHeadingByTheDistance) {
  struct Case {
    double heading;
    double lateral_m;
    double expected_bearing;  // from the point to the moved point
  };
  // A positive lateral_m moves to the right of the heading, at heading + 90 degrees, and a
  // negative one to the left. For example, heading 225 plus 90 gives 315.
  const Case cases[] = {
      {0.0, 100.0, 90.0},    // heading north, right is east
      {0.0, -100.0, 270.0},  // left is west
      {90.0, 40.0, 180.0},   // heading east, right is south
      {225.0, 75.0, 315.0},  // heading south-west, right is north-west
  };
  for (const Case& c : cases) {
    const GeoPoint moved = offset_point(kStart, c.heading, c.lateral_m);
    EXPECT_NEAR(distance_m(kStart, moved), std::abs(c.lateral_m), 1e-3) << c.heading << " " << c.lateral_m;
    EXPECT_NEAR(bearing_degrees(kStart, moved), c.expected_bearing, 1e-3) << c.heading << " " << c.lateral_m;
  }
  // A zero offset must return the point exactly equal, with no change from rounding.
  EXPECT_EQ(offset_point(kStart, 45.0, 0.0), kStart);
}

TEST(DriveTest, StateOfChargeFallsWithDistanceAndTheDrop) {
  const RouteLine route = line({kStart, kCorner});
  DrivePlan plan;
  // 7500 Wh of a 75 kWh battery is 10 percent over the whole route, so charge falls linearly with
  // distance from 80 to 70. The 12-point drop applies from 60 s on.
  plan.energy_wh = 7500.0;
  plan.battery_kwh = 75.0;
  plan.start_soc_percent = 80.0;
  plan.soc_drop_percent = 12.0;
  plan.soc_drop_at_s = 60.0;
  struct Case {
    double fraction;
    double elapsed_s;
    double expected;
  };
  // Worked: half the route at 30 s gives 80 - 5 = 75, and the full route at 60 s gives 70 - 12 =
  // 58. A quarter of the route at 61 s gives 80 - 2.5 - 12 = 65.5, so the drop depends on time,
  // not distance.
  const Case cases[] = {
      {0.0, 0.0, 80.0},  {0.5, 30.0, 75.0},  {1.0, 59.9, 70.0},
      {1.0, 60.0, 58.0}, {0.25, 61.0, 65.5},  // the drop stays
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(soc_at(route, plan, c.fraction * route.length_m(), c.elapsed_s), c.expected, 1e-9)
        << c.fraction << " at " << c.elapsed_s << " s";
  }
  // Not clamped: more energy than the battery holds goes below zero.
  plan.energy_wh = 90000.0;
  plan.soc_drop_percent = 0.0;
  // 90000 Wh of 75 kWh is 120 points, so 80 - 120 = -40.
  EXPECT_NEAR(soc_at(route, plan, route.length_m(), 0.0), -40.0, 1e-9);
}

TEST(DriveTest, MovesAtTheSpeedAndStopsAtTheEnd) {
  const RouteLine route = line({kStart, kCorner, kEnd});
  DrivePlan plan;
  plan.speed_kmh = 36.0;  // 10 m/s
  plan.energy_wh = 1500.0;
  // 1500 Wh of 50 kWh is 3 points for the whole route. At 300 m the charge is therefore 90 - 3 *
  // 300 / length, and at the end it is 87.
  plan.battery_kwh = 50.0;
  plan.start_soc_percent = 90.0;
  plan.start_odometer_km = 1200.0;

  const DriveState after_30_s = drive_state_at(route, plan, 30.0);
  EXPECT_NEAR(after_30_s.distance_m, 300.0, kMetres);
  EXPECT_NEAR(distance_m(kStart, after_30_s.position), 300.0, 1e-3);
  EXPECT_NEAR(after_30_s.heading_degrees, 0.0, kDegrees);
  EXPECT_EQ(after_30_s.speed_kmh, 36.0);
  EXPECT_FALSE(after_30_s.arrived);
  EXPECT_NEAR(after_30_s.odometer_fused_km, 1200.3, 1e-9);
  EXPECT_NEAR(after_30_s.soc_percent, 90.0 - 3.0 * 300.0 / route.length_m(), 1e-9);

  // An hour at 10 m/s is 36 km, far past the roughly 1.87 km route. The car stops at the end and
  // reports speed 0, the full distance and the full energy use.
  const DriveState parked = drive_state_at(route, plan, 3600.0);
  EXPECT_TRUE(parked.arrived);
  EXPECT_EQ(parked.speed_kmh, 0.0);
  EXPECT_NEAR(parked.distance_m, route.length_m(), kMetres);
  EXPECT_NEAR(parked.position.latitude, kEnd.latitude, kDegrees);
  EXPECT_NEAR(parked.position.longitude, kEnd.longitude, kDegrees);
  EXPECT_NEAR(parked.soc_percent, 87.0, 1e-9);
  EXPECT_NEAR(parked.odometer_fused_km, 1200.0 + route.length_m() / 1000.0, 1e-9);
}

TEST(DriveTest, LeavesTheRouteSidewaysFromTheOffsetDistanceOn) {
  const RouteLine route = line({kStart, kCorner});
  DrivePlan plan;
  plan.speed_kmh = 36.0;
  plan.offset_m = 120.0;
  // The sideways offset applies only from 500 m along the route; before that point the position
  // lies on the line itself.
  plan.offset_from_m = 500.0;
  const DriveState before = drive_state_at(route, plan, 49.0);  // 490 m
  EXPECT_NEAR(distance_m(kStart, before.position), 490.0, 1e-3);
  const DriveState after = drive_state_at(route, plan, 60.0);  // 600 m
  const GeoPoint on_route = route.at_distance(600.0).point;
  EXPECT_NEAR(distance_m(on_route, after.position), 120.0, 1e-3);
  EXPECT_NEAR(bearing_degrees(on_route, after.position), 90.0, 1e-3);  // to the right of northward
  EXPECT_NEAR(after.distance_m, 600.0, kMetres);  // the distance driven is still along the route
}

}  // namespace
}  // namespace compute_node_sim
