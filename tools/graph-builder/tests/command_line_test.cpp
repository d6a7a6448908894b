// The orvex-graph-build executable: options, exit statuses, what it prints.

#include <string>

#include <gtest/gtest.h>

#include "orvex_testing/child_process.hpp"
#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// The executable path comes from the ORVEX_GRAPH_BUILD_BINARY macro, and the user arguments are
// appended after it. Each run is limited to 60 seconds.
orvex_testing::ProcessResult run_builder(std::vector<std::string> arguments) {
  orvex_testing::ProcessOptions options;
  options.argv = {ORVEX_GRAPH_BUILD_BINARY};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  return orvex_testing::run_process(options, std::chrono::seconds(60));
}

// Help must exit with 0 and mention every option on standard output.
TEST(CommandLineTest, HelpListsTheOptions) {
  const auto result = run_builder({"--help"});
  EXPECT_EQ(result.exit_status, 0);
  for (const char* option : {"--output", "--elevation", "--chargers", "--boundaries", "--default-country",
                             "--keep-closed-roads", "--cell-size", "--no-progress"}) {
    EXPECT_NE(result.standard_output.find(option), std::string::npos) << option;
  }
}

// Usage errors, such as a missing --output or a zero cell size, exit with 2. A failure while
// running, such as an unreadable input, exits with 1.
TEST(CommandLineTest, ExitStatuses) {
  EXPECT_EQ(run_builder({"input.osm.pbf"}).exit_status, 2);  // no --output
  EXPECT_EQ(run_builder({"input.osm.pbf", "--output", "g", "--cell-size", "0"}).exit_status, 2);
  TempDir dir;
  const auto missing =
      run_builder({(dir.path() / "absent.osm.pbf").string(), "--output", (dir.path() / "g").string()});
  EXPECT_EQ(missing.exit_status, 1);
  // rfind with position 0 checks only for a prefix.
  EXPECT_EQ(missing.standard_error.rfind("Error: read ", 0), 0u) << missing.standard_error;
}

TEST(CommandLineTest, BuildPrintsProgressLinesAndASummary) {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.5, {}}, {2, 47.0, 9.501, {}}};
  extract.ways = {{10, {1, 2}, {{"highway", "residential"}}}};
  TempDir dir;
  const auto input = dir.write("extract.osm", extract.xml());
  const auto result = run_builder({input.string(), "--output", (dir.path() / "graph").string(), "--chargers",
                                   (dir.path() / "chargers.json").string()});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  // Standard error is a pipe here: one quiet line per phase, no bar.
  EXPECT_EQ(result.standard_error.find('\r'), std::string::npos);
  // The leading newline lets the first phase line match the same "\n" + phase pattern as the
  // others.
  const std::string lines = "\n" + result.standard_error;
  for (const char* phase :
       {"pass 1/3: relations: ", "pass 2/3: ways: ", "pass 3/3: nodes: ", "road graph: ", "write: "}) {
    EXPECT_NE(lines.find(std::string("\n") + phase), std::string::npos) << result.standard_error;
  }
  // The summary goes to standard output, and the charger file is written even when no charger was
  // found.
  EXPECT_NE(result.standard_output.find("nodes:          2\n"), std::string::npos) << result.standard_output;
  EXPECT_NE(result.standard_output.find("main component: 2 nodes (100.0%)\n"), std::string::npos);
  EXPECT_NE(result.standard_output.find("chargers:       0\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "chargers.json"));
}

}  // namespace
}  // namespace graph_builder::testing
