/*
 * Tests parse_args: defaults with only the required --graph and --overlay, every option in both
 * spellings, status 2 with usage on standard error for bad command lines, accepted trip distances,
 * and help on standard output with status 0. parse_ok and parse_exit unwrap the variant. When the
 * other alternative comes back, they record a failure and return an empty value, so the test goes
 * on and its field checks report what differs.
 */
#include "args.hpp"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace orvex_router_server {
namespace {

Args parse_ok(const std::vector<std::string>& arguments) {
  auto parsed = parse_args(arguments);
  if (auto* exit = std::get_if<ParseExit>(&parsed)) {
    ADD_FAILURE() << "unexpected exit " << exit->exit_status << ": " << exit->standard_error;
    return {};
  }
  return std::get<Args>(parsed);
}

ParseExit parse_exit(const std::vector<std::string>& arguments) {
  auto parsed = parse_args(arguments);
  if (auto* exit = std::get_if<ParseExit>(&parsed)) {
    return *exit;
  }
  ADD_FAILURE() << "command line was accepted";
  return {};
}

TEST(ArgsTest, DefaultsWithOnlyTheRequiredOptions) {
  // Mixes both spellings: "--graph g.bin" as two words and "--overlay=o.bin" as one.
  const Args args = parse_ok({"--graph", "g.bin", "--overlay=o.bin"});
  EXPECT_EQ(args.bind, "[::]:50052");
  EXPECT_EQ(args.graph, "g.bin");
  EXPECT_EQ(args.overlay, "o.bin");
  EXPECT_FALSE(args.charger_json.has_value());
  EXPECT_EQ(args.config_dir, "config");
  EXPECT_FALSE(args.vehicle.has_value());
  EXPECT_EQ(args.compute_node_addr, "http://localhost:50051");
  EXPECT_EQ(args.spine_min_trip_km, 60.0);
  EXPECT_FALSE(args.no_precheck);
}

TEST(ArgsTest, EveryOptionInBothSpellings) {
  // --no-precheck comes last with no value; the list of bad command lines shows that a value
  // attached with "=" is refused.
  const Args args =
      parse_ok({"--bind=127.0.0.1:7000", "--graph", "/d/g", "--overlay", "/d/o", "--charger-json", "c.json",
                "--config-dir=/etc/orvex", "--vehicle", "model_y", "--compute-node-addr",
                "http://10.0.0.2:50051", "--spine-min-trip-km", "0", "--no-precheck"});
  EXPECT_EQ(args.bind, "127.0.0.1:7000");
  EXPECT_EQ(args.graph, "/d/g");
  EXPECT_EQ(args.overlay, "/d/o");
  EXPECT_EQ(args.charger_json, std::optional<std::filesystem::path>("c.json"));
  EXPECT_EQ(args.config_dir, "/etc/orvex");
  EXPECT_EQ(args.vehicle, std::optional<std::string>("model_y"));
  EXPECT_EQ(args.compute_node_addr, "http://10.0.0.2:50051");
  EXPECT_EQ(args.spine_min_trip_km, 0.0);
  EXPECT_TRUE(args.no_precheck);
}

TEST(ArgsTest, BadCommandLinesExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> stderr_mentions;
  };
  // Each case gives the substrings that standard error must contain; the order of the substrings
  // and any other text are not checked.
  const Case cases[] = {
      {{}, {"--graph", "--overlay"}},
      {{"--graph", "g"}, {"--overlay"}},
      {{"--overlay", "o"}, {"--graph"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "far"}, {"spine-min-trip-km"}},
      {{"--graph", "g", "--overlay", "o", "--speed", "9"}, {"--speed"}},
      {{"--graph", "g", "--overlay", "o", "-g"}, {"-g"}},
      {{"--graph"}, {"--graph"}},
      // The flag takes no value and comes at most once.
      {{"--graph", "g", "--overlay", "o", "--no-precheck=false"}, {"--no-precheck", "takes no value"}},
      {{"--graph", "g", "--overlay", "o", "--no-precheck=true"}, {"--no-precheck", "takes no value"}},
      {{"--graph", "g", "--overlay", "o", "--no-precheck", "--no-precheck"}, {"--no-precheck"}},
      // Every option comes at most once.
      {{"--graph", "g", "--graph", "h", "--overlay", "o"}, {"--graph"}},
      {{"--graph", "g", "--overlay", "o", "--bind", "127.0.0.1:1", "--bind=127.0.0.1:2"}, {"--bind"}},
      // The trip distance is a plain decimal number of 0 or more.
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "0x1p3"}, {"--spine-min-trip-km", "0x1p3"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "-1"}, {"--spine-min-trip-km"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km=-0.5"}, {"--spine-min-trip-km", "-0.5"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "inf"}, {"--spine-min-trip-km", "inf"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "nan"}, {"--spine-min-trip-km", "nan"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "1e999"}, {"--spine-min-trip-km", "1e999"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "+5"}, {"--spine-min-trip-km", "+5"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "5e"}, {"--spine-min-trip-km", "5e"}},
      {{"--graph", "g", "--overlay", "o", "--spine-min-trip-km", "."}, {"--spine-min-trip-km"}},
      // File paths may not be empty.
      {{"--graph", "", "--overlay", "o"}, {"--graph", "must not be empty"}},
      {{"--graph", "g", "--overlay", ""}, {"--overlay", "must not be empty"}},
      {{"--graph", "g", "--overlay", "o", "--charger-json", ""}, {"--charger-json", "must not be empty"}},
  };
  // Every case must exit with 2 and print nothing on standard output.
  for (const Case& c : cases) {
    const ParseExit exit = parse_exit(c.arguments);
    EXPECT_EQ(exit.exit_status, 2);
    EXPECT_TRUE(exit.standard_output.empty());
    for (const std::string& mention : c.stderr_mentions) {
      EXPECT_NE(exit.standard_error.find(mention), std::string::npos)
          << mention << " not in: " << exit.standard_error;
    }
    // Every rejection also prints the usage text.
    EXPECT_NE(exit.standard_error.find("Usage"), std::string::npos) << exit.standard_error;
  }
}

