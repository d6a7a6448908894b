// The client against a server serving the bundled sample region: the graph,
// overlay and charger files the test run built with the tools as a user
// builds them, the server started on a loopback port, the client run as a
// person would.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvex_testing/child_process.hpp"
#include "orvex_testing/log_line.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "xml_document.hpp"

namespace {

using namespace std::chrono_literals;
using orvex_testing::ChildProcess;
using orvex_testing::ProcessOptions;
using orvex_testing::ProcessResult;
using orvex_testing::run_process;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Limits every client run and every wait for output; it does not time anything.
constexpr auto kPatience = 120s;  // bounds a hang, measures nothing

// Vaduz, in the middle of the sample region; Triesen and Balzers to the south.
constexpr const char* kVaduz = "47.1410,9.5215";
// The route checks below repeat these coordinates as numbers.
constexpr const char* kTriesen = "47.1060,9.5280";
constexpr const char* kBalzers = "47.0660,9.5030";

// One server, started once for the whole suite, is shared by all its tests through function-local
// statics. The temporary directory is named after the process id, so test processes running at the
// same time do not share files.
class CliProcessTest : public ::testing::Test {
 protected:
  // The server gets the sample graph, overlay and chargers, an empty vehicles directory as its
  // config directory, and the address of a reserved loopback port. No test starts until the server
  // has printed "listening on".
  static void SetUpTestSuite() {
    directory() = std::filesystem::temp_directory_path() / ("cli_process_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory() / "vehicles");
    port() = std::make_unique<orvex_testing::LoopbackPort>();
    address() = port()->address();
    server() = std::make_unique<ChildProcess>(
        ProcessOptions{{ORVEX_SERVER_BINARY, "--graph", ORVEX_SAMPLE_GRAPH, "--overlay", ORVEX_SAMPLE_OVERLAY,
                        "--charger-json", ORVEX_SAMPLE_CHARGERS, "--config-dir",
                        (directory() / "vehicles").string(), "--bind", address()},
                       {}});
    ASSERT_TRUE(server()->wait_for_output_line("listening on", kPatience).has_value())
        << server()->standard_output() << server()->standard_error();
  }
  // The server is released before the port and the directory it was given.
  static void TearDownTestSuite() {
    server().reset();
    port().reset();
    std::filesystem::remove_all(directory());
  }
  void SetUp() override { ASSERT_NE(server(), nullptr) << "the sample region is not served"; }

  static std::filesystem::path& directory() {
    static std::filesystem::path path;
    return path;
  }
  static std::unique_ptr<orvex_testing::LoopbackPort>& port() {
    static std::unique_ptr<orvex_testing::LoopbackPort> held;
    return held;
  }
  static std::string& address() {
    static std::string text;
    return text;
  }
  static std::unique_ptr<ChildProcess>& server() {
    static std::unique_ptr<ChildProcess> process;
    return process;
  }

  // Prepends the client binary's path to the arguments and runs the client until it exits, limited
  // by kPatience.
  static ProcessResult client(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ORVEX_CLI_BINARY);
    return run_process({std::move(arguments), {}}, kPatience);
  }
};

// The count of a summary's first line, "1,234 segments, 5.6 km, 0.78 kWh" -> 1234;
// -1 when the line has another shape.
long segment_count(const std::string& summary) {
  const std::string first_line = summary.substr(0, summary.find('\n'));
  const auto count_end = first_line.find(" segment");
  // A count must begin the line and the line must end in " kWh". Commas are skipped and any other
  // non-digit gives -1, so "1 segment, …" gives 1 and " segments" with no count gives -1.
  if (count_end == std::string::npos || count_end == 0 || !first_line.ends_with(" kWh")) return -1;
  std::string digits;
  for (const char c : first_line.substr(0, count_end)) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return -1;
    digits += c;
  }
  return std::stol(digits);
}

TEST_F(CliProcessTest, SegmentsAroundAPointOfTheSampleRegion) {
  const ProcessResult result =
      client({"--server", address(), "segments", "--around", kVaduz, "--zoom", "14"});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  const long count = segment_count(result.standard_output);
  EXPECT_GT(count, 100) << result.standard_output;
  EXPECT_LE(count, 18000);  // the cap at zoom 14
  EXPECT_THAT(result.standard_output, HasSubstr("\n  class "));
  EXPECT_THAT(result.standard_output, HasSubstr("\n  residential "));
  EXPECT_EQ(result.standard_error, "");
}

