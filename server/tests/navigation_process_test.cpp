// Navigation sessions on the bundled sample region the test run built:
// through the server binary with orvex-compute-node-sim
// driving a planned trip, and the same drive in process on the same data in
// simulated time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include "compute_node_sim/route_drive.hpp"
#include "orvex_router.grpc.pb.h"
#include "orvex_router/spine.hpp"
#include "orvex_router/vehicle_charge_info.hpp"
#include "orvex_router_grpc/ev_routing_wire.hpp"
#include "orvex_router_grpc/orvex_router_grpc.hpp"
#include "orvex_testing/child_process.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "orvex_testing/simulated_nav_clock.hpp"
#include "sample_trips.hpp"
#include "tarnvel_routing/profile.hpp"

namespace {

using orvex_sample_trips::south_to_north;
using namespace std::chrono_literals;
using orvex_testing::ChildProcess;
using orvex_testing::ProcessOptions;
using orvex_testing::ProcessResult;
using orvex_testing::run_process;

// Every wait in this file uses this bound: each RPC deadline, each wait for a line of child output
// and each wait for a channel to connect.
constexpr auto kPatience = 120s;  // bounds a hang, measures nothing
// The drive lasts past the second state-of-charge check (at 30 s).
constexpr int kDriveSeconds = 33;
// The server logs this line whenever a session ends, whether a new session replaced it or
// StopNavigation stopped it; the first test waits for it once after each.
constexpr const char* kCancelled = "Navigation session cancelled";

// The sample region the test run built, and a scratch directory of this
// process's own (an empty vehicle directory, the drive's GeoJSON).
struct SampleRegion {
  // The directory name carries the process id, so test processes running at the same time each get
  // their own scratch tree.
  std::filesystem::path directory;
  // The three sample paths are compile-time macros, so the test binary and the server are handed
  // the same built files.
  std::string graph = ORVEX_SAMPLE_GRAPH;
  std::string overlay = ORVEX_SAMPLE_OVERLAY;
  std::string chargers = ORVEX_SAMPLE_CHARGERS;
};

// The lambda runs only on the first call, because a function-local static is initialised once.
// Both suites and the in-process test share the same directory and its empty vehicles
// subdirectory.
const SampleRegion& sample_region() {
  static const SampleRegion region = [] {
    SampleRegion scratch;
    scratch.directory =
        std::filesystem::temp_directory_path() / ("navigation_process_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch.directory / "vehicles");
    return scratch;
  }();
  return region;
}

class ScratchCleanup : public ::testing::Environment {
 public:
  // This runs after all tests. It calls sample_region(), so if no test had touched the region, the
  // directory is created here only to be removed.
  void TearDown() override { std::filesystem::remove_all(sample_region().directory); }
};
// Registering at static initialisation hands the environment to gtest before main runs tests; the
// pointer is kept only so the call has somewhere to go.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// The fast drive: 400 m/s from 70 % (of the built-in 75 kWh), 400 m to the
// right of the route from km 2 on (a detour that is never left), and 20
// points of charge lost 12 s after setting off.
constexpr double kSpeedKmh = 1440.0;
// Each of these values goes both into the simulator's command line and into fast_drive, so the
// drive through the server and the in-process drive follow the same plan. 1440 km/h is 400 m/s.
constexpr double kOffsetM = 400.0;
constexpr double kOffsetAtKm = 2.0;
constexpr double kSocDrop = 20.0;
constexpr double kSocDropAtS = 12.0;
constexpr double kOdometerKm = 1000.0;

compute_node_sim::DrivePlan fast_drive(const orvex_router::PlanRouteResponse& plan) {
  compute_node_sim::DrivePlan drive;
  drive.speed_kmh = kSpeedKmh;
  drive.energy_wh = plan.total_energy_wh();
  drive.battery_kwh = 75.0;
  drive.start_soc_percent = 70.0;
  drive.start_odometer_km = kOdometerKm;
  drive.offset_m = kOffsetM;
  drive.offset_from_m = kOffsetAtKm * 1000.0;
  drive.soc_drop_percent = kSocDrop;
  drive.soc_drop_at_s = kSocDropAtS;
  return drive;
}

// Copies the plan's polyline in its latitude-then-longitude order into the simulator's route type.
compute_node_sim::RouteLine route_line_of(const orvex_router::PlanRouteResponse& plan) {
  std::vector<compute_node_sim::GeoPoint> points;
  for (const orvex_router::LatLon& point : plan.route_polyline()) {
    points.push_back({point.latitude(), point.longitude()});
  }
  auto line = compute_node_sim::RouteLine::from_points(std::move(points));
  EXPECT_TRUE(line.ok());
  return std::move(line).value();
}

// The plan's route as the simulator reads it: a GeoJSON LineString with the
// route's energy.
void write_route_geojson(const orvex_router::PlanRouteResponse& plan, const std::filesystem::path& path) {
  // Precision 17 keeps each double exact through the text round trip, so the simulator's route has
  // the same points as the plan.
  std::ofstream file(path);
  file.precision(17);
  file << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"energy_wh":)"
       << plan.total_energy_wh() << R"(},"geometry":{"type":"LineString","coordinates":[)";
  // GeoJSON puts longitude before latitude, the reverse of the polyline's order. The leading comma
  // is skipped only for the first point.
  for (int i = 0; i < plan.route_polyline_size(); ++i) {
    file << (i > 0 ? "," : "") << "[" << plan.route_polyline(i).longitude() << ","
         << plan.route_polyline(i).latitude() << "]";
  }
  file << "]}}]}";
}

// What the client saw of a drive: the remaining distance of each progress
// update, and the notices.
struct DriveSeen {
  // Only progress updates (kind 1) add an entry here, so its size is the number of progress ticks
  // seen.
  std::vector<double> progress_remaining_m;
  int reroutes = 0;
  int charge_replans = 0;
  std::vector<double> charge_replan_predictions;

