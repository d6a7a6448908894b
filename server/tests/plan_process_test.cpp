// Trip planning through the server binary on the bundled sample region, built
// once per test run by the tools as a user builds it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include "orvex_router.grpc.pb.h"
#include "orvex_testing/child_process.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "sample_trips.hpp"

namespace {

using orvex_sample_trips::south_to_north;
using namespace std::chrono_literals;
using orvex_testing::ChildProcess;
using orvex_testing::ProcessOptions;

constexpr auto kPatience = 120s;  // bounds a hang, measures nothing

class PlanProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory() =
        std::filesystem::temp_directory_path() / ("plan_process_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory() / "vehicles");
    start_server(directory() / "vehicles", main_server());
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    // A second server whose vehicle has a 4 kWh battery: trips across the
    // country need charging stops.
    const std::filesystem::path small = directory() / "small";
    std::filesystem::create_directories(small / "vehicles");
    std::ofstream(small / "vehicles" / "tarnvel.yaml") << "name: small\nbattery_capacity_kwh: 4.0\n";
    start_server(small, small_battery());
  }
  static void TearDownTestSuite() {
    main_server().stop();
    small_battery().stop();
    std::filesystem::remove_all(directory());
  }
  void SetUp() override {
    ASSERT_NE(server(), nullptr) << "the sample region is not served";
    ASSERT_NE(small_battery().process, nullptr) << "the sample region is not served with the small battery";
  }

  // A server on the sample region with its chargers, its client, and the
  // port it listens on.
  struct Served {
    std::unique_ptr<orvex_testing::LoopbackPort> port;
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub> stub;

    void stop() {
      stub.reset();
      process.reset();
      port.reset();
    }
  };

