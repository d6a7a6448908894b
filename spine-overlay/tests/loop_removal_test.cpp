#include "spine_overlay/loop_removal.hpp"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

namespace spine_overlay {
namespace {

TEST(LoopRemovalTest, CutsLoopsOfThreeOrMorePositions) {
  struct Case {
    std::vector<std::uint32_t> path;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}},
      {{1, 2, 1, 3}, {1, 2, 1, 3}},  // a there-and-back is kept
      {{1, 2, 3, 4, 2, 5}, {1, 2, 5}},
      {{1, 2, 3, 1}, {1}},
      {{9, 1, 2, 3, 1, 4, 5, 6, 4, 7}, {9, 1, 4, 7}},  // two loops, cut one after the other
      {{1, 2, 1, 2, 3, 4, 5, 2, 6}, {1, 2, 1, 2, 6}},  // the last sighting counts: 2 at 3, then at 7
      {{5, 6, 7, 8, 6, 9, 5}, {5}},                    // after the first cut, 5 repeats 3 apart
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> path = c.path;
    remove_path_loops(path);
    EXPECT_EQ(path, c.expected) << ::testing::PrintToString(c.path);
  }
}

class LoopRemovalSwitchTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("ORVEX_DISABLE_LOOP_REMOVAL"); }

  std::string run(std::vector<std::uint32_t>& path) {
    std::ostringstream diagnostics;
    remove_path_loops_unless_disabled(path, diagnostics);
    return diagnostics.str();
  }
};

TEST_F(LoopRemovalSwitchTest, RunsUnlessSetToSomethingOtherThanZero) {
  std::vector<std::uint32_t> path{1, 2, 3, 4, 2, 5};
  EXPECT_EQ(run(path), "[spine-overlay] stitch::remove_path_loops collapsed 6 \u2192 3 nodes (3 removed)\n");
  EXPECT_EQ(path, (std::vector<std::uint32_t>{1, 2, 5}));
  EXPECT_EQ(run(path), "");  // nothing removed, nothing written

  ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", "0", 1);
  path = {1, 2, 3, 1};
  EXPECT_NE(run(path), "");
  EXPECT_EQ(path, (std::vector<std::uint32_t>{1}));

  ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", "\xff", 1);  // not valid text: removal runs
  path = {1, 2, 3, 1};
  run(path);
  EXPECT_EQ(path, (std::vector<std::uint32_t>{1}));

  for (const char* value : {"1", "", "yes"}) {
    ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", value, 1);
    path = {1, 2, 3, 4, 2, 5};
    EXPECT_EQ(run(path),
              "[spine-overlay] stitch::remove_path_loops SKIPPED via ORVEX_DISABLE_LOOP_REMOVAL (6 nodes "
              "preserved)\n")
        << '"' << value << '"';
    EXPECT_EQ(path.size(), 6u);
  }
}

}  // namespace
}  // namespace spine_overlay