  // Kind 1 is progress, 2 a reroute notice and 3 a charge replan. Any other kind fails the test
  // but is otherwise ignored, so reading goes on.
  void add(const orvex_router::NavigationUpdate& update) {
    switch (update.update_kind()) {
      case 1:
        progress_remaining_m.push_back(update.remaining_distance_m());
        break;
      case 2:
        ++reroutes;
        break;
      case 3:
        ++charge_replans;
        charge_replan_predictions.push_back(update.predicted_arrival_soc_percent());
        break;
      default:
        ADD_FAILURE() << "update kind " << update.update_kind();
    }
  }
};

// The drive takes 33 s of 1 s ticks, so at least 30 progress updates are expected. The detour and
// the charge drop should each be reported exactly once.
void expect_the_drive_was_followed(const DriveSeen& seen, double route_length_m) {
  // A failed ASSERT here returns only from this helper; the calling test keeps running.
  ASSERT_GE(seen.progress_remaining_m.size(), 30u);
  // From the whole route at the start to what is left after more than 30 s
  // at 400 m/s.
  EXPECT_EQ(seen.progress_remaining_m.front(), route_length_m);
  // After more than 30 s at 400 m/s the car has covered over 12 km, so a remaining distance more
  // than 10 km below the start leaves some margin.
  EXPECT_LT(seen.progress_remaining_m.back(), route_length_m - 10'000.0);
  EXPECT_EQ(seen.reroutes, 1);
  EXPECT_EQ(seen.charge_replans, 1);
  for (const double predicted : seen.charge_replan_predictions) {
    // Every prediction comes after the 20-point drop from 70 %, and each must fall below 45 %.
    EXPECT_LT(predicted, 45.0);
  }
}

class NavigationProcessTest : public ::testing::Test {
 protected:
  // The server, told of a compute node that is not there yet: its feed
  // keeps trying to connect until a test starts the simulator.
  static void SetUpTestSuite() {
    const SampleRegion& region = sample_region();
    // The compute-node port is reserved but nobody listens on it. The server only learns its
    // address, and each drive test later starts the simulator there.
    compute_node_port() = std::make_unique<orvex_testing::LoopbackPort>();
    server_port() = std::make_unique<orvex_testing::LoopbackPort>();
    compute_node_address() = compute_node_port()->address();
    const std::string address = server_port()->address();
    server() = std::make_unique<ChildProcess>(ProcessOptions{
        {ORVEX_SERVER_BINARY, "--graph", region.graph, "--overlay", region.overlay, "--charger-json",
         region.chargers, "--config-dir", (region.directory / "vehicles").string(), "--bind", address,
         "--compute-node-addr", "http://" + compute_node_address()},
        {}});
    // If this or the next ASSERT fails, stub() stays null. SetUp then fails every test with a
    // clear message instead of dereferencing it.
    ASSERT_TRUE(server()->wait_for_output_line("listening on", kPatience).has_value())
        << server()->standard_output() << server()->standard_error();
    const auto channel = grpc::CreateChannel(address, grpc::InsecureChannelCredentials());
    ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + kPatience));
    stub() = orvex_router::OrvexEvRoutingService::NewStub(channel);
  }
  // Releases in reverse order of construction: the client first, then the server process, then the
  // ports it was bound to.
  static void TearDownTestSuite() {
    stub().reset();
    server().reset();
    server_port().reset();
    compute_node_port().reset();
  }
  void SetUp() override { ASSERT_NE(stub(), nullptr) << "the sample region is not served"; }

