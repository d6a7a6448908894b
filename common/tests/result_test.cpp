/*
 * Tests common's Result and Status. A function returning Result<int> yields either its value or an
 * Error built from a message. A move-only value can be taken out of an rvalue Result. A
 * default-built Status is OK.
 */
#include "common/result.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

Result<int> parse_positive(int value) {
  if (value <= 0) {
    return Error("not positive");
  }
  return value;
}

TEST(ResultTest, HoldsValueOrError) {
  auto good = parse_positive(3);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);

  auto bad = parse_positive(-1);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "not positive");
}

TEST(ResultTest, MovesOutMoveOnlyValues) {
  Result<std::unique_ptr<std::string>> result(std::make_unique<std::string>("mapped"));
  // std::move makes this an rvalue call; a unique_ptr cannot be copied, so the value has to be
  // moved out of the result.
  std::unique_ptr<std::string> owned = std::move(result).value();
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(*owned, "mapped");
}

TEST(ResultTest, StatusWithoutValue) {
  Status fine;
  EXPECT_TRUE(fine.ok());
  Status failed(Error("bind failed"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "bind failed");
}

}  // namespace
}  // namespace common
