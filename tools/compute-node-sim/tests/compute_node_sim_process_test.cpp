// Runs the simulator's binary and reads its streams with a gRPC client.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include "navigation.grpc.pb.h"
#include "orvex_testing/child_process.hpp"
#include "orvex_testing/loopback_port.hpp"

namespace {

using namespace std::chrono_literals;
using orvex_testing::ChildProcess;
using orvex_testing::ProcessOptions;
using orvex_testing::ProcessResult;

class ComputeNodeSimProcessTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch directory, named by process id and test name, so concurrent
  // runs and tests never share files. TearDown removes the directory with everything written
  // there.
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("compute_node_sim_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Writes the text into the scratch directory and returns the full path, ready to pass to the
  // simulator on its command line.
  std::string write(const std::string& name, const std::string& text) const {
    const auto path = directory_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Puts the simulator binary path, fixed at build time, in front of the arguments as the program
  // name, and leaves the other process option empty.
  static ProcessOptions simulator(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ORVEX_COMPUTE_NODE_SIM_BINARY);
    return ProcessOptions{std::move(arguments), {}};
  }

  std::filesystem::path directory_;
};

std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

template <typename Stub>
std::unique_ptr<Stub> connect(int port) {
  // Uses a plain-text channel, since these tests reach the simulator only over the loopback
  // address.
  return std::make_unique<Stub>(grpc::CreateChannel(loopback(port), grpc::InsecureChannelCredentials()));
}

// A stream call with a deadline that bounds a hang.
std::unique_ptr<grpc::ClientContext> bounded_context() {
  // wait_for_ready makes the call wait for the channel to connect instead of failing at once while
  // the server is still starting. The 60 s deadline then ends a stuck read rather than hanging the
  // test.
  auto context = std::make_unique<grpc::ClientContext>();
  context->set_wait_for_ready(true);
  context->set_deadline(std::chrono::system_clock::now() + 60s);
  return context;
}

TEST_F(ComputeNodeSimProcessTest, ReplaysTheTimelineToEveryClient) {
  const std::string timeline = write("timeline.json", R"({"events": [
    {"at_s": 0, "gps": {"position": {"latitude": 47.14, "longitude": 9.52}, "speed_kmh": 30}},
    {"at_s": 0, "telemetry": {"soc_percent": 72.5, "source_ok": true}}
  ]})");
  // The port number comes from the loopback helper and is given to the simulator explicitly, so
  // the test knows where to connect before the process prints anything.
  const orvex_testing::LoopbackPort held;
  const int port = held.port();
  ChildProcess process(simulator({"--listen", loopback(port), "replay", timeline}));
  // Connecting before this line appears would race the server start. On failure the simulator's
  // standard error is shown.
  ASSERT_TRUE(process.wait_for_output_line("listening on " + loopback(port), 60s))
      << process.standard_error();

  // Two clients of each stream: each starts with the latest update.
  for (int client = 0; client < 2; ++client) {
    auto gps = connect<navigation::GpsService::Stub>(port);
    auto gps_context = bounded_context();
    navigation::StreamGpsRequest gps_request;
    auto gps_reader = gps->StreamGps(gps_context.get(), gps_request);
    navigation::GpsUpdate fix;
    ASSERT_TRUE(gps_reader->Read(&fix)) << "client " << client;
    EXPECT_EQ(fix.position().latitude(), 47.14);
    EXPECT_EQ(fix.position().longitude(), 9.52);
    EXPECT_EQ(fix.speed_kmh(), 30.0);

    auto vehicle = connect<navigation::VehicleTelemetryService::Stub>(port);
    auto vehicle_context = bounded_context();
    navigation::StreamVehicleTelemetryRequest vehicle_request;
    auto vehicle_reader = vehicle->StreamVehicleTelemetry(vehicle_context.get(), vehicle_request);
    navigation::VehicleTelemetryUpdate telemetry;
    ASSERT_TRUE(vehicle_reader->Read(&telemetry)) << "client " << client;
    EXPECT_EQ(telemetry.soc_percent(), 72.5);
    EXPECT_TRUE(telemetry.source_ok());
    // Cancelling ends both calls, so this client is gone before the next round connects its own.
    gps_context->TryCancel();
    vehicle_context->TryCancel();
  }
  // Matches the telemetry console line, which prints SOC with two decimals, so 72.5 appears as
  // 72.50.
  EXPECT_TRUE(process.wait_for_output_line("SOC 72.50 %", 60s));
}

