#include "orvex_cli/route_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "plan_fixture.hpp"

namespace orvex_cli {
namespace {

using ::testing::ElementsAre;

constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;

// Vertices due north of (47, 9) at the given distances in metres.
std::vector<MapPoint> north_at(std::initializer_list<double> metres) {
  std::vector<MapPoint> points;
  for (const double m : metres) points.push_back({47.0 + m / kMetresPerDegree, 9.0});
  return points;
}

TEST(RouteLineTest, DistancesAreScaledToThePlansMeasure) {
  // 1000 m by great circle, 500 m by the plan: every distance halves.
  const RouteLine line(north_at({0.0, 100.0, 200.0, 1000.0}), 500.0);
  EXPECT_NEAR(line.distance_at(1), 50.0, 1e-6);
  EXPECT_NEAR(line.distance_at(3), 500.0, 1e-6);
  // 90 m along the plan lies nearest to vertex 2 (100 m), not vertex 1.
  EXPECT_EQ(line.vertex_at(90.0), 2u);
}

TEST(RouteLineTest, NearestVertex) {
  const RouteLine line(north_at({0.0, 100.0, 200.0, 1000.0}), 1000.0);
  const std::pair<double, std::size_t> cases[] = {
      {-50.0, 0}, {0.0, 0},   {49.0, 0},  {50.0, 0},  // a tie goes to the earlier vertex
      {51.0, 1},  {550.0, 2}, {650.0, 3}, {1000.0, 3}, {5000.0, 3},
  };
  for (const auto& [distance, vertex] : cases) EXPECT_EQ(line.vertex_at(distance), vertex) << distance;
}

TEST(RouteLineTest, WithoutAPlanMeasureTheGreatCircleMeasureStays) {
  for (const double total : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const RouteLine line(north_at({0.0, 100.0, 300.0}), total);
    EXPECT_NEAR(line.distance_at(2), 300.0, 1e-6) << total;
  }
  const RouteLine empty({}, 100.0);
  EXPECT_EQ(empty.vertex_at(10.0), 0u);
  EXPECT_TRUE(empty.leg_ranges(std::vector{100.0}).empty());
}

TEST(RouteLineTest, LegsSplitTheLineAtTheirEnds) {
  const RouteLine line(north_at({0.0, 100.0, 200.0, 300.0, 400.0, 500.0}), 500.0);
  EXPECT_THAT(line.leg_ranges(std::vector{200.0, 300.0}), ElementsAre(VertexRange{0, 2}, VertexRange{2, 5}));
  // The last leg ends at the last vertex even when the lengths fall short,
  // and a leg of no length is a single vertex.
  EXPECT_THAT(line.leg_ranges(std::vector{100.0, 0.0, 250.0}),
              ElementsAre(VertexRange{0, 1}, VertexRange{1, 1}, VertexRange{1, 5}));
  EXPECT_THAT(line.leg_ranges(std::vector{500.0}), ElementsAre(VertexRange{0, 5}));
  EXPECT_TRUE(line.leg_ranges({}).empty());
}

TEST(RouteLineTest, ReadsThePlansPolylineAndTotal) {
  const RouteLine line(testing::charging_trip());
  ASSERT_EQ(line.points().size(), 5u);
  EXPECT_DOUBLE_EQ(line.points()[4].longitude, 9.04);
  EXPECT_NEAR(line.distance_at(4), 3100.0, 1e-6);
  EXPECT_EQ(line.vertex_at(1600.0), 2u);
}

}  // namespace
}  // namespace orvex_cli
