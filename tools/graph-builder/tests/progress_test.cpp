#include <sstream>

#include <gtest/gtest.h>

#include "graph_builder/progress.hpp"

namespace graph_builder {
namespace {

TEST(ProgressTest, QuietLinesWhenNotATerminal) {
  std::ostringstream out;
  Progress progress(out, false);
  progress.start_phase("pass 2/3: ways");
  progress.update(50, 100, 20000);
  progress.update(100, 100, 40117);
  progress.finish_phase("40,117 ways");
  const std::string text = out.str();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.rfind("pass 2/3: ways: 40,117 ways (", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(ProgressTest, BarOnATerminal) {
  std::ostringstream out;
  Progress progress(out, true);
  progress.start_phase("pass 3/3: nodes");
  progress.update(100, 100, 342692);
  const std::string bar = out.str();
  EXPECT_NE(bar.find("\rpass 3/3: nodes"), std::string::npos) << bar;
  EXPECT_NE(bar.find("[##############################] 100%  342,692"), std::string::npos) << bar;
  progress.finish_phase("done");
  const std::string text = out.str();
  EXPECT_NE(text.find("\r\033[Kpass 3/3: nodes: done ("), std::string::npos) << text;
}

}  // namespace
}  // namespace graph_builder
