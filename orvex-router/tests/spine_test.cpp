/*
 * Checks how SpineRoutingContext loads from files. The fixture writes a three-node graph, and a
 * one-cluster overlay sized to match it, into a directory of its own, and sends info logging into
 * a string stream so tests can search the log text. The tests load with and without a charger
 * file, show that the loop-removal switch is read from the environment once, at load, and check
 * that each load error begins with the failing step and its path. TearDown restores default
 * logging before the stream goes away, then deletes the directory.
 */
#include "orvex_router/spine.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

class SpineContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the directory unique, so concurrent test processes and
    // the separate tests of this fixture do not share files.
    directory_ = std::filesystem::temp_directory_path() /
                 ("spine_context_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
    // Three nodes on one two-way road: a-b and b-c, each in both directions, make the 4 edges that
    // contents.graph must state, or loading reports a mismatch.
    const BuiltTestGraph built = TestGraph::from_ascii("a-b-c").road("abc", {.highway = "primary"}).build();
    graph_path_ = built.write_to(directory_, "g.graph");
    spine_overlay::OverlayContents contents;
    contents.graph = {3, 4};
    // A single cluster whose members are all three nodes, 0 to 2.
    contents.clusters = {{47.0F, 9.0F, {0, 1, 2}, {}}};
    overlay_path_ = directory_ / "g.overlay";
    ASSERT_TRUE(spine_overlay::OverlayWriter(contents).write(overlay_path_).ok());
    // The sink writes into log_. TearDown reinstalls logging without it, because otherwise the
    // sink would outlive the stream it writes to.
    common::logging::install(common::logging::LevelFilter::info(),
                             std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
  }
  void TearDown() override {
    common::logging::install(common::logging::LevelFilter::info());
    std::filesystem::remove_all(directory_);
  }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path) << text;
    return path;
  }

  std::filesystem::path directory_;
  std::filesystem::path graph_path_;
  std::filesystem::path overlay_path_;
  std::ostringstream log_;
};

TEST_F(SpineContextTest, LoadsWithAndWithoutChargers) {
  // Without a charger file the context still loads, with an empty charger list, and logs that
  // charge stop planning is off.
  auto without = SpineRoutingContext::load(graph_path_, overlay_path_);
  ASSERT_TRUE(without.ok()) << common::to_string(without.error());
  EXPECT_EQ(without->graph().node_count(), 3u);
  EXPECT_EQ(without->overlay().cluster_count(), 1u);
  EXPECT_TRUE(without->chargers().empty());
  EXPECT_NE(
      log_.str().find("INFO orvex_router::spine: No charger overlay file specified; charge stop planning "
                      "disabled\n"),
      std::string::npos)
      << log_.str();

  const auto chargers = write("c.json", R"([
    {"id": 7, "source": "osm", "lat": 47.0, "lon": 9.0, "is_fast_ac": false, "is_fast_dc": true},
    {"id": 3, "source": "osm", "lat": 47.1, "lon": 9.1, "is_fast_ac": true, "is_fast_dc": false}
  ])");
  auto with = SpineRoutingContext::load_with_chargers(graph_path_, overlay_path_, chargers);
  ASSERT_TRUE(with.ok()) << common::to_string(with.error());
  // Records keep their file order, 7 before 3, and are not sorted by id.
  ASSERT_EQ(with->chargers().size(), 2u);
  EXPECT_EQ(with->chargers()[0].id, 7);
  EXPECT_EQ(with->chargers()[1].id, 3);
  EXPECT_NE(log_.str().find("INFO orvex_router::spine: Loaded 2 charger records\n"), std::string::npos);
}

TEST_F(SpineContextTest, TheLoopRemovalSwitchIsReadWhenTheContextIsLoaded) {
  ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", "1", 1);
  // The switch is read inside load. It is set only around this call and unset before the result is
  // checked.
  auto disabled = SpineRoutingContext::load(graph_path_, overlay_path_);
  ::unsetenv("ORVEX_DISABLE_LOOP_REMOVAL");
  ASSERT_TRUE(disabled.ok()) << common::to_string(disabled.error());
  // Changing the environment afterwards changes nothing for this context.
  EXPECT_EQ(disabled->loop_removal(), spine_overlay::LoopRemoval::disabled);

  // This context is built with the variable unset. Setting it afterwards must not turn loop
  // removal off for it.
  auto enabled = SpineRoutingContext::load(graph_path_, overlay_path_);
  ::setenv("ORVEX_DISABLE_LOOP_REMOVAL", "1", 1);
  EXPECT_EQ(enabled->loop_removal(), spine_overlay::LoopRemoval::enabled);
  ::unsetenv("ORVEX_DISABLE_LOOP_REMOVAL");
}

TEST_F(SpineContextTest, ErrorsNameTheStepAndThePath) {
  const auto other_graph =
      TestGraph::from_ascii("a-b").road("ab").build().write_to(directory_, "other.graph");
  // A record with no fields fails to parse with a missing key.
  const auto bad_chargers = write("bad.json", "[{}]");
  const auto absent = directory_ / "absent";
  struct Case {
    std::filesystem::path graph;
    std::filesystem::path overlay;
    std::optional<std::filesystem::path> chargers;
    std::string error_start;
  };
  // Each case breaks one input and keeps the others valid. other_graph has 2 nodes and 2 edges
  // against the overlay's 3 and 4.
  const Case cases[] = {
      {absent, overlay_path_, std::nullopt,
       "open global graph " + absent.string() + ": Failed to open graph file: " + absent.string() +
           ": No such file or directory (errno 2)"},
      {graph_path_, absent, std::nullopt,
       "open spine overlay " + absent.string() + ": No such file or directory (errno 2)"},
      {other_graph, overlay_path_, std::nullopt,
       "open spine overlay " + overlay_path_.string() +
           ": spine overlay does not match loaded graph (overlay nodes 3 edges 4, graph 2 2)"},
      {graph_path_, overlay_path_, bad_chargers,
       "load charger overlay " + bad_chargers.string() +
           ": Failed to parse charger overlay records: " + bad_chargers.string() + ": missing key"},
  };
  for (const Case& c : cases) {
    auto context = SpineRoutingContext::load_with_chargers(c.graph, c.overlay, c.chargers);
    ASSERT_FALSE(context.ok());
    const std::string text = common::to_string(context.error());
    // Only the leading part of the message is compared. A message shorter than the expected start
    // fails, because substr then returns the whole shorter text.
    EXPECT_EQ(text.substr(0, c.error_start.size()), c.error_start) << text;
  }
}

}  // namespace
}  // namespace orvex_router
