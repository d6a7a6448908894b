#include "segment_key_set.hpp"

#include <random>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace orvex_router {
namespace {

TEST(SegmentKeySetTest, AgreesWithAnOrderedSetThroughGrowth) {
  // Few distinct nodes and ranks, so keys repeat often and collide in the
  // table; far more keys than the set was sized for, so it grows many times.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> node(0, 300);
  std::uniform_int_distribution<int> rank(0, 6);
  SegmentKeySet keys(4);
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>> reference;
  for (int draw = 0; draw < 50000; ++draw) {
    const SegmentKey key{node(random), node(random), static_cast<std::uint8_t>(rank(random))};
    const bool added = reference.emplace(key.low, key.high, key.rank).second;
    ASSERT_EQ(keys.insert(key), added) << key.low << " " << key.high << " " << int{key.rank};
  }
  EXPECT_GT(reference.size(), 40000U);
}

TEST(SegmentKeySetTest, EveryFieldTellsKeysApart) {
  SegmentKeySet keys(0);
  EXPECT_TRUE(keys.insert({1, 2, 0}));
  EXPECT_FALSE(keys.insert({1, 2, 0}));
  EXPECT_TRUE(keys.insert({1, 2, 6}));
  EXPECT_TRUE(keys.insert({2, 1, 0}));
  EXPECT_TRUE(keys.insert({1, 3, 0}));
  EXPECT_TRUE(keys.insert({0xFFFFFFFF, 0xFFFFFFFF, 255}));
  EXPECT_FALSE(keys.insert({0xFFFFFFFF, 0xFFFFFFFF, 255}));
}

}  // namespace
}  // namespace orvex_router