TEST(ArgsTest, TripDistancesAcceptPlainDecimals) {
  struct Case {
    const char* text;
    double km;
  };
  // Covers a leading dot, a trailing dot, an exponent in either case and leading zeros; the
  // refused list shows that hex, a sign, inf, nan, an overflowing exponent and a bare dot fail.
  for (const Case c : {Case{"0", 0.0}, Case{"60", 60.0}, Case{"0.5", 0.5}, Case{".5", 0.5}, Case{"12.", 12.0},
                       Case{"1e2", 100.0}, Case{"2.5E-1", 0.25}, Case{"007", 7.0}}) {
    // Exact comparison holds because each text parses to the same double as its literal, for
    // example "2.5E-1" and 0.25.
    EXPECT_EQ(parse_ok({"--graph", "g", "--overlay", "o", "--spine-min-trip-km", c.text}).spine_min_trip_km,
              c.km)
        << c.text;
  }
}

TEST(ArgsTest, MissingGraphIsNotReportedWhenOnlyOverlayIsMissing) {
  // Passes only if "--graph <GRAPH>" appears nowhere on standard error, including the usage text
  // that every rejection prints.
  const ParseExit exit = parse_exit({"--graph", "g"});
  EXPECT_EQ(exit.standard_error.find("--graph <GRAPH>"), std::string::npos) << exit.standard_error;
}

TEST(ArgsTest, HelpListsTheOptionsAndExitsWithZero) {
  const ParseExit exit = parse_exit({"--help"});
  EXPECT_EQ(exit.exit_status, 0);
  EXPECT_TRUE(exit.standard_error.empty());
  // Besides every option, help must contain two upper-case names, checked only as substrings.
  for (const char* text : {"orvex-router gRPC server", "--bind", "--graph", "--overlay", "--charger-json",
                           "--config-dir", "--vehicle", "--compute-node-addr", "--spine-min-trip-km",
                           "--no-precheck", "SPINE_MIN_TRIP_KM", "ORVEX_ROUTER_SPINE_GLOBAL_GRAPH"}) {
    EXPECT_NE(exit.standard_output.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvex_router_server