TEST_F(CliProcessTest, GeojsonOnStandardOutputAndTheSummaryOnStandardError) {
  const std::string box = "47.135,9.510,47.147,9.530";
  const ProcessResult result =
      client({"--server", address(), "segments", "--box", box, "--zoom", "15", "--geojson", "-"});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  const nlohmann::json collection = nlohmann::json::parse(result.standard_output);
  ASSERT_EQ(collection["type"], "FeatureCollection");
  const auto& features = collection["features"];
  EXPECT_EQ(static_cast<long>(features.size()), segment_count(result.standard_error));
  ASSERT_FALSE(features.empty());
  for (const auto& feature : features) {
    // Every segment starts inside the box.
    const auto& start = feature["geometry"]["coordinates"][0];
    // GeoJSON coordinates are [longitude, latitude], so index 1 is checked against the box's
    // latitudes and index 0 against its longitudes.
    EXPECT_GE(start[1].get<double>(), 47.135);
    EXPECT_LE(start[1].get<double>(), 47.147);
    EXPECT_GE(start[0].get<double>(), 9.510);
    EXPECT_LE(start[0].get<double>(), 9.530);
    EXPECT_FALSE(feature["properties"]["highway"].get<std::string>().empty());
  }
  // The sample graph carries elevations on its roads.
  EXPECT_GT(features[0]["properties"]["elevation_start_m"].get<double>(), 300.0);
}

TEST_F(CliProcessTest, GeojsonToAFile) {
  const std::string path = (directory() / "roads.geojson").string();
  const ProcessResult result =
      client({"--server", address(), "segments", "--around", kVaduz, "--zoom", "16", "--geojson", path});
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_GT(segment_count(result.standard_output), 0);
  std::ifstream file(path);
  const nlohmann::json collection = nlohmann::json::parse(file);
  EXPECT_EQ(static_cast<long>(collection["features"].size()), segment_count(result.standard_output));
}

TEST_F(CliProcessTest, FailuresSayWhatWentWrong) {
  // The port is bound but nothing listens on it, so the call fails with UNAVAILABLE, wrapped in
  // the RPC name and address.
  const orvex_testing::LoopbackPort no_server;  // held, never listened on
  const std::string nobody = no_server.address();
  const ProcessResult unreachable = client({"--server", nobody, "segments", "--around", kVaduz});
  EXPECT_EQ(unreachable.exit_status, 1);
  EXPECT_THAT(unreachable.standard_error,
              StartsWith("Error: GetRoadSegments on " + nobody + "\n\nCaused by:\n    UNAVAILABLE: "));

  const ProcessResult bad_box = client({"--server", address(), "segments", "--box", "47.1,9.5,x,9.6"});
  EXPECT_EQ(bad_box.exit_status, 1);
  EXPECT_EQ(bad_box.standard_error,
            "Error: invalid box \"47.1,9.5,x,9.6\"\n\nCaused by:\n    not a number: \"x\"\n");

  const ProcessResult unwritable = client({"--server", address(), "segments", "--around", kVaduz, "--geojson",
                                           (directory() / "missing" / "roads.geojson").string()});
  EXPECT_EQ(unwritable.exit_status, 1);
  EXPECT_THAT(unwritable.standard_error, StartsWith("Error: write GeoJSON "));

  // Usage errors exit with 2, not 1: a missing box or point, both --box and --around, zoom 23, and
  // no arguments at all.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"segments"},
           {"segments", "--box", "1,2,3,4", "--around", "1,2"},
           {"segments", "--around", kVaduz, "--zoom", "23"},
           {},
       }) {
    EXPECT_EQ(client(arguments).exit_status, 2) << ::testing::PrintToString(arguments);
  }
}

// Until the server plans trips, PlanRoute and PlanRouteV2 answer
// UNIMPLEMENTED and the planning tests below skip; they run as soon as it does.
bool planning_unimplemented(const ProcessResult& result) {
  // Needs both exit status 1 and UNIMPLEMENTED as the cause; any other failure still fails the
  // test.
  return result.exit_status == 1 && result.standard_error.find("\n    UNIMPLEMENTED: ") != std::string::npos;
}

