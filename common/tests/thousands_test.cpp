/*
 * Checks group_thousands, which puts a comma before every three digits counted from the right,
 * from 0 up to the largest 64-bit unsigned value.
 */
#include "common/thousands.hpp"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ThousandsTest, GroupsOfThreeDigitsFromTheRight) {
  EXPECT_EQ(group_thousands(0), "0");
  EXPECT_EQ(group_thousands(999), "999");
  EXPECT_EQ(group_thousands(1000), "1,000");
  EXPECT_EQ(group_thousands(342692), "342,692");
  EXPECT_EQ(group_thousands(1234567890), "1,234,567,890");
  EXPECT_EQ(group_thousands(18446744073709551615ULL), "18,446,744,073,709,551,615");
}

}  // namespace
}  // namespace common
