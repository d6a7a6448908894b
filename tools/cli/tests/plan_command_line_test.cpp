/*
 * Tests PlanCommandLine, which registers the plan subcommand's options on a CLI11 app and exposes
 * them as PlanOptions after a parse. Each call to parse builds a fresh app, so options never carry
 * over between command lines. A refused command line surfaces as a CLI::ParseError, so the
 * validation rules are tested by whether parsing throws.
 */
#include "orvex_cli/plan_command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvex_cli {
namespace {

using ::testing::ElementsAre;

// Parses `arguments` after "orvex-cli plan" and returns the options, or
// none when the command line is refused.
std::optional<PlanOptions> parse(std::vector<std::string> arguments) {
  CLI::App app;
  PlanCommandLine plan(app);
  arguments.insert(arguments.begin(), "plan");
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes a vector in reverse order
  try {
    // Both unknown options and failed value checks throw here.
    app.parse(arguments);
  } catch (const CLI::ParseError&) {
    return std::nullopt;
  }
  EXPECT_TRUE(plan.parsed());
  return plan.options();
}

TEST(PlanCommandLineTest, ViaPointsAndPinsKeepTheirOrder) {
  // --via and --pin go into one stops list in command-line order, each keeping its text as given;
  // the pin here has three numbers. --avoid-tolls takes several values and keeps their case.
  const auto options = parse({"--from", "47.1,9.5", "--via", "1,1", "--pin", "2,2,7", "--via", "3,3", "--to",
                              "47.0,9.4", "--pin", "4,4", "--soc", "55", "--avoid-tolls", "ch", "AT"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->from, "47.1,9.5");
  EXPECT_EQ(options->to, "47.0,9.4");
  using K = PlanStop::Kind;
  EXPECT_THAT(options->stops, ElementsAre(PlanStop{K::via, "1,1"}, PlanStop{K::charge_pin, "2,2,7"},
                                          PlanStop{K::via, "3,3"}, PlanStop{K::charge_pin, "4,4"}));
  EXPECT_EQ(options->soc_percent, 55.0);
  EXPECT_THAT(options->avoid_tolls, ElementsAre("ch", "AT"));
  EXPECT_FALSE(options->simple);
}

TEST(PlanCommandLineTest, FilesAndTheSimpleCall) {
  const auto files = parse({"--from", "1,2", "--to", "3,4", "--geojson", "-", "--svg", "trip.svg"});
  ASSERT_TRUE(files);
  // "-" is stored as given.
  EXPECT_EQ(files->geojson_path, "-");
  EXPECT_EQ(files->svg_path, "trip.svg");
  // Without --soc the optional stays empty.
  EXPECT_FALSE(files->soc_percent);
  const auto simple = parse({"--from", "1,2", "--to", "3,4", "--simple"});
  ASSERT_TRUE(simple);
  EXPECT_TRUE(simple->simple);
}

TEST(PlanCommandLineTest, RefusedCommandLines) {
  // Both --from and --to are required, and --soc must be a number above 0 and at most 100. Toll
  // codes of three letters are refused. --simple excludes every other option, and --via takes
  // exactly one value, so "7,8" is left over.
  const std::vector<std::vector<std::string>> refused = {
      {"--to", "3,4"},
      {"--from", "1,2"},
      {"--from", "1,2", "--to", "3,4", "--soc", "0"},
      {"--from", "1,2", "--to", "3,4", "--soc", "100.5"},
      {"--from", "1,2", "--to", "3,4", "--soc", "full"},
      {"--from", "1,2", "--to", "3,4", "--avoid-tolls", "CHE"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--via", "5,6"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--pin", "5,6"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--soc", "50"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--avoid-tolls", "CH"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--geojson", "-"},
      {"--from", "1,2", "--to", "3,4", "--simple", "--svg", "a.svg"},
      {"--from", "1,2", "--to", "3,4", "--via", "5,6", "7,8"},
  };
  for (const auto& arguments : refused) {
    EXPECT_FALSE(parse(arguments)) << ::testing::PrintToString(arguments);
  }
  // 100 is accepted, so the upper limit is inclusive while 0 is refused.
  EXPECT_TRUE(parse({"--from", "1,2", "--to", "3,4", "--soc", "100"}));
}

}  // namespace
}  // namespace orvex_cli