// Metres from a GeoJSON [longitude, latitude] to a point, on a flat local map.
double metres_between(const nlohmann::json& lon_lat, double latitude, double longitude) {
  constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
  // A mean earth radius of 6,371 km gives about 111,195 m per degree. East–west distances shrink
  // by the cosine of the latitude, so 0.001° of latitude is about 111 m.
  constexpr double kMetresPerDegree = 6371000.0 * kRadiansPerDegree;
  const double north = (lon_lat[1].get<double>() - latitude) * kMetresPerDegree;
  const double east =
      (lon_lat[0].get<double>() - longitude) * kMetresPerDegree * std::cos(latitude * kRadiansPerDegree);
  return std::hypot(north, east);
}

TEST_F(CliProcessTest, PlanAcrossTheSampleRegion) {
  const std::string geojson_path = (directory() / "trip.geojson").string();
  const std::string svg_path = (directory() / "trip.svg").string();
  // Plans Vaduz to Balzers through Triesen, writing the GeoJSON and the SVG, and checks the text
  // report, the route feature, the legs, the maneuvers and the picture.
  const ProcessResult result = client({"--server", address(), "plan", "--from", kVaduz, "--via", kTriesen,
                                       "--to", kBalzers, "--geojson", geojson_path, "--svg", svg_path});
  if (planning_unimplemented(result)) GTEST_SKIP() << "the server does not plan trips yet";
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_THAT(result.standard_output, StartsWith("Route: "));
  EXPECT_THAT(result.standard_output, HasSubstr("\nLegs:\n  1. "));
  EXPECT_THAT(result.standard_output, HasSubstr("\nManeuvers"));
  EXPECT_EQ(result.standard_error, "");

  std::ifstream geojson_file(geojson_path);
  const nlohmann::json geojson = nlohmann::json::parse(geojson_file);
  const nlohmann::json& route = geojson["features"][0];
  ASSERT_EQ(route["properties"]["kind"], "route");
  const nlohmann::json& line = route["geometry"]["coordinates"];
  ASSERT_GE(line.size(), 2u);
  // The route starts and ends near the points asked for, stays in the
  // region, and is longer than the 8.46 km straight line.
  EXPECT_LT(metres_between(line.front(), 47.1410, 9.5215), 500.0);
  EXPECT_LT(metres_between(line.back(), 47.0660, 9.5030), 500.0);
  for (const auto& point : line) {
    EXPECT_GT(point[1].get<double>(), 47.0);
    EXPECT_LT(point[1].get<double>(), 47.3);
  }
  EXPECT_GT(route["properties"]["distance_m"].get<double>(), 8460.0);
  double legs_m = 0.0;
  int maneuvers = 0;
  for (const auto& feature : geojson["features"]) {
    if (feature["properties"]["kind"] == "leg") legs_m += feature["properties"]["distance_m"].get<double>();
    if (feature["properties"]["kind"] == "maneuver") ++maneuvers;
  }
  // The leg features' distances must add up to the route's distance within 1 m.
  EXPECT_NEAR(legs_m, route["properties"]["distance_m"].get<double>(), 1.0);
  EXPECT_GT(maneuvers, 1);

  std::ifstream svg_file(svg_path);
  const std::string svg((std::istreambuf_iterator<char>(svg_file)), std::istreambuf_iterator<char>());
  const auto picture = orvex_cli::testing::parse_xml(svg);
  ASSERT_TRUE(picture.document) << picture.error;
  ASSERT_NE(picture.document->by_id("route"), nullptr);
  // The SVG polyline with id "route" must have exactly as many points as the GeoJSON route line.
  EXPECT_EQ(orvex_cli::testing::svg_points(picture.document->by_id("route")->attribute("points")).size(),
            line.size());
  EXPECT_FALSE(picture.document->with_class("roads-minor").empty());
  // The via marker is expected under the id "via-1".
  EXPECT_NE(picture.document->by_id("via-1"), nullptr);
}

TEST_F(CliProcessTest, SimplePlanPassesTheFreshnessCheck) {
  const ProcessResult result =
      client({"--server", address(), "plan", "--from", kVaduz, "--to", kBalzers, "--simple"});
  if (planning_unimplemented(result)) GTEST_SKIP() << "the server does not plan trips yet";
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_THAT(result.standard_output, StartsWith("Route: "));
  // The --simple report is expected to contain a line ending in " nodes".
  EXPECT_THAT(result.standard_output, HasSubstr(" nodes\n"));
}

