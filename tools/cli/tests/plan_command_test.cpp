// The `plan` command against an in-process stand-in server that answers
// with hand-made plans and roads and keeps the requests it was sent.
#include "orvex_cli/plan_command.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <gmock/gmock.h>
#include <google/protobuf/util/message_differencer.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "orvex_cli/plan_svg.hpp"
#include "orvex_cli/saved_plan.hpp"
#include "orvex_router.grpc.pb.h"
#include "plan_fixture.hpp"
#include "routing.grpc.pb.h"
#include "xml_document.hpp"

namespace orvex_cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fixed clock in Unix milliseconds, handed to run_plan so the tests can compare request time
// stamps exactly.
constexpr std::int64_t kNow = 1'765'000'000'000;

// Answers both EV routing calls with whatever the public fields hold and keeps a copy of each
// request. Tests set the fields before calling run; the mutex guards the request lists because
// handlers run on gRPC server threads while the test reads them on its own thread.
class StandInEvRouting final : public orvex_router::OrvexEvRoutingService::Service {
 public:
  // Defaults to the fixture trip, so most tests get a full charging plan without setup;
  // NoRouteIsAFailureWithTheServersReason replaces it.
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  // Left at its default (success false) except in SimpleRouteByPlanRoute, the only test that takes
  // the PlanRoute path.
  orvex_router::OrvexEvRouteResponse route;
  // Shared by both methods, so setting an error here fails PlanRouteV2 and PlanRoute alike.
  grpc::Status status = grpc::Status::OK;

  grpc::Status PlanRouteV2(grpc::ServerContext*, const orvex_router::PlanRouteRequest* request,
                           orvex_router::PlanRouteResponse* response) override {
    const std::lock_guard lock(mutex_);
    plan_requests_.push_back(*request);
    *response = plan;
    return status;
  }
  grpc::Status PlanRoute(grpc::ServerContext*, const orvex_router::OrvexEvRouteRequest* request,
                         orvex_router::OrvexEvRouteResponse* response) override {
    const std::lock_guard lock(mutex_);
    route_requests_.push_back(*request);
    *response = route;
    return status;
  }
  // Returns a copy taken under the lock, so callers can inspect it while the server threads go on.
  std::vector<orvex_router::PlanRouteRequest> plan_requests() const {
    const std::lock_guard lock(mutex_);
    return plan_requests_;
  }
  std::vector<orvex_router::OrvexEvRouteRequest> route_requests() const {
    const std::lock_guard lock(mutex_);
    return route_requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<orvex_router::PlanRouteRequest> plan_requests_;
  std::vector<orvex_router::OrvexEvRouteRequest> route_requests_;
};

// Serves every GetRoadSegments call with the same single primary road and records each request, so
// tests can check the picture's box and zoom and the road drawing.
class StandInRoads final : public routing::RoutingService::Service {
 public:
  grpc::Status status = grpc::Status::OK;

  grpc::Status GetRoadSegments(grpc::ServerContext*, const routing::GetRoadSegmentsRequest* request,
                               routing::GetRoadSegmentsResponse* response) override {
    const std::lock_guard lock(mutex_);
    requests_.push_back(*request);
    routing::RoadSegment* segment = response->add_segments();
    segment->set_highway("primary");
    // A flat list of longitude, latitude pairs: one straight road 0.002° north of the route's
    // line, running from 9.0 to 9.04 east.
    for (const double value : {9.0, 47.002, 9.04, 47.002}) segment->add_coordinates(value);
    return status;
  }
  std::vector<routing::GetRoadSegmentsRequest> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<routing::GetRoadSegmentsRequest> requests_;
};

// The exit status plus everything the command wrote to standard output and standard error.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

class PlanCommandTest : public ::testing::Test {
 protected:
  // Binds to port 0 so the system picks a free port; gRPC writes the chosen number into port only
  // during BuildAndStart, which is why the address is built after that call. Both services share
  // this one server, and so one address.
  void SetUp() override {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&ev_routing_);
    builder.RegisterService(&roads_);
    server_ = builder.BuildAndStart();
    // A fatal failure here keeps the test body from running against a server that never started.
    ASSERT_NE(server_, nullptr);
    server_options_.address = "127.0.0.1:" + std::to_string(port);
    server_options_.timeout = std::chrono::seconds(30);
    // Named by process id and test name, so separate test processes and separate tests do not
    // share files.
    directory_ = std::filesystem::temp_directory_path() /
                 ("plan_command_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    // Guarded because a failed SetUp may leave server_ null; removing the temporary directory also
    // removes everything the command wrote.
    if (server_) server_->Shutdown();
    std::filesystem::remove_all(directory_);
  }

  // Runs the command in-process with the fixed clock, capturing both streams into strings instead
  // of the terminal.
  CommandRun run(const PlanOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_plan(server_options_, options, kNow, out, err);
    return {status, out.str(), err.str()};
  }

