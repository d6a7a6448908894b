// The server executable and the compute-node simulator as two processes on
// loopback ports: the server's telemetry feed connects, notices the node
// going away and comes back when it returns on the same port.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvex_testing/child_process.hpp"
#include "orvex_testing/log_line.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"

namespace {

using namespace std::chrono_literals;
using orvex_testing::ChildProcess;
using orvex_testing::LogLine;
using orvex_testing::ProcessOptions;

constexpr auto kPatience = 60s;  // bounds a hang, measures nothing
constexpr const char* kFeedTarget = "orvex_router::telemetry_sub";

std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// Reads the server's output until every message of `expected` has appeared
// among its feed lines (in any order); the feed lines read, or nullopt
// when one did not come.
std::optional<std::vector<LogLine>> await_feed_lines(ChildProcess& server,
                                                     std::multiset<std::string> expected) {
  std::vector<LogLine> seen;
  while (!expected.empty()) {
    const auto line = server.wait_for_output_line(kFeedTarget, kPatience);
    if (!line) {
      return std::nullopt;
    }
    auto parsed = orvex_testing::parse_log_line(*line);
    if (!parsed) {
      continue;
    }
    if (const auto found = expected.find(parsed->message); found != expected.end()) {
      expected.erase(found);
    }
    seen.push_back(std::move(*parsed));
  }
  return seen;
}

class TelemetryProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("telemetry_process_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_ / "vehicles");
    using tarnvel_routing::test_graph::TestGraph;
    const auto built = TestGraph::from_ascii("a-b-c").road("abc", {.highway = "primary"}).build();
    built.write_to(directory_, "sample.graph");
    spine_overlay::OverlayContents contents;
    contents.graph = {3, 4};
    contents.clusters = {{47.0F, 9.0F, {0, 1, 2}, {}}};
    ASSERT_TRUE(spine_overlay::OverlayWriter(contents).write(directory_ / "sample.overlay").ok());
    // An endless timeline: one fix and one telemetry update, then silence.
    std::ofstream(directory_ / "timeline.json") << R"({"events": [
      {"at_s": 0, "gps": {"position": {"latitude": 47.0, "longitude": 9.0}}},
      {"at_s": 0, "telemetry": {"soc_percent": 66.0, "source_ok": true}}
    ]})";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::unique_ptr<ChildProcess> start_server(const std::string& compute_node_url) const {
    return std::make_unique<ChildProcess>(
        ProcessOptions{{ORVEX_SERVER_BINARY, "--graph", (directory_ / "sample.graph").string(), "--overlay",
                        (directory_ / "sample.overlay").string(), "--config-dir", directory_.string(),
                        "--bind", server_port_.address(), "--compute-node-addr", compute_node_url},
                       {}});
  }

  std::unique_ptr<ChildProcess> start_simulator(int port) const {
    auto simulator = std::make_unique<ChildProcess>(
        ProcessOptions{{ORVEX_COMPUTE_NODE_SIM_BINARY, "--listen", loopback(port), "replay",
                        (directory_ / "timeline.json").string()},
                       {}});
    EXPECT_TRUE(simulator->wait_for_output_line("listening on", kPatience)) << simulator->standard_error();
    return simulator;
  }

  std::filesystem::path directory_;
  const orvex_testing::LoopbackPort server_port_;
};

TEST_F(TelemetryProcessTest, ServerFindsTheNodeLateLosesItAndFindsItAgainOnTheSamePort) {
  const orvex_testing::LoopbackPort held_node_port;  // kept across the node's restarts
  const int node_port = held_node_port.port();
  const std::string url = "http://" + loopback(node_port);
  const std::string connect_failed = "telemetry connect to " + url + ": connection failed";
  const std::string gps_connected = "GPS stream connected to " + url;
  const std::string vehicle_connected = "Vehicle telemetry stream connected to " + url;

  // The node is down: the server starts and serves anyway, and each feed
  // task warns that it cannot connect.
  const auto server = start_server(url);
  ASSERT_TRUE(server->wait_for_output_line("orvex-router-server listening on", kPatience))
      << server->standard_error();
  const auto down = await_feed_lines(*server, {connect_failed, connect_failed});
  ASSERT_TRUE(down) << server->standard_output();
  for (const LogLine& line : *down) {
    EXPECT_EQ(line, (LogLine{"WARN", kFeedTarget, connect_failed}));
  }

  // The node comes: both streams connect (within the 5 s wait).
  auto simulator = start_simulator(node_port);
  const auto up = await_feed_lines(*server, {gps_connected, vehicle_connected});
  ASSERT_TRUE(up) << server->standard_output();
  EXPECT_EQ(up->back().level, "INFO");

  // Killed without warning: both streams end.
  simulator->kill();
  const auto gone = await_feed_lines(
      *server, {"GPS stream ended, reconnecting…", "Vehicle telemetry stream ended, reconnecting…"});
  ASSERT_TRUE(gone) << server->standard_output();
  for (const LogLine& line : *gone) {
    EXPECT_EQ(line.level, "WARN") << line.message;
  }

  // Back on the same port: both streams connect again.
  simulator = start_simulator(node_port);
  const auto back = await_feed_lines(*server, {gps_connected, vehicle_connected});
  ASSERT_TRUE(back) << server->standard_output();
  // Every line in between is a reconnect attempt's warning.
  for (const LogLine& line : *back) {
    const bool expected =
        line.message == gps_connected || line.message == vehicle_connected || line.message == connect_failed;
    EXPECT_TRUE(expected) << line.message;
  }
}

TEST_F(TelemetryProcessTest, InvalidComputeNodeUrlOnlyWarns) {
  const auto server = start_server("compute-node:50051");
  ASSERT_TRUE(server->wait_for_output_line("orvex-router-server listening on", kPatience))
      << server->standard_error();
  const std::string invalid =
      "telemetry invalid URI compute-node:50051: missing scheme (expected http:// or https://)";
  const auto lines = await_feed_lines(*server, {invalid, invalid});
  ASSERT_TRUE(lines) << server->standard_output();
  for (const LogLine& line : *lines) {
    EXPECT_EQ(line, (LogLine{"WARN", kFeedTarget, invalid}));
  }
}

}  // namespace
