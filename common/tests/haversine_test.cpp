#include "common/haversine.hpp"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(HaversineTest, KnownDistances) {
  // One degree of latitude is R × π / 180.
  EXPECT_NEAR(haversine_m(0.0, 0.0, 1.0, 0.0), 111194.92664455873, 1e-6);
  EXPECT_DOUBLE_EQ(haversine_m(47.1, 9.5, 47.1, 9.5), 0.0);
}

TEST(HaversineTest, IsSymmetricAndFollowsTheFormulaOrder) {
  const double forward = haversine_m(47.05, 9.47, 47.27, 9.63);
  const double backward = haversine_m(47.27, 9.63, 47.05, 9.47);
  EXPECT_DOUBLE_EQ(forward, backward);
  // Antipodes: asin(1) exactly, so half the circumference.
  EXPECT_DOUBLE_EQ(haversine_m(0.0, 0.0, 0.0, 180.0), 12742000.0 * 1.5707963267948966);
}

}  // namespace
}  // namespace common