  // Start and destination lie on the fixture's route line (47.0, from 9.0 to 9.04); the via sits
  // on its second vertex, and the pin text adds station id 4711 as a third number after the
  // charger's point.
  static PlanOptions trip() {
    PlanOptions options;
    options.from = "47.0,9.0";
    options.to = "47.0,9.04";
    options.stops = {{PlanStop::Kind::via, "47.0,9.01"}, {PlanStop::Kind::charge_pin, "47.001,9.02,4711"}};
    return options;
  }

  std::string path(const char* name) const { return (directory_ / name).string(); }
  // Opened in binary mode so the bytes come back unchanged; a file that cannot be opened reads as
  // an empty string.
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  StandInEvRouting ev_routing_;
  StandInRoads roads_;
  std::unique_ptr<grpc::Server> server_;
  ServerOptions server_options_;
  std::filesystem::path directory_;
};

TEST_F(PlanCommandTest, PlanWithGeojsonAndPicture) {
  PlanOptions options = trip();
  options.soc_percent = 70.0;
  options.geojson_path = path("trip.geojson");
  options.svg_path = path("trip.svg");
  const CommandRun result = run(options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, StartsWith("Route: 3.1 km, 1 h 30 min (1 h 5 min driving, 25 min charging)"));
  // The first maneuver, at 760 m, prints as 0.8 km, rounded to one decimal.
  EXPECT_THAT(result.out, HasSubstr("   1.    0.8 km  Turn right onto Mill Lane\n"));

  const auto requests = ev_routing_.plan_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].current_position().fix_time_unix_ms(), kNow);
  EXPECT_EQ(requests[0].initial_soc_percent(), 70.0);
  ASSERT_EQ(requests[0].waypoints_size(), 2);
  // Index 1 is the charge pin, and its station id travels as a number, not as text.
  EXPECT_EQ(requests[0].waypoints(1).station_id(), 4711);

  const nlohmann::json geojson = nlohmann::json::parse(read(path("trip.geojson")));
  EXPECT_EQ(geojson["features"][0]["properties"]["kind"], "route");
  EXPECT_EQ(geojson["features"][0]["geometry"]["coordinates"].size(), 5u);

  // The roads were asked for the picture's box at its zoom.
  const auto road_requests = roads_.requests();
  ASSERT_EQ(road_requests.size(), 1u);
  // Rebuilds the marks run_plan derives from trip(): start, destination and both stops as bare
  // points, with the pin stripped of its station id, so the expected box matches the one the
  // command asked for.
  const MapBox box =
      plan_picture_box(ev_routing_.plan, {{47.0, 9.0}, {47.0, 9.04}, {{47.0, 9.01}, {47.001, 9.02}}});
  EXPECT_DOUBLE_EQ(road_requests[0].min_latitude(), box.min_latitude);
  EXPECT_DOUBLE_EQ(road_requests[0].max_longitude(), box.max_longitude);
  EXPECT_EQ(road_requests[0].zoom_level(), picture_zoom(box));
  const auto svg = testing::parse_xml(read(path("trip.svg")));
  ASSERT_TRUE(svg.document) << svg.error;
  // The one primary segment from StandInRoads lands in the major road class.
  EXPECT_EQ(svg.document->with_class("roads-major").size(), 1u);
  EXPECT_NE(svg.document->by_id("via-2"), nullptr);  // the pin is marked too
}

TEST_F(PlanCommandTest, FileOnStandardOutputMovesTheSummaryToStandardError) {
  PlanOptions options = trip();
  // A dash sends that file to standard output, which moves the summary to standard error so that
  // standard output stays parseable.
  options.geojson_path = "-";
  const CommandRun geojson = run(options);
  ASSERT_EQ(geojson.status, 0) << geojson.err;
  EXPECT_EQ(nlohmann::json::parse(geojson.out)["type"], "FeatureCollection");
  EXPECT_THAT(geojson.err, StartsWith("Route: 3.1 km"));

  // The options are reused: GeoJSON is reset so that only the picture goes to standard output.
  options.geojson_path.reset();
  options.svg_path = "-";
  const CommandRun svg = run(options);
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_TRUE(testing::parse_xml(svg.out).document);
  EXPECT_THAT(svg.err, StartsWith("Route: 3.1 km"));

  options.geojson_path = "-";
  // Two outputs on one stream are refused before anything is written.
  const CommandRun both = run(options);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "Error: GeoJSON and the picture cannot both go to standard output\n");
  EXPECT_EQ(both.out, "");
}

TEST_F(PlanCommandTest, TheSavedPlanIsTheServersAnswer) {
  PlanOptions options = trip();
  options.save_plan_path = path("trip.json");
  const CommandRun saved = run(options);
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_THAT(saved.out, StartsWith("Route: 3.1 km"));
  const auto read = read_saved_plan(*options.save_plan_path);
  ASSERT_TRUE(read.ok()) << common::to_string(read.error());
  // A field-by-field protobuf comparison: the file holds the server's answer unchanged, not a
  // reformatted summary.
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*read, ev_routing_.plan));

  options.save_plan_path = "-";
  const CommandRun to_stdout = run(options);
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  // The saved plan on standard output must parse back as a whole, so the summary again moves to
  // standard error.
  const auto parsed = parse_saved_plan(to_stdout.out);
  ASSERT_TRUE(parsed.ok()) << to_stdout.out;
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, ev_routing_.plan));
  EXPECT_THAT(to_stdout.err, StartsWith("Route: 3.1 km"));

  options.geojson_path = "-";
  const CommandRun both = run(options);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "Error: the saved plan cannot share standard output with GeoJSON or the picture\n");
}

