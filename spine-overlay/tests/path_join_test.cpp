/*
 * Checks that concat_u32 and concat_osm append a path, drop its first element only when it repeats
 * the current last one, and handle an empty path on either side.
 */
#include "spine_overlay/path_join.hpp"

#include <gtest/gtest.h>

namespace spine_overlay {
namespace {

TEST(PathJoinTest, JunctionElementIsNotRepeated) {
  struct Case {
    std::vector<std::uint32_t> path;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> joined;
  };
  const Case cases[] = {
      {{1, 2, 3}, {3, 4}, {1, 2, 3, 4}},
      {{1, 2, 3}, {5, 6}, {1, 2, 3, 5, 6}},
      {{1, 2, 3}, {}, {1, 2, 3}},
      {{}, {7, 8}, {7, 8}},
      {{4}, {4}, {4}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> path = c.path;
    concat_u32(path, c.next);
    EXPECT_EQ(path, c.joined);
  }
  std::vector<std::int64_t> ids{-5, 10};
  concat_osm(ids, {10, 11});
  EXPECT_EQ(ids, (std::vector<std::int64_t>{-5, 10, 11}));
}

}  // namespace
}  // namespace spine_overlay
