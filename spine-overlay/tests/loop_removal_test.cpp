/*
 * Checks the loop cutter for node paths and the switch that can turn it off. remove_path_loops
 * rewrites a path in place, and loop_removal_switch maps an environment value to enabled or
 * disabled. remove_path_loops_unless_disabled joins the two and writes one diagnostic line to a
 * given stream whenever it removes nodes or skips. The last test records each write the stream
 * receives, to check the line arrives whole.
 */
#include "spine_overlay/loop_removal.hpp"

#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spine_overlay {
namespace {

// A node seen again three or more positions after its last sighting cuts everything after that
// sighting, up to and including the repeat. For {1, 2, 3, 4, 2, 5}, node 2 appears at positions 1
// and 4, so positions 2 to 4 go and {1, 2, 5} remains.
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

// Only an unset value, "0", or the text the test name counts as invalid keep removal enabled. Any
// other value, the empty string and "00" included, disables it.
TEST(LoopRemovalTest, TheSwitchIsOffUnlessSetToValidTextOtherThanZero) {
  struct Case {
    const char* value;
    LoopRemoval expected;
  };
  const Case cases[] = {
      {nullptr, LoopRemoval::enabled}, {"0", LoopRemoval::enabled},      {"\xff", LoopRemoval::enabled},
      {"1", LoopRemoval::disabled},    {"", LoopRemoval::disabled},      {"yes", LoopRemoval::disabled},
      {"00", LoopRemoval::disabled},   {"false", LoopRemoval::disabled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loop_removal_switch(c.value), c.expected) << (c.value == nullptr ? "unset" : c.value);
  }
}

// setenv and unsetenv change the process environment, and the second check relies on the variable
// being gone.
TEST(LoopRemovalTest, TheSwitchIsReadFromTheEnvironmentWhenAsked) {
  ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", "1", 1);
  EXPECT_EQ(loop_removal_from_environment(), LoopRemoval::disabled);
  ::unsetenv("ORVEX_DISABLE_LOOP_REMOVAL");
  EXPECT_EQ(loop_removal_from_environment(), LoopRemoval::enabled);
}

std::string run(std::vector<std::uint32_t>& path, LoopRemoval loop_removal) {
  std::ostringstream diagnostics;
  remove_path_loops_unless_disabled(path, loop_removal, diagnostics);
  return diagnostics.str();
}

// The line gives the node count before → after and the difference: 6 → 3 nodes, 3 removed. Running
// again on the cut path removes nothing and writes nothing. When disabled, the path keeps all six
// nodes.
TEST(LoopRemovalTest, WritesOneLineWhenItRemovesOrSkips) {
  std::vector<std::uint32_t> path{1, 2, 3, 4, 2, 5};
  EXPECT_EQ(run(path, LoopRemoval::enabled),
            "[spine-overlay] stitch::remove_path_loops collapsed 6 \u2192 3 nodes (3 removed)\n");
  EXPECT_EQ(path, (std::vector<std::uint32_t>{1, 2, 5}));
  EXPECT_EQ(run(path, LoopRemoval::enabled), "");  // nothing removed, nothing written

  path = {1, 2, 3, 4, 2, 5};
  EXPECT_EQ(run(path, LoopRemoval::disabled),
            "[spine-overlay] stitch::remove_path_loops SKIPPED via ORVEX_DISABLE_LOOP_REMOVAL (6 nodes "
            "preserved)\n");
  EXPECT_EQ(path.size(), 6u);
}

// A stream buffer that keeps every piece of text handed to it separately.
class PieceRecorder : public std::streambuf {
 public:
  const std::vector<std::string>& pieces() const { return pieces_; }

 protected:
  // Bulk writes arrive here. No put area is ever set, so every character the stream sends reaches
  // either this or overflow, and pieces match writes one for one.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pieces_.emplace_back(text, static_cast<std::size_t>(count));
    return count;
  }
  // Single characters arrive here. An end-of-file argument adds nothing, and not_eof reports
  // success either way.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pieces_.emplace_back(1, traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }

 private:
  std::vector<std::string> pieces_;
};

TEST(LoopRemovalTest, EachLineReachesTheStreamInOnePiece) {
  // Standard error is shared by every plan running at the same time: a line
  // handed over in pieces can be cut by another plan's line.
  for (const LoopRemoval loop_removal : {LoopRemoval::enabled, LoopRemoval::disabled}) {
    PieceRecorder recorder;
    std::ostream diagnostics(&recorder);
    std::vector<std::uint32_t> path{1, 2, 3, 4, 2, 5};
    remove_path_loops_unless_disabled(path, loop_removal, diagnostics);
    // One piece means the whole line was built before it was handed to the stream in a single
    // write.
    ASSERT_EQ(recorder.pieces().size(), 1u) << ::testing::PrintToString(recorder.pieces());
    EXPECT_TRUE(recorder.pieces()[0].starts_with("[spine-overlay] stitch::remove_path_loops "));
    EXPECT_TRUE(recorder.pieces()[0].ends_with(" removed)\n") ||
                recorder.pieces()[0].ends_with(" preserved)\n"));
  }
}

}  // namespace
}  // namespace spine_overlay