  static void start_server(const std::filesystem::path& config_dir, Served& served) {
    served.port = std::make_unique<orvex_testing::LoopbackPort>();
    const std::string address = served.port->address();
    served.process = std::make_unique<ChildProcess>(ProcessOptions{
        {ORVEX_SERVER_BINARY, "--graph", ORVEX_SAMPLE_GRAPH, "--overlay", ORVEX_SAMPLE_OVERLAY,
         "--charger-json", ORVEX_SAMPLE_CHARGERS, "--config-dir", config_dir.string(), "--bind", address},
        {}});
    ASSERT_TRUE(served.process->wait_for_output_line("listening on", kPatience).has_value())
        << served.process->standard_output() << served.process->standard_error();
    // The start line comes before the port is bound: wait for the connection.
    const auto channel = grpc::CreateChannel(address, grpc::InsecureChannelCredentials());
    ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + kPatience));
    served.stub = orvex_router::OrvexEvRoutingService::NewStub(channel);
  }

  static std::filesystem::path& directory() {
    static std::filesystem::path path;
    return path;
  }
  static Served& main_server() {
    static Served served;
    return served;
  }
  static Served& small_battery() {
    static Served served;
    return served;
  }
  static std::unique_ptr<ChildProcess>& server() { return main_server().process; }
  static std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub>& stub() { return main_server().stub; }
  static std::unique_ptr<ChildProcess>& small_battery_server() { return small_battery().process; }
  static std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub>& small_battery_stub() {
    return small_battery().stub;
  }

  static std::unique_ptr<grpc::ClientContext> context() {
    auto context = std::make_unique<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() + kPatience);
    return context;
  }
};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST_F(PlanProcessTest, PlanRouteV2AcrossTheCountry) {
  orvex_router::PlanRouteResponse response;
  const grpc::Status status = stub()->PlanRouteV2(context().get(), south_to_north(), &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  ASSERT_TRUE(response.success()) << response.message();
  EXPECT_EQ(response.message(), "ok");
  EXPECT_EQ(response.route_mode(), 3);
  EXPECT_GT(response.total_distance_m(), 17'000.0);
  EXPECT_LT(response.total_distance_m(), 35'000.0);
  const int nodes = response.route_polyline_size();
  EXPECT_EQ(response.osm_node_ids_size(), nodes);
  EXPECT_EQ(response.segment_max_speed_kmh_size(), nodes - 1);
  // The sample has chargers: the charging planner answers, and 70 % of the
  // built-in 75 kWh car needs no stop on this trip.
  ASSERT_EQ(response.legs_size(), 1);
  EXPECT_EQ(response.legs(0).end_label(), "");
  EXPECT_EQ(response.legs(0).departure_soc_percent(), 70.0);
  EXPECT_NEAR(response.arrival_soc_percent(), 70.0 - response.total_energy_wh() / (75.0 * 1000.0) * 100.0,
              1e-9);
  EXPECT_EQ(response.soc_profile_size(), nodes);  // the start and one sample per edge
  EXPECT_GT(response.elevation_profile_size(), 10);
  ASSERT_GT(response.maneuvers_size(), 2);
  EXPECT_EQ(response.maneuvers(response.maneuvers_size() - 1).kind(), 15);
  EXPECT_EQ(response.warnings_size(), 0);
  EXPECT_EQ(response.charge_stops_size(), 0);
  // The route starts and ends near the requested points.
  EXPECT_NEAR(response.route_polyline(0).latitude(), 47.0635, 0.01);
  EXPECT_NEAR(response.route_polyline(nodes - 1).latitude(), 47.2120, 0.01);
}

TEST_F(PlanProcessTest, PlanRouteWithFreshDataAndItsPrecheck) {
  orvex_router::OrvexEvRouteRequest request;
  request.mutable_current_position()->set_latitude(47.0635);
  request.mutable_current_position()->set_longitude(9.5144);
  request.mutable_current_position()->set_fix_time_unix_ms(now_ms());
  request.set_vehicle_can_snapshot_unix_ms(now_ms());
  request.add_waypoints()->set_latitude(47.2120);
  request.mutable_waypoints(0)->set_longitude(9.5782);
  orvex_router::OrvexEvRouteResponse response;
  grpc::Status status = stub()->PlanRoute(context().get(), request, &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  ASSERT_TRUE(response.success()) << response.message();
  EXPECT_EQ(response.route_mode(), 3);
  EXPECT_GT(response.osm_node_ids_size(), 10);
  EXPECT_GT(response.total_cost(), 0.0);

  // The same trip with the value of PlanRouteV2 gives the same energy.
  orvex_router::PlanRouteResponse v2;
  ASSERT_TRUE(stub()->PlanRouteV2(context().get(), south_to_north(), &v2).ok());
  EXPECT_EQ(response.total_distance_m(), v2.total_distance_m());

  request.mutable_current_position()->set_fix_time_unix_ms(now_ms() - 10 * 60 * 1000);
  status = stub()->PlanRoute(context().get(), request, &response);
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(response.success());
  EXPECT_EQ(response.message(), "precheck: OrvexRoutePrecheckGpsMissingOrStale");
  EXPECT_EQ(response.precheck_failure(), orvex_router::OrvexRoutePrecheckGpsMissingOrStale);
}

// The sample's chargers at which the small car can charge (all plugs
// taken): a 3.7 kW socket, 50 kW, 300 kW and 125 kW.
bool is_usable_sample_charger(std::int64_t id) {
  return id == 5159230140 || id == 10846397243 || id == 12142182977 || id == -1389321718;
}

// What every plan with charging stops of the small car shows: stops in
// route order at usable chargers, reached above the 5 % reserve and left
// with the 80 % target; one leg per stretch between them; the trip's time
// as driving plus charging.
void expect_charging_plan(const orvex_router::PlanRouteResponse& response) {
  double previous_m = 0.0;
  double driving_s = 0.0;
  double charging_s = 0.0;
  for (const orvex_router::ChargeStop& stop : response.charge_stops()) {
    EXPECT_TRUE(is_usable_sample_charger(stop.station_id())) << stop.station_id();
    EXPECT_GT(stop.distance_along_m(), previous_m);
    EXPECT_LT(stop.distance_along_m(), response.total_distance_m());
    EXPECT_GE(stop.arrival_soc_percent(), 5.0);
    EXPECT_NEAR(stop.departure_soc_percent(), 80.0, 1e-4);
    EXPECT_NEAR(stop.charge_energy_kwh(),
                (stop.departure_soc_percent() - stop.arrival_soc_percent()) / 100.0 * 4.0, 1e-9);
    EXPECT_NEAR(stop.charge_time_s(),
                stop.charge_energy_kwh() / stop.station_plug_power_kw() * 3600.0 + 360.0, 1e-6);
    previous_m = stop.distance_along_m();
    charging_s += stop.charge_time_s();
  }
  ASSERT_EQ(response.legs_size(), response.charge_stops_size() + 1);
  for (const orvex_router::RouteLeg& leg : response.legs()) {
    EXPECT_EQ(leg.start_label(), "");
    EXPECT_EQ(leg.end_label(), "");
    driving_s += leg.time_s();
  }
  EXPECT_NEAR(response.total_time_s(), driving_s + charging_s, 1e-6);
  EXPECT_GE(response.arrival_soc_percent(), 5.0);
  EXPECT_EQ(response.warnings_size(), 0);
}

// The server's check line for a stop: how far the route passes the station.
double polyline_check_distance_m(ChildProcess& server, const std::string& station_label) {
  const auto line = server.wait_for_output_line("POLYLINE-CHECK '" + station_label + "'", kPatience);
  if (!line) {
    ADD_FAILURE() << "no check line for " << station_label;
    return -1.0;
  }
  const std::size_t is = line->find(" is ");
  return std::stod(line->substr(is + 4));
}

TEST_F(PlanProcessTest, SmallBatteryChargesOnceOnTheWayNorth) {
  // South of Vaduz to Ruggell, about 17 km, from 60 % of 4 kWh.
  orvex_router::PlanRouteRequest request = south_to_north();
  request.mutable_current_position()->set_latitude(47.1000);
  request.mutable_current_position()->set_longitude(9.5200);
  request.mutable_destination()->set_latitude(47.2406);
  request.mutable_destination()->set_longitude(9.5250);
  request.set_initial_soc_percent(60.0);
  orvex_router::PlanRouteResponse response;
  const grpc::Status status = small_battery_stub()->PlanRouteV2(context().get(), request, &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  ASSERT_TRUE(response.success()) << response.message();
  ASSERT_EQ(response.charge_stops_size(), 1);
  expect_charging_plan(response);
  EXPECT_FALSE(response.charge_stops(0).is_user_requested());
  // The route passes the station: it leaves the road within the charger's snapping radius.
  const double off_route_m =
      polyline_check_distance_m(*small_battery_server(), response.charge_stops(0).station_label());
  EXPECT_GE(off_route_m, 0.0);
  EXPECT_LT(off_route_m, 1500.0);
}

TEST_F(PlanProcessTest, SmallBatteryChargesTwiceAcrossTheCountry) {
  orvex_router::PlanRouteRequest request = south_to_north();
  request.set_initial_soc_percent(60.0);
  orvex_router::PlanRouteResponse response;
  ASSERT_TRUE(small_battery_stub()->PlanRouteV2(context().get(), request, &response).ok());
  ASSERT_TRUE(response.success()) << response.message();
  ASSERT_EQ(response.charge_stops_size(), 2);
  expect_charging_plan(response);
  for (const orvex_router::ChargeStop& stop : response.charge_stops()) {
    EXPECT_LT(polyline_check_distance_m(*small_battery_server(), stop.station_label()), 1500.0);
  }

  // The same trip with a charge-here pin at the 300 kW charger, named by
  // its id: it becomes the second stop, at the driver's request.
  orvex_router::PlanRouteWaypoint& pin = *request.add_waypoints();
  pin.set_latitude(47.1520);
  pin.set_longitude(9.5117);
  pin.set_type(1);
  pin.set_station_id(12142182977);
  pin.set_label("Lunch");
  ASSERT_TRUE(small_battery_stub()->PlanRouteV2(context().get(), request, &response).ok());
  ASSERT_TRUE(response.success()) << response.message();
  ASSERT_EQ(response.charge_stops_size(), 2);
  expect_charging_plan(response);
  EXPECT_FALSE(response.charge_stops(0).is_user_requested());
  EXPECT_TRUE(response.charge_stops(1).is_user_requested());
  EXPECT_EQ(response.charge_stops(1).station_label(), "Lunch");
  EXPECT_EQ(response.charge_stops(1).station_id(), 12142182977);
  EXPECT_EQ(response.via_waypoints_size(), 0);
}

}  // namespace

namespace {

// A server fed by a compute node: the state of charge it pushes is where
// PlanRouteV2 starts when the request gives none, and 80 % before the first
// vehicle-telemetry update.
TEST(PlanWithTelemetryProcessTest, PushedStateOfChargeReachesPlanRouteV2) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("plan_telemetry_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  // The same update every second for 12 s, so that a feed still waiting to
  // reconnect (every 5 s) gets it, then the stream ends.
  {
    std::ofstream timeline(directory / "timeline.json");
    timeline << R"({"events": [)";
    for (int second = 0; second <= 12; ++second) {
      timeline << R"({"at_s": )" << second << R"(, "telemetry": {"soc_percent": 41.5, "source_ok": true}},)";
    }
    timeline << R"({"at_s": 12.5, "drop": "telemetry"}]})";
  }
  const orvex_testing::LoopbackPort node_port;
  const orvex_testing::LoopbackPort server_port;
  const std::string node_url = "http://" + node_port.address();

  ChildProcess server(
      {{ORVEX_SERVER_BINARY, "--graph", ORVEX_SAMPLE_GRAPH, "--overlay", ORVEX_SAMPLE_OVERLAY, "--config-dir",
        directory.string(), "--bind", server_port.address(), "--compute-node-addr", node_url},
       {}});
  ASSERT_TRUE(server.wait_for_output_line("listening on", kPatience).has_value()) << server.standard_error();
  const auto channel = grpc::CreateChannel(server_port.address(), grpc::InsecureChannelCredentials());
  ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + kPatience));
  const auto client = orvex_router::OrvexEvRoutingService::NewStub(channel);

  orvex_router::PlanRouteRequest request = south_to_north();
  request.clear_initial_soc_percent();
  const auto departure = [&] {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + kPatience);
    orvex_router::PlanRouteResponse response;
    EXPECT_TRUE(client->PlanRouteV2(&context, request, &response).ok());
    EXPECT_TRUE(response.success()) << response.message();
    return response.legs_size() > 0 ? response.legs(0).departure_soc_percent() : -1.0;
  };
  EXPECT_EQ(departure(), 80.0);  // no compute node yet

  ChildProcess node({{ORVEX_COMPUTE_NODE_SIM_BINARY, "--listen", node_port.address(), "replay",
                      (directory / "timeline.json").string()},
                     {}});
  ASSERT_TRUE(node.wait_for_output_line("listening on", kPatience).has_value()) << node.standard_error();
  // The stream ends after the update: the server has applied every update
  // it received once it says the stream ended.
  ASSERT_TRUE(server.wait_for_output_line("Vehicle telemetry stream ended", kPatience).has_value())
      << server.standard_output();
  EXPECT_EQ(departure(), 41.5);
  std::filesystem::remove_all(directory);
}

}  // namespace