TEST_F(CliProcessTest, PlanFailuresSayWhatWentWrong) {
  const orvex_testing::LoopbackPort held;  // bound, never listening
  const std::string nobody = held.address();
  const ProcessResult unreachable = client({"--server", nobody, "plan", "--from", kVaduz, "--to", kBalzers});
  EXPECT_EQ(unreachable.exit_status, 1);
  EXPECT_THAT(unreachable.standard_error,
              StartsWith("Error: PlanRouteV2 on " + nobody + "\n\nCaused by:\n    UNAVAILABLE: "));

  const ProcessResult bad_pin =
      client({"--server", address(), "plan", "--from", kVaduz, "--to", kBalzers, "--pin", "47.1,9.5,x"});
  EXPECT_EQ(bad_pin.exit_status, 1);
  EXPECT_EQ(bad_pin.standard_error,
            "Error: invalid pin \"47.1,9.5,x\"\n\nCaused by:\n    not a station id: \"x\"\n");

  // Exit 2 for a missing --to, a 0 % charge, and --svg combined with --simple.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"plan", "--from", kVaduz},
           {"plan", "--from", kVaduz, "--to", kBalzers, "--soc", "0"},
           {"plan", "--from", kVaduz, "--to", kBalzers, "--simple", "--svg", "trip.svg"},
       }) {
    EXPECT_EQ(client(arguments).exit_status, 2) << ::testing::PrintToString(arguments);
  }
}

// A trip planned and saved, then followed by `navigate` with its output on a
// pipe (one line per update) until Ctrl-C, which stops the session cleanly.
TEST_F(CliProcessTest, NavigateASavedPlanUntilInterrupted) {
  const std::string saved = (directory() / "trip.json").string();
  // Unlike the other planning tests, this one has no skip and requires planning to succeed.
  const ProcessResult planned = client({"--server", address(), "plan", "--from", "47.0635,9.5144", "--to",
                                        "47.2120,9.5782", "--soc", "70", "--save-plan", saved});
  ASSERT_EQ(planned.exit_status, 0) << planned.standard_error;
  ASSERT_THAT(planned.standard_output, StartsWith("Route: "));

  ChildProcess navigate(
      ProcessOptions{{ORVEX_CLI_BINARY, "--server", address(), "navigate", "--plan-from", saved}, {}});
  // The first progress line must report the 70 % charge given when planning. The wait for a second
  // line shows that updates keep coming before the interrupt.
  const auto first = navigate.wait_for_output_line("progress: ", kPatience);
  ASSERT_TRUE(first.has_value()) << navigate.standard_error();
  EXPECT_THAT(*first, HasSubstr(" left; charge 70.0 % now, "));
  ASSERT_TRUE(navigate.wait_for_output_line("progress: ", kPatience).has_value());
  navigate.send_signal(SIGINT);
  // SIGINT must end the session with exit status 0, the stop message on standard output, and
  // nothing on standard error.
  const ProcessResult result = navigate.wait(kPatience);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_THAT(result.standard_output, HasSubstr("\nNavigation stopped.\n"));
  EXPECT_EQ(result.standard_error, "");
  // Stopped by StopNavigation, not by a vanished client.
  ASSERT_TRUE(server()->wait_for_output_line("Navigation session cancelled", kPatience).has_value())
      << server()->standard_output();
  // The server's log must hold no line saying the client closed the stream.
  const auto lines = orvex_testing::parse_log_lines(server()->standard_output());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const orvex_testing::LogLine& line) {
                            return line.message == "Navigation stream closed by client";
                          }),
            0);
}

TEST_F(CliProcessTest, NavigateNeedsAPlanOrTwoPoints) {
  // Neither a plan file nor points, and both at once, are usage errors (exit 2). A plan file that
  // cannot be read exits with 1 and names its path.
  const ProcessResult neither = client({"--server", address(), "navigate"});
  EXPECT_EQ(neither.exit_status, 2);
  const ProcessResult both = client(
      {"--server", address(), "navigate", "--plan-from", "x.json", "--from", "47.0,9.5", "--to", "47.1,9.5"});
  EXPECT_EQ(both.exit_status, 2);
  const ProcessResult missing =
      client({"--server", address(), "navigate", "--plan-from", "/nonexistent/trip.json"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_THAT(missing.standard_error, StartsWith("Error: read plan /nonexistent/trip.json\n"));
}

}  // namespace