  // Function-local statics keep the suite's state alive between tests without any namespace-scope
  // objects.
  static std::unique_ptr<ChildProcess>& server() {
    static std::unique_ptr<ChildProcess> process;
    return process;
  }
  static std::unique_ptr<orvex_testing::LoopbackPort>& server_port() {
    static std::unique_ptr<orvex_testing::LoopbackPort> held;
    return held;
  }
  // Held for the simulator, which each drive starts on it.
  static std::unique_ptr<orvex_testing::LoopbackPort>& compute_node_port() {
    static std::unique_ptr<orvex_testing::LoopbackPort> held;
    return held;
  }
  // Kept as a plain string so the drive test can pass the same address to the simulator's
  // "--listen".
  static std::string& compute_node_address() {
    static std::string address;
    return address;
  }
  static std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub>& stub() {
    static std::unique_ptr<orvex_router::OrvexEvRoutingService::Stub> client;
    return client;
  }

  // Each RPC gets a fresh ClientContext, since a gRPC context serves one call; the deadline bounds
  // calls that hang.
  static std::unique_ptr<grpc::ClientContext> context() {
    auto context = std::make_unique<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() + kPatience);
    return context;
  }

  // Uses EXPECT rather than ASSERT because an ASSERT cannot return a value. On failure the
  // response is still returned, possibly empty.
  static orvex_router::PlanRouteResponse plan() {
    orvex_router::PlanRouteResponse response;
    const grpc::Status status = stub()->PlanRouteV2(context().get(), south_to_north(), &response);
    EXPECT_TRUE(status.ok()) << status.error_message();
    EXPECT_TRUE(response.success()) << response.message();
    return response;
  }

  // The context is declared first so it is destroyed last, after the reader that uses it.
  struct Stream {
    std::unique_ptr<grpc::ClientContext> context;
    std::unique_ptr<grpc::ClientReader<orvex_router::NavigationUpdate>> reader;
  };

  // The stream's context carries the kPatience deadline too, so a session that never ends fails
  // once it expires.
  static Stream follow(const orvex_router::PlanRouteResponse& plan) {
    Stream stream{context(), nullptr};
    orvex_router::StartNavigationRequest request;
    *request.mutable_initial_route() = plan;
    stream.reader = stub()->StartNavigation(stream.context.get(), request);
    return stream;
  }

  // The request names no session; it stops whichever session the server is running.
  static grpc::Status stop_navigation() {
    google::protobuf::Empty empty;
    return stub()->StopNavigation(context().get(), orvex_router::StopNavigationRequest(), &empty);
  }

  // Lines of the server's log with `text`, read so far.
  static int server_log_count(const std::string& text) {
    const std::string& output = server()->standard_output();
    int count = 0;
    // Searching again from at + 1 counts every occurrence in the output so far, including one that
    // overlaps the last. It counts occurrences, not lines.
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(NavigationProcessTest, APlannedTripIsFollowedReplacedAndStopped) {
  const orvex_router::PlanRouteResponse planned = plan();
  // More than two maneuvers makes the maneuvers(0) and upcoming-list checks below meaningful.
  ASSERT_GT(planned.maneuvers_size(), 2);

  Stream first = follow(planned);
  orvex_router::NavigationUpdate update;
  // The first update is progress at the very start: it carries the plan's own totals and the 70 %
  // start charge.
  ASSERT_TRUE(first.reader->Read(&update));
  EXPECT_EQ(update.update_kind(), 1);
  EXPECT_EQ(update.remaining_distance_m(), planned.total_distance_m());
  EXPECT_EQ(update.remaining_time_s(), planned.total_time_s());
  EXPECT_EQ(update.remaining_energy_wh(), planned.total_energy_wh());
  EXPECT_EQ(update.current_soc_percent(), 70.0);
  EXPECT_EQ(update.predicted_arrival_soc_percent(), planned.arrival_soc_percent());
  EXPECT_EQ(update.next_maneuver_id(), planned.maneuvers(0).id());
  // The upcoming list is capped at ten maneuvers.
  EXPECT_EQ(update.upcoming_maneuvers_size(), std::min(10, planned.maneuvers_size()));
  EXPECT_FALSE(update.instruction_text().empty());
  ASSERT_TRUE(first.reader->Read(&update));
  EXPECT_EQ(update.update_kind(), 1);
  EXPECT_LE(update.remaining_distance_m(), planned.total_distance_m());

  orvex_router::StartNavigationRequest without_plan;
  auto refused_context = context();
  // A request with no initial_route yields no updates; the refusal shows up only in Finish().
  auto refused = stub()->StartNavigation(refused_context.get(), without_plan);
  EXPECT_FALSE(refused->Read(&update));
  const grpc::Status refused_status = refused->Finish();
  EXPECT_EQ(refused_status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(refused_status.error_message(), "initial_route required");

  // Starting a second session replaces the first. The first stream then ends with OK status and
  // the server logs the cancellation.
  Stream second = follow(planned);
  ASSERT_TRUE(second.reader->Read(&update));
  // Drains any updates the first session sent before it was replaced, so Finish() can return.
  while (first.reader->Read(&update)) {
  }
  const grpc::Status first_status = first.reader->Finish();
  EXPECT_TRUE(first_status.ok()) << first_status.error_message();
  ASSERT_TRUE(server()->wait_for_output_line(kCancelled, kPatience).has_value());

  // Stopping ends the second stream. The later StopNavigation, with no session running, is still
  // expected to succeed.
  EXPECT_TRUE(stop_navigation().ok());
  while (second.reader->Read(&update)) {
  }
  EXPECT_TRUE(second.reader->Finish().ok());
  EXPECT_TRUE(stop_navigation().ok());
  ASSERT_TRUE(server()->wait_for_output_line(kCancelled, kPatience).has_value());
  // Both sessions, the replaced one and the stopped one, logged the same start line with one leg
  // and the default watchdog settings.
  EXPECT_EQ(server_log_count("orvex_router::nav_session: Navigation session started: 1 legs, "), 2);
  EXPECT_EQ(server_log_count("m total, arrival SOC "), 2);
  EXPECT_EQ(server_log_count("; watchdogs: ETA every 1s, off-route every 5s (>75m × 3 ticks), SOC every 30s "
                             "(Δ15.0%, reserve+5.0%)"),
            2);
}

TEST_F(NavigationProcessTest, AFastDriveWithADetourAndAStateOfChargeDrop) {
  const orvex_router::PlanRouteResponse planned = plan();
  const std::filesystem::path route = sample_region().directory / "trip.geojson";
  write_route_geojson(planned, route);
  // std::to_string prints six decimals, e.g. "1440.000000" for the speed.
  const auto number = [](double value) { return std::to_string(value); };
  // The simulator listens at the address the server has been retrying since suite setup, and
  // drives the GeoJSON route written above.
  ChildProcess simulator(ProcessOptions{{ORVEX_COMPUTE_NODE_SIM_BINARY,
                                         "--listen",
                                         compute_node_address(),
                                         "drive",
                                         route.string(),
                                         "--speed-kmh",
                                         number(kSpeedKmh),
                                         "--rate-hz",
                                         "10",
                                         "--soc",
                                         "70",
                                         "--battery-kwh",
                                         "75",
                                         "--odometer-km",
                                         number(kOdometerKm),
                                         "--offset-m",
                                         number(kOffsetM),
                                         "--offset-at-km",
                                         number(kOffsetAtKm),
                                         "--soc-drop",
                                         number(kSocDrop),
                                         "--soc-drop-at-s",
                                         number(kSocDropAtS)},
                                        {}});
  ASSERT_TRUE(simulator.wait_for_output_line("listening on", kPatience).has_value())
      << simulator.standard_error();
  // The feed retries every few seconds; the drive is under way meanwhile.
  // Both streams connect, in either order.
  for (int stream = 0; stream < 2; ++stream) {
    // The wait runs twice because the server reports two streams to the compute node, and the next
    // wait must not start until both are up.
    ASSERT_TRUE(server()
                    ->wait_for_output_line(" stream connected to http://" + compute_node_address(), kPatience)
                    .has_value())
        << server()->standard_output();
  }

  // The session starts only after both streams are connected, so the telemetry it reads already
  // comes from the drive.
  Stream stream = follow(planned);
  DriveSeen seen;
  orvex_router::NavigationUpdate update;
  const auto start = std::chrono::steady_clock::now();
  // Read blocks, so the loop can run one update past the 33 s of wall time before the time check
  // stops it.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kDriveSeconds) &&
         stream.reader->Read(&update)) {
    seen.add(update);
  }
  EXPECT_TRUE(stop_navigation().ok());
  // After the stop, the updates still in flight are recorded before Finish().
  while (stream.reader->Read(&update)) {
    seen.add(update);
  }
  EXPECT_TRUE(stream.reader->Finish().ok());
  expect_the_drive_was_followed(seen, planned.total_distance_m());
  // These server log lines confirm that both watchdogs fired and that the notices came from them.
  EXPECT_TRUE(server()->wait_for_output_line("Off-route watchdog: ", kPatience).has_value());
  EXPECT_TRUE(server()->wait_for_output_line("SOC watchdog: predicted arrival ", kPatience).has_value());
}

// The same drive without the process boundary: the EV routing service over
// the sample region, the telemetry cell written as the compute node would,
// time simulated.
TEST(NavigationSampleDriveTest, AFastDriveWithADetourAndAStateOfChargeDrop) {
  const SampleRegion& region = sample_region();
  // Loads the same graph, overlay and charger files that the server binary is started with.
  auto context = orvex_router::SpineRoutingContext::load_with_chargers(
      region.graph, region.overlay, std::filesystem::path(region.chargers));
  ASSERT_TRUE(context.ok());
  // A default EvConfig supplies both the routing profile and the charge info, so planning and
  // watchdogs see the same car.
  const tarnvel_routing::EvConfig car;
  orvex_router::PlannerSettings settings;
  settings.context = std::make_shared<const orvex_router::SpineRoutingContext>(std::move(context).value());
  settings.profile =
      std::make_shared<const tarnvel_routing::RoutingProfile>(tarnvel_routing::EvProfile::from_config(car));
  // The planner reads telemetry through the handle, while report() writes through the writer, as
  // the compute-node feed would.
  const orvex_router::TelemetryChannel telemetry = orvex_router::make_telemetry_channel();
  settings.telemetry = telemetry.handle;
  settings.charge_info = orvex_router::VehicleChargeInfo::from_config(car);
  // The service schedules its watchdogs on this clock, so time moves only through advance() below.
  const auto clock = std::make_shared<orvex_testing::SimulatedNavClock>();
  orvex_router::OrvexRouterGrpc service(orvex_router::TripPlanner(std::move(settings)),
                                        orvex_router::NavWatchdogConfig{}, clock);

  // The plan and the DrivePlan built from it match the process test, so both drives pass the same
  // checks.
  auto planned = service.plan_route_v2(south_to_north());
  ASSERT_TRUE(planned.ok());
  ASSERT_TRUE(planned->success()) << planned->message();
  const compute_node_sim::RouteLine line = route_line_of(*planned);
  const compute_node_sim::DrivePlan drive = fast_drive(*planned);
  // What the compute node reports of the car at a time after setting off.
  const auto report = [&](double seconds) {
    // Takes the simulator's own position, speed, charge and odometer at that second, then writes
    // them into both halves of the telemetry cell.
    const compute_node_sim::DriveState state = compute_node_sim::drive_state_at(line, drive, seconds);
    orvex_router::GpsReading gps;
    gps.position = orvex_router::GpsReading::Position{state.position.latitude, state.position.longitude};
    gps.speed_kmh = state.speed_kmh;
    telemetry.writer.apply_gps(gps);
    orvex_router::VehicleReading vehicle;
    vehicle.soc_percent = state.soc_percent;
    vehicle.odometer_km = state.odometer_fused_km;
    vehicle.odometer_fused_km = state.odometer_fused_km;
    vehicle.vehicle_speed_kmh = state.speed_kmh;
    vehicle.ignition_on = true;
    vehicle.source_ok = true;
    telemetry.writer.apply_vehicle(vehicle);
  };
  // Reporting the car at t = 0 before starting means the session's first update sees it at the
  // route's start.
  report(0.0);

  orvex_router::StartNavigationRequest request;
  *request.mutable_initial_route() = *planned;
  auto source = service.start_navigation(request);
  ASSERT_TRUE(source.ok());
  // The client: everything the source has, after each step of time.
  DriveSeen seen;
  // asking is true while a next() request is pending; ended turns true once the source hands back
  // an item that is not an update.
  bool asking = false;
  bool ended = false;
  std::mutex mutex;
  // Keeps requesting while each callback runs at once. It returns when a request is left pending,
  // so the next call skips re-asking until that callback fires.
  const auto read_all = [&] {
    while (true) {
      {
        const std::lock_guard lock(mutex);
        if (asking || ended) {
          return;
        }
        asking = true;
      }
      (*source)->next([&](orvex_router::NavigationUpdateSource::Item item) {
        const std::lock_guard lock(mutex);
        asking = false;
        if (const auto* update = std::get_if<orvex_router::NavigationUpdate>(&item)) {
          seen.add(*update);
        } else {
          ended = true;
        }
      });
    }
  };
  clock->settle();
  // Each step drains what is ready, moves time by 1 s, reports the car at the new second and
  // settles. Thirty-three steps carry the drive past the SOC check at 30 s.
  for (int second = 1; second <= kDriveSeconds; ++second) {
    read_all();
    clock->advance(1s);
    report(second);
    clock->settle();
  }
  read_all();
  ASSERT_TRUE(service.stop_navigation(orvex_router::StopNavigationRequest()).ok());
  // The final drain receives the end-of-stream item that sets ended.
  read_all();
  EXPECT_TRUE(ended);
  expect_the_drive_was_followed(seen, planned->total_distance_m());
}

}  // namespace
