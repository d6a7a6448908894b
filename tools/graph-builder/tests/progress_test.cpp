// The graph builder's progress display: a bar with the item count on a
// terminal, a line at each quarter of a long phase elsewhere.
#include <sstream>

#include <gtest/gtest.h>

#include "graph_builder/graph_build.hpp"

namespace graph_builder {
namespace {

using common::Progress;
using namespace std::chrono_literals;

TEST(ProgressTest, QuietLinesWhenNotATerminal) {
  std::ostringstream out;
  Progress::Clock::time_point now{};
  Progress progress(out, false, kGraphBuildProgressStyle, [&now] { return now; });
  progress.start_phase("pass 2/3: ways");
  progress.update(50, 100, 20000);  // within the first 5 s: no line
  now += 6s;
  progress.update(60, 100, 24000);
  progress.update(70, 100, 28000);  // the same quarter: no second line
  progress.update(100, 100, 40117);
  progress.finish_phase("40,117 ways");
  EXPECT_EQ(out.str(),
            "pass 2/3: ways: 50% (24,000 so far)\n"
            "pass 2/3: ways: 40,117 ways (6.0 s)\n");
}

TEST(ProgressTest, BarOnATerminal) {
  std::ostringstream out;
  Progress progress(out, true, kGraphBuildProgressStyle);
  progress.start_phase("pass 3/3: nodes");
  progress.update(100, 100, 342692);
  const std::string bar = out.str();
  EXPECT_EQ(bar, "\rpass 3/3: nodes              [##############################] 100%  342,692");
  progress.finish_phase("done");
  const std::string text = out.str();
  EXPECT_NE(text.find("\r\033[Kpass 3/3: nodes: done ("), std::string::npos) << text;
}

}  // namespace
}  // namespace graph_builder