TEST_F(ComputeNodeSimProcessTest, StopEventEndsTheSimulator) {
  const std::string timeline = write("timeline.json", R"({"events": [{"at_s": 0, "stop": true}]})");
  // Port 0 leaves the choice of port to the OS. This test never connects; it only waits for the
  // process to exit.
  const ProcessResult result =
      orvex_testing::run_process(simulator({"--listen", "127.0.0.1:0", "replay", timeline}), 60s);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  // The stop event is expected to print a line holding just "stop", so the search includes the
  // surrounding newlines.
  EXPECT_NE(result.standard_output.find("\nstop\n"), std::string::npos) << result.standard_output;
}

TEST_F(ComputeNodeSimProcessTest, DrivesAlongTheRouteWithFallingCharge) {
  // 1.1 km north at 360 km/h, ten updates a second.
  const std::string route = write("trip.geojson", R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"energy_wh": 7500},
     "geometry": {"type": "LineString", "coordinates": [[9.0, 47.0], [9.0, 47.01]]}}]})");
  const orvex_testing::LoopbackPort held;
  const int port = held.port();
  // 360 km/h is 100 m/s, so the 1.11 km route takes about 11 s, and at ten updates a second each
  // update is about 10 m further along.
  ChildProcess process(simulator({"--listen", loopback(port), "drive", route, "--speed-kmh", "360",
                                  "--rate-hz", "10", "--battery-kwh", "75", "--soc", "80"}));
  ASSERT_TRUE(process.wait_for_output_line("listening on", 60s)) << process.standard_error();

  auto vehicle = connect<navigation::VehicleTelemetryService::Stub>(port);
  auto context = bounded_context();
  navigation::StreamVehicleTelemetryRequest request;
  auto reader = vehicle->StreamVehicleTelemetry(context.get(), request);
  std::vector<navigation::VehicleTelemetryUpdate> updates(4);
  for (auto& update : updates) {
    ASSERT_TRUE(reader->Read(&update));
  }
  for (std::size_t i = 1; i < updates.size(); ++i) {
    const auto& before = updates[i - 1];
    const auto& after = updates[i];
    EXPECT_TRUE(after.source_ok());
    EXPECT_TRUE(after.ignition_on());
    EXPECT_LE(after.soc_percent(), before.soc_percent());
    EXPECT_GE(after.odometer_fused_km(), before.odometer_fused_km());
    // SOC and odometer move together: 10 points (7.5 kWh of 75) over the route.
    const double driven_km = after.odometer_fused_km();
    // 0.01 degrees of latitude is about 1.11195 km, the route's length. The formula reads the
    // odometer as distance driven, so it relies on the odometer starting at zero. For example, at
    // 0.5 km the expected SOC is 80 - 10 * 0.5 / 1.11195 ≈ 75.50.
    EXPECT_NEAR(after.soc_percent(), 80.0 - 10.0 * driven_km / 1.11195, 0.01);
  }
  EXPECT_LT(updates.back().soc_percent(), 80.0);
  // Waits for a gps console line whose latitude starts with 47., that is, one carrying a position
  // from the route.
  EXPECT_TRUE(process.wait_for_output_line("gps        47.", 60s));
}

TEST_F(ComputeNodeSimProcessTest, RefusesRemoteAddressesAndRoutesWithoutEnergy) {
  const std::string timeline = write("timeline.json", R"({"events": []})");
  // An empty timeline is enough here, because only the listen check is under test. The refusal is
  // expected to exit with status 2.
  const ProcessResult remote =
      orvex_testing::run_process(simulator({"--listen", "0.0.0.0:0", "replay", timeline}));
  EXPECT_EQ(remote.exit_status, 2);
  EXPECT_EQ(remote.standard_error,
            "Error: refusing to listen on 0.0.0.0:0: not a loopback address (--allow-remote allows it)\n");

  const std::string route = write("trip.geojson", R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {},
     "geometry": {"type": "LineString", "coordinates": [[9.0, 47.0], [9.0, 47.01]]}}]})");
  // The feature's properties are empty and no --energy-wh is given, so the simulator has no energy
  // figure for the route. The test expects exit status 1 and a message naming the option to give.
  const ProcessResult no_energy =
      orvex_testing::run_process(simulator({"--listen", "127.0.0.1:0", "drive", route}));
  EXPECT_EQ(no_energy.exit_status, 1);
  EXPECT_EQ(no_energy.standard_error,
            "Error: the route has no energy_wh or total_energy_wh property: give --energy-wh\n");
}

}  // namespace
