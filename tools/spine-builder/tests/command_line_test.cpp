// The orvex-spine-build executable: its command line, exit statuses and
// the file it writes.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder_test_support.hpp"
#include "spine_overlay/overlay.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::test_graph::TestGraph;
using ::testing::HasSubstr;

// The executable path comes from the ORVEX_SPINE_BUILD_BINARY macro and becomes argv[0].
// run_executable waits up to five minutes.
orvex_testing::ProcessResult run_spine_build(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORVEX_SPINE_BUILD_BINARY);
  return testing::run_executable(std::move(arguments));
}

class CommandLineTest : public ::testing::Test {
 protected:
  // dir_ is declared first, so it exists before graph_ writes into it and is removed only after
  // the paths are destroyed.
  testing::TempDir dir_;
  std::filesystem::path graph_ = testing::toll_corridor().write_to(dir_.path(), "corridor.graph");
  std::filesystem::path overlay_ = dir_.path() / "corridor.overlay";
};

TEST_F(CommandLineTest, WritesAnOverlayTheReaderOpens) {
  const auto result = run_spine_build(
      {graph_.string(), "--output", overlay_.string(), "--cell-km", "1", "--threads", "2", "--no-progress"});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  // The counts match the corridor figures in overlay_build_test: 4 clusters and 6 candidates.
  EXPECT_THAT(result.standard_output, HasSubstr("clusters: 4\n"));
  EXPECT_THAT(result.standard_output, HasSubstr("candidates: 6\n"));
  EXPECT_EQ(result.standard_error, "");
  // A successful run must leave no ".partial" file next to the output.
  EXPECT_FALSE(std::filesystem::exists(overlay_.string() + ".partial"));

  // The file is reopened from disk, and the overlay reader checks it against that graph.
  auto graph = tarnvel_routing::MappedGraph::open(graph_);
  ASSERT_TRUE(graph.ok());
  auto overlay = SpineOverlay::open(overlay_, *graph);
  ASSERT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  EXPECT_EQ(overlay->cluster_count(), 4u);
  EXPECT_EQ(overlay->candidate_count(), 6u);
}

TEST_F(CommandLineTest, BadCommandLinesExitWithStatusTwo) {
  // Each line is a usage error: a missing --output, a missing graph file, a zero cell size, a
  // share above 1 or an unknown flag. Each must exit with status 2 and print something to stderr.
  const std::vector<std::vector<std::string>> bad = {
      {graph_.string()},                                                          // no output
      {(dir_.path() / "missing.graph").string(), "--output", overlay_.string()},  // no graph file
      {graph_.string(), "--output", overlay_.string(), "--cell-km", "0"},
      {graph_.string(), "--output", overlay_.string(), "--max-off-main-share", "2"},
      {graph_.string(), "--output", overlay_.string(), "--unknown"},
  };
  for (const auto& arguments : bad) {
    const auto result = run_spine_build(arguments);
    EXPECT_EQ(result.exit_status, 2) << arguments.back();
    EXPECT_FALSE(result.standard_error.empty()) << arguments.back();
  }
  // No usage error may create the output file.
  EXPECT_FALSE(std::filesystem::exists(overlay_));
}

TEST_F(CommandLineTest, BuildFailuresExitWithStatusOneAndSayWhy) {
  // A graph of only residential roads gets through argument checks but fails while building, so
  // the exit status is 1. The message is prefixed with the graph path.
  const auto streets = TestGraph::from_ascii("a-b-c").road("abc", {.highway = "residential"}).build();
  const auto streets_graph = streets.write_to(dir_.path(), "streets.graph");
  const auto no_main_roads =
      run_spine_build({streets_graph.string(), "--output", overlay_.string(), "--no-progress"});
  EXPECT_EQ(no_main_roads.exit_status, 1);
  EXPECT_THAT(no_main_roads.standard_error, HasSubstr("build spine overlay for " + streets_graph.string()));
  EXPECT_THAT(no_main_roads.standard_error, HasSubstr("the graph's main component has no main-road node"));

  // An unknown class name counts as a build failure (status 1), not as a command-line error
  // (status 2).
  const auto unknown_class = run_spine_build(
      {graph_.string(), "--output", overlay_.string(), "--classes", "motorway,autobahn", "--no-progress"});
  EXPECT_EQ(unknown_class.exit_status, 1);
  EXPECT_THAT(unknown_class.standard_error, HasSubstr("unknown road class \"autobahn\""));

  const auto unwritable = run_spine_build(
      {graph_.string(), "--output", (dir_.path() / "no-such-dir" / "x.overlay").string(), "--no-progress"});
  EXPECT_EQ(unwritable.exit_status, 1);
  EXPECT_THAT(unwritable.standard_error, HasSubstr("write spine overlay"));
  // None of the failing runs may leave an overlay behind.
  EXPECT_FALSE(std::filesystem::exists(overlay_));
}

}  // namespace
}  // namespace spine_overlay::builder