TEST_F(PlanCommandTest, NoRouteIsAFailureWithTheServersReason) {
  // A default response has success false and no route, so only the message tells why.
  ev_routing_.plan = orvex_router::PlanRouteResponse();
  ev_routing_.plan.set_message("spine plan: no reachable charger");
  PlanOptions options = trip();
  options.geojson_path = path("trip.geojson");
  const CommandRun result = run(options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: PlanRouteV2 found no route\n\nCaused by:\n    spine plan: no reachable charger\n");
  EXPECT_EQ(result.out, "");
  // The failure is reported before any file is written.
  EXPECT_FALSE(std::filesystem::exists(path("trip.geojson")));

  ev_routing_.plan.set_message("");
  // An empty server message still yields a cause line.
  EXPECT_THAT(run(trip()).err, HasSubstr("Caused by:\n    no reason given\n"));
}

TEST_F(PlanCommandTest, CallAndFileFailures) {
  // The status message is empty, so the expected cause ends right after the code name and its
  // colon.
  ev_routing_.status = grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "");
  const CommandRun unimplemented = run(trip());
  EXPECT_EQ(unimplemented.status, 1);
  EXPECT_THAT(unimplemented.err, StartsWith("Error: PlanRouteV2 on " + server_options_.address +
                                            "\n\nCaused by:\n    UNIMPLEMENTED: "));

  ev_routing_.status = grpc::Status::OK;
  roads_.status = grpc::Status(grpc::StatusCode::INTERNAL, "map broken");
  PlanOptions picture = trip();
  picture.svg_path = path("trip.svg");
  const CommandRun no_roads = run(picture);
  EXPECT_EQ(no_roads.status, 1);
  // Two cause lines: first the call with its address, then the status code and message.
  EXPECT_EQ(no_roads.err, "Error: fetch the roads around the route\n\nCaused by:\n    GetRoadSegments on " +
                              server_options_.address + "\n    INTERNAL: map broken\n");
  EXPECT_FALSE(std::filesystem::exists(path("trip.svg")));

  roads_.status = grpc::Status::OK;
  // The parent directory does not exist and is not created, so opening the file fails.
  picture.svg_path = path("missing/trip.svg");
  const CommandRun unwritable = run(picture);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_THAT(unwritable.err, StartsWith("Error: write picture " + path("missing/trip.svg") + "\n"));

  PlanOptions bad_point = trip();
  bad_point.to = "47.0";
  const CommandRun invalid = run(bad_point);
  EXPECT_EQ(invalid.status, 1);
  EXPECT_THAT(invalid.err, StartsWith("Error: invalid destination\n"));
  // Three calls in all, one each for the unimplemented, road-failure and unwritable runs; the
  // destination "47.0" is rejected before any call is made.
  EXPECT_EQ(ev_routing_.plan_requests().size(), 3u);  // none for the invalid destination
}

TEST_F(PlanCommandTest, SimpleRouteByPlanRoute) {
  ev_routing_.route.set_success(true);
  // 3100 m prints as 3.1 km, 512 Wh as 0.51 kWh, the cost 640.26 as 640.3, and the five node ids
  // as 5 nodes.
  ev_routing_.route.set_total_distance_m(3100.0);
  ev_routing_.route.set_total_energy_wh(512.0);
  ev_routing_.route.set_total_cost(640.26);
  for (int i = 0; i < 5; ++i) ev_routing_.route.add_osm_node_ids(100 + i);
  PlanOptions options = trip();
  options.stops.clear();
  options.simple = true;
  const CommandRun result = run(options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Route: 3.1 km, 0.51 kWh, search cost 640.3, 5 nodes\n");
  const auto requests = ev_routing_.route_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].current_position().fix_time_unix_ms(), kNow);
  // Simple requests stamp both the position fix and the vehicle snapshot with the clock.
  EXPECT_EQ(requests[0].vehicle_can_snapshot_unix_ms(), kNow);
  // Simple mode uses only PlanRoute, never PlanRouteV2.
  EXPECT_TRUE(ev_routing_.plan_requests().empty());

  ev_routing_.route.set_success(false);
  ev_routing_.route.set_message("precheck: OrvexRoutePrecheckGpsMissingOrStale");
  const CommandRun refused = run(options);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      "Error: PlanRoute found no route\n\nCaused by:\n    precheck: OrvexRoutePrecheckGpsMissingOrStale\n");

  options.geojson_path = "-";
  // The option conflict is what gets reported, even though the server's answer is still set to a
  // refusal.
  EXPECT_EQ(run(options).err, "Error: GeoJSON and pictures need the full plan: leave out --simple\n");
}

}  // namespace
}  // namespace orvex_cli
