// The telemetry feed against an in-process compute node, in simulated time:
// the waits between attempts are asked of a clock that only the test moves.
#include "orvex_router_grpc/telemetry_feed.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "captured_log.hpp"
#include "fake_compute_node.hpp"
#include "feed_loop.hpp"
#include "gps_feed.hpp"
#include "loopback_sockets.hpp"
#include "navigation.pb.h"
#include "orvex_testing/child_process.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "simulated_feed_clock.hpp"
#include "vehicle_telemetry_feed.hpp"

namespace orvex_router {
namespace {

using namespace std::chrono_literals;
using orvex_testing::LogLine;
using testing::CapturedLog;
using testing::FakeComputeNode;
using testing::SimulatedFeedClock;

constexpr auto kPatience = std::chrono::seconds(60);  // bounds a hang, measures nothing
// Log target under which the feed writes; feed_lines() and lines_of() keep only lines logged under
// it, so the expected vectors hold nothing from other code.
constexpr const char* kTarget = "orvex_router::telemetry_sub";

// Tag 1 (a double) = 1.0, and nothing else.
const std::string kOneHertzRequest("\x09\x00\x00\x00\x00\x00\x00\xf0\x3f", 9);
// A length-delimited field 1 that claims five bytes and has two.
const std::string kUndecodable(
    "\x0a\x05"
    "ab",
    4);

// Builds an expected log line (level, the feed's target, message) for comparing against what
// CapturedLog recorded.
LogLine info(std::string message) { return {"INFO", kTarget, std::move(message)}; }
LogLine warn(std::string message) { return {"WARN", kTarget, std::move(message)}; }

// Waits (in real time, up to the patience) until the cell's version reaches `version`.
bool await_version(const TelemetryHandle& handle, std::uint64_t version) {
  std::mutex mutex;
  std::condition_variable changed;
  // The subscription is made before the predicate is first checked, so an update landing between
  // the two is seen by the predicate. The callback takes the mutex before notifying, so it cannot
  // fire between a check and the sleep; the subscription lives in a local until the wait ends.
  const TelemetrySubscription subscription = handle.subscribe([&] {
    const std::lock_guard lock(mutex);
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  // Uses >= rather than ==, so a version already past the one asked for also counts. The result is
  // false only when kPatience runs out in real time.
  return changed.wait_for(lock, kPatience, [&] { return handle.version() >= version; });
}

using RunFeed = void (*)(const FeedEnvironment&, const TelemetryWriter&, const std::stop_token&);

// One feed task (GPS or vehicle telemetry) on a thread of its own, with a
// simulated clock and a cell of its own.
class FeedTask {
 public:
  // clock_ and channel_ are built in the initializer list, so both exist before the body starts
  // the thread that uses them.
  FeedTask(RunFeed run, std::string url, const TelemetryFeedSettings& settings = {})
      : clock_(std::make_shared<SimulatedFeedClock>()), channel_(make_telemetry_channel()) {
    // The lambda holds its own FeedEnvironment (url, the shared clock, the settings) and the
    // channel's writer. The task's writes therefore land in the cell that handle() reads. The
    // stop_token the jthread passes in is the one stop() and the destructor trigger.
    thread_ = std::jthread(
        [run, environment = FeedEnvironment{std::move(url), clock_, settings},
         writer = channel_.writer](const std::stop_token& stop) { run(environment, writer, stop); });
  }
  // Lets the test read the waits the task asks for and move its time on; nothing else advances it.
  SimulatedFeedClock& clock() { return *clock_; }
  const TelemetryHandle& handle() const { return channel_.handle; }
  // Requests stop and joins the thread.
  void stop() {
    thread_.request_stop();
    // After the join the jthread is no longer joinable, so its destructor has nothing left to do.
    thread_.join();
  }

 private:
  std::shared_ptr<SimulatedFeedClock> clock_;
  TelemetryChannel channel_;
  // Declared last, so it is destroyed first: the jthread destructor requests stop and joins before
  // channel_ and clock_ are destroyed.
  std::jthread thread_;
};

class TelemetryFeedTest : public ::testing::Test {
 protected:
  // Only the feed's own lines from the fixture-wide capture.
  std::vector<LogLine> feed_lines() const { return log_.lines_of(kTarget); }

  CapturedLog log_;
};

TEST_F(TelemetryFeedTest, BothStreamsAskForOneUpdatePerSecond) {
  FakeComputeNode node;
  // Both feeds run here and share one simulated clock that is never advanced. No test step needs a
  // wait, because each stream's first call is checked directly.
  const TelemetryFeed feed = start_telemetry_subscriber(node.url(), std::make_shared<SimulatedFeedClock>());
  // await_call(1) yields the body of the first call on that stream, compared byte for byte with
  // the hand-built request.
  EXPECT_EQ(node.gps().await_call(1), kOneHertzRequest);
  EXPECT_EQ(node.vehicle().await_call(1), kOneHertzRequest);
  EXPECT_TRUE(log_.wait_for_message("GPS stream connected to " + node.url()));
  EXPECT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url()));
}

TEST_F(TelemetryFeedTest, ReachesTheNodeByAddressOrAsLocalhost) {
  FakeComputeNode node;  // on 127.0.0.1
  // Each FeedTask is destroyed at the end of its iteration, which stops and joins its thread
  // before the next host is tried. The log line carries the URL exactly as given, case included.
  for (const std::string host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
    const std::string url = "http://" + host + ":" + std::to_string(node.port());
    FeedTask task(run_gps_feed, url);
    EXPECT_TRUE(log_.wait_for_message("GPS stream connected to " + url)) << url;
  }
}

TEST_F(TelemetryFeedTest, GpsMessagesAreAppliedAndAFixlessOneKeepsThePosition) {
  FakeComputeNode node;
  FeedTask task(run_gps_feed, node.url());
  ASSERT_TRUE(log_.wait_for_message("GPS stream connected to " + node.url()));

  navigation::GpsUpdate fix;
  fix.mutable_position()->set_latitude(47.141);
  fix.mutable_position()->set_longitude(9.5215);
  fix.set_speed_kmh(42.5);
  fix.set_direction_degrees(271.25);
  fix.set_altitude_meters(455.75);
  fix.set_timestamp(1'767'225'600'456);
  fix.set_satellite_count(11);
  fix.set_accuracy_meters(3.5);
  fix.set_distance_driven_km(12.0);
  fix.set_is_dead_reckoned(true);
  fix.set_replan_recommended(true);
  ASSERT_TRUE(node.gps().send(fix));
  // Waiting for version 1 makes sure the update is applied before the snapshot is read.
  ASSERT_TRUE(await_version(task.handle(), 1));
  VehicleSnapshot expected;
  expected.latitude = 47.141;
  expected.longitude = 9.5215;
  expected.speed_kmh = 42.5;
  expected.direction_degrees = 271.25;
  expected.altitude_meters = 455.75;
  expected.gps_timestamp = 1'767'225'600'456;
  // The first update's satellite count, accuracy, driven distance and the two flags are not in
  // expected, so the snapshot must leave those members at their defaults.
  EXPECT_EQ(task.handle().snapshot(), expected);

  navigation::GpsUpdate no_fix;
  no_fix.set_speed_kmh(3.0);
  no_fix.set_timestamp(1'767'225'601'456);
  ASSERT_TRUE(node.gps().send(no_fix));
  ASSERT_TRUE(await_version(task.handle(), 2));
  expected.speed_kmh = 3.0;
  // The second update has no position: latitude and longitude keep 47.141 and 9.5215. Direction
  // and altitude, absent from it, become 0 rather than keeping 271.25 and 455.75.
  expected.direction_degrees = 0.0;
  expected.altitude_meters = 0.0;
  expected.gps_timestamp = 1'767'225'601'456;
  EXPECT_EQ(task.handle().snapshot(), expected);
  // Only GPS has arrived, so the vehicle flag stays false.
  EXPECT_FALSE(task.handle().vehicle_telemetry_received());
  EXPECT_EQ(feed_lines(), std::vector<LogLine>{info("GPS stream connected to " + node.url())});
}

// Every field of the update set to a value of its own: the fourteen the
// snapshot keeps land in their places, the others are dropped.
TEST_F(TelemetryFeedTest, VehicleMessagesSetTheirFourteenFieldsWhole) {
  FakeComputeNode node;
  FeedTask task(run_vehicle_telemetry_feed, node.url());
  ASSERT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url()));

  navigation::VehicleTelemetryUpdate update;
  const google::protobuf::Descriptor* descriptor = update.GetDescriptor();
  const google::protobuf::Reflection* reflection = update.GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* field = descriptor->field(i);
    // Each value comes from the field's tag, so a field copied into the wrong member shows up as a
    // mismatch. For example, a double with tag 4 gets 1000 + 4 + 0.25 = 1004.25, and an int64 with
    // tag 2 gets 1'000'000 + 2 = 1'000'002.
    const double value = 1000.0 + field->number() + 0.25;
    switch (field->cpp_type()) {
      case google::protobuf::FieldDescriptor::CPPTYPE_DOUBLE:
        reflection->SetDouble(&update, field, value);
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        reflection->SetInt64(&update, field, 1'000'000 + field->number());
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
        reflection->SetInt32(&update, field, 100 + field->number());
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
        reflection->SetBool(&update, field, true);
        break;
      // Every field of a type not listed above lands here. Each one adds a single trip meter,
      // whatever the field is.
      default:  // the repeated trip meters
        update.add_esp32_trip_meters()->set_distance_km(5.0);
        break;
    }
  }
  ASSERT_TRUE(node.vehicle().send(update));
  ASSERT_TRUE(await_version(task.handle(), 1));
  VehicleSnapshot expected;
  expected.source_ok = true;                 // tag 1
  expected.received_at_unix_ms = 1'000'002;  // tag 2
  expected.soc_percent = 1004.25;            // tag 4
  expected.pack_voltage_v = 1006.25;         // tag 6
  expected.pack_current_a = 1007.25;         // tag 7
  expected.range_km = 1009.25;               // tag 9
  expected.trip_energy_kwh = 1010.25;        // tag 10
  expected.odometer_km = 1011.25;            // tag 11
  expected.odometer_fused_km = 1012.25;      // tag 12
  expected.vehicle_speed_kmh = 1013.25;      // tag 13
  expected.is_charging = true;               // tag 14
  expected.ignition_on = true;               // tag 38
  expected.ambient_outdoor_c = 1044.25;      // tag 44
  expected.instant_power_kw = 1049.25;       // tag 49
  // Any member not set in expected must stay at its default, including members whose tags were
  // given values above.
  EXPECT_EQ(task.handle().snapshot(), expected);
  EXPECT_TRUE(task.handle().vehicle_telemetry_received());

  // The next update without most fields: they become zero, not stale.
  navigation::VehicleTelemetryUpdate sparse;
  sparse.set_soc_percent(71.0);
  ASSERT_TRUE(node.vehicle().send(sparse));
  ASSERT_TRUE(await_version(task.handle(), 2));
  // Compared with a default-constructed snapshot: for example, source_ok and ignition_on go back
  // to false after being true.
  VehicleSnapshot sparse_expected;
  sparse_expected.soc_percent = 71.0;
  EXPECT_EQ(task.handle().snapshot(), sparse_expected);
}

TEST_F(TelemetryFeedTest, EndedStreamWaitsThreeSecondsThenCallsAgain) {
  const grpc::Status endings[] = {grpc::Status::OK,
                                  grpc::Status(grpc::StatusCode::UNAVAILABLE, "node going down"),
                                  grpc::Status(grpc::StatusCode::INTERNAL, "bus error")};
  for (const grpc::Status& ending : endings) {
    // Each ending (a clean OK and two errors) must lead to the same 3000 ms wait and reconnect.
    SCOPED_TRACE(describe_status(ending));
    // Logs are captured per iteration, so each exact-match check sees only the lines of its own
    // node and task.
    const CapturedLog log;
    FakeComputeNode node;
    FeedTask task(run_gps_feed, node.url());
    ASSERT_TRUE(node.gps().await_call(1));
    ASSERT_TRUE(log.wait_for_message("GPS stream connected to " + node.url()));

    ASSERT_TRUE(node.gps().end(ending));
    // The task cannot leave wait_for until advance moves now_ past its wake time. That is why the
    // call count can be checked below without a race.
    EXPECT_EQ(task.clock().next_wait(), 3000ms);
    EXPECT_EQ(node.gps().calls(), 1U);  // no new call before the time has passed
    EXPECT_EQ(log.lines_of(kTarget), (std::vector<LogLine>{info("GPS stream connected to " + node.url()),
                                                           warn("GPS stream ended, reconnecting…")}));

    // Exactly 3000 ms is enough, since the clock wakes a wait once now_ >= wake_at.
    task.clock().advance(3000ms);
    EXPECT_EQ(node.gps().await_call(2), kOneHertzRequest);
    ASSERT_TRUE(log.wait_for_message("GPS stream connected to " + node.url(), 2));
  }
}

TEST_F(TelemetryFeedTest, UndecodableMessageEndsTheStreamAndIsNotApplied) {
  FakeComputeNode node;
  FeedTask task(run_vehicle_telemetry_feed, node.url());
  ASSERT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url()));
  navigation::VehicleTelemetryUpdate update;
  update.set_soc_percent(64.0);
  ASSERT_TRUE(node.vehicle().send(update));
  ASSERT_TRUE(await_version(task.handle(), 1));

  // Bytes that cannot decode are not applied. The call is cancelled and the usual 3000 ms
  // reconnect wait follows, with version and soc_percent left at their earlier values.
  ASSERT_TRUE(node.vehicle().send(kUndecodable));
  // The feed gives the call up: the node sees it cancelled.
  EXPECT_TRUE(node.vehicle().await_cancelled(1));
  EXPECT_EQ(task.clock().next_wait(), 3000ms);
  EXPECT_EQ(feed_lines(), (std::vector<LogLine>{info("Vehicle telemetry stream connected to " + node.url()),
                                                warn("Vehicle telemetry stream ended, reconnecting…")}));
  EXPECT_EQ(task.handle().version(), 1U);
  EXPECT_EQ(task.handle().snapshot().soc_percent, 64.0);

  task.clock().advance(3000ms);
  EXPECT_TRUE(node.vehicle().await_call(2));
  EXPECT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url(), 2));
}

TEST_F(TelemetryFeedTest, CallThatFailsBeforeItsHeadersIsAnRpcFailure) {
  {
    SCOPED_TRACE("node refuses the call");
    const CapturedLog log;
    FakeComputeNode node;
    // The call fails before its headers arrive. The warning carries the code and message, and no
    // "connected" line appears.
    node.gps().refuse_calls_with(grpc::Status(grpc::StatusCode::UNAVAILABLE, "warming up"));
    FeedTask task(run_gps_feed, node.url());
    EXPECT_EQ(task.clock().next_wait(), 3000ms);
    EXPECT_EQ(log.lines_of(kTarget),
              std::vector<LogLine>{warn("GPS stream RPC failed: UNAVAILABLE: warming up")});
    // The refusal is cleared before the clock moves, so the next attempt (the second call)
    // succeeds.
    node.gps().refuse_calls_with(std::nullopt);
    task.clock().advance(3000ms);
    EXPECT_TRUE(log.wait_for_message("GPS stream connected to " + node.url()));
    EXPECT_EQ(node.gps().calls(), 2U);
  }
  {
    SCOPED_TRACE("node without the vehicle telemetry service");
    const CapturedLog log;
    // A missing service fails each call with UNIMPLEMENTED and an empty message, so the warning
    // has no text after the code. Each attempt still waits 3000 ms, like an ended stream, not 5000
    // ms.
    FakeComputeNode node(FakeComputeNode::Options{.offer_vehicle = false});
    FeedTask task(run_vehicle_telemetry_feed, node.url());
    EXPECT_EQ(task.clock().next_wait(), 3000ms);
    task.clock().advance(3000ms);
    EXPECT_EQ(task.clock().next_wait(), 3000ms);
    EXPECT_EQ(log.lines_of(kTarget),
              (std::vector<LogLine>{warn("Vehicle telemetry stream RPC failed: UNIMPLEMENTED"),
                                    warn("Vehicle telemetry stream RPC failed: UNIMPLEMENTED")}));
  }
}

TEST_F(TelemetryFeedTest, UnreachableNodeWarnsEveryFiveSecondsThenConnectsOnce) {
  // The port is held but not listening, so connects are refused without any other process taking
  // it.
  const orvex_testing::LoopbackPort held;  // refused until the node listens on it
  const int port = held.port();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  FeedTask task(run_gps_feed, url);
  const LogLine unreachable = warn("telemetry connect to " + url + ": connection failed");
  // A failed connect waits 5000 ms, longer than the 3000 ms after an ended stream.
  EXPECT_EQ(task.clock().next_wait(), 5000ms);
  EXPECT_EQ(feed_lines(), std::vector<LogLine>{unreachable});
  task.clock().advance(5000ms);
  EXPECT_EQ(task.clock().next_wait(), 5000ms);
  EXPECT_EQ(feed_lines(), (std::vector<LogLine>{unreachable, unreachable}));

  // The node starts before the clock moves, so the third attempt finds it listening.
  FakeComputeNode node(FakeComputeNode::Options{.port = port});
  task.clock().advance(5000ms);
  ASSERT_TRUE(node.gps().await_call(1));
  ASSERT_TRUE(log_.wait_for_message("GPS stream connected to " + url));
  EXPECT_EQ(feed_lines(),
            (std::vector<LogLine>{unreachable, unreachable, info("GPS stream connected to " + url)}));
  // Exactly two waits: a successful connect asks for none.
  EXPECT_EQ(task.clock().waits(), (std::vector<std::chrono::milliseconds>{5000ms, 5000ms}));
}

TEST_F(TelemetryFeedTest, InvalidUrlWarnsEveryFiveSecondsAndNeverConnects) {
  FakeComputeNode node;
  // The node's address without a scheme: not a URL the feed accepts.
  const std::string url = "127.0.0.1:" + std::to_string(node.port());
  FeedTask task(run_gps_feed, url);
  const LogLine invalid =
      warn("telemetry invalid URI " + url + ": missing scheme (expected http:// or https://)");
  // Three rounds plus the final next_wait give four attempts, each logging the same warning and
  // none reaching the node.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(task.clock().next_wait(), 5000ms);
    task.clock().advance(5000ms);
  }
  EXPECT_EQ(task.clock().next_wait(), 5000ms);
  EXPECT_EQ(feed_lines(), (std::vector<LogLine>{invalid, invalid, invalid, invalid}));
  EXPECT_EQ(node.gps().calls(), 0U);
}

TEST_F(TelemetryFeedTest, HttpsNeverFallsBackToPlaintext) {
  FakeComputeNode node;  // plaintext only
  const std::string url = "https://127.0.0.1:" + std::to_string(node.port());
  FeedTask task(run_gps_feed, url);
  EXPECT_EQ(task.clock().next_wait(), 5000ms);
  // TLS to a plaintext node fails as a connect failure, and the node sees no call at all.
  EXPECT_EQ(feed_lines(), std::vector<LogLine>{warn("telemetry connect to " + url + ": connection failed")});
  EXPECT_EQ(node.gps().calls(), 0U);
}

TEST_F(TelemetryFeedTest, PeerThatNeverAnswersCountsAsAFailedConnect) {
  const testing::SilentListener silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port());
  TelemetryFeedSettings settings;
  // This timeout runs in real time: the simulated clock is never advanced, yet the 5000 ms wait
  // still comes after it. The warning quotes the configured 300 ms.
  settings.connect_timeout = 300ms;
  FeedTask task(run_gps_feed, url, settings);
  EXPECT_EQ(task.clock().next_wait(), 5000ms);
  EXPECT_EQ(feed_lines(),
            std::vector<LogLine>{warn("telemetry connect to " + url + ": no connection within 300 ms")});
}

TEST_F(TelemetryFeedTest, OneStreamEndingLeavesTheOtherFlowing) {
  FakeComputeNode node;
  auto clock = std::make_shared<SimulatedFeedClock>();
  const TelemetryFeed feed = start_telemetry_subscriber(node.url(), clock);
  ASSERT_TRUE(log_.wait_for_message("GPS stream connected to " + node.url()));
  ASSERT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url()));
  navigation::GpsUpdate fix;
  fix.mutable_position()->set_latitude(47.2);
  fix.mutable_position()->set_longitude(9.55);
  ASSERT_TRUE(node.gps().send(fix));
  ASSERT_TRUE(await_version(feed.handle(), 1));

  ASSERT_TRUE(node.gps().end(grpc::Status::OK));
  // Both feeds share this clock, so the only wait recorded is the GPS task's.
  EXPECT_EQ(clock->next_wait(), 3000ms);  // the GPS task, waiting to reconnect
  for (const double soc : {80.0, 79.5, 79.0}) {
    navigation::VehicleTelemetryUpdate update;
    update.set_soc_percent(soc);
    update.set_ignition_on(true);
    ASSERT_TRUE(node.vehicle().send(update));
  }
  // Version 4 is one GPS update plus three vehicle updates, which shows both feeds write to the
  // same cell.
  ASSERT_TRUE(await_version(feed.handle(), 4));
  const VehicleSnapshot snapshot = feed.handle().snapshot();
  EXPECT_EQ(snapshot.soc_percent, 79.0);
  EXPECT_TRUE(snapshot.ignition_on);
  // The position from the GPS fix survives the vehicle updates and the GPS stream's end.
  EXPECT_EQ(snapshot.latitude, 47.2);
  EXPECT_EQ(snapshot.longitude, 9.55);
  // The GPS task is still waiting because the clock was never moved, so neither stream has called
  // a second time.
  EXPECT_EQ(node.gps().calls(), 1U);
  EXPECT_EQ(node.vehicle().calls(), 1U);
}

// Destroying the feed must end whatever each task is doing: an open
// stream, a wait between attempts, or a connection attempt.
TEST_F(TelemetryFeedTest, DestroyingTheFeedEndsStreamsWaitsAndConnects) {
  auto destroy_within_patience = [](std::optional<TelemetryFeed>& feed) {
    // The reset runs on another thread so the test can check that it finishes within kPatience.
    auto done = std::async(std::launch::async, [&feed] { feed.reset(); });
    return done.wait_for(kPatience) == std::future_status::ready;
  };
  {
    SCOPED_TRACE("streaming");
    FakeComputeNode node;
    std::optional<TelemetryFeed> feed =
        start_telemetry_subscriber(node.url(), std::make_shared<SimulatedFeedClock>());
    ASSERT_TRUE(node.gps().await_call(1));
    ASSERT_TRUE(node.vehicle().await_call(1));
    ASSERT_TRUE(log_.wait_for_message("GPS stream connected to " + node.url()));
    ASSERT_TRUE(log_.wait_for_message("Vehicle telemetry stream connected to " + node.url()));
    EXPECT_TRUE(destroy_within_patience(feed));
    // Ending an open stream shows up at the node as a cancelled call on each service.
    EXPECT_TRUE(node.gps().await_cancelled(1));
    EXPECT_TRUE(node.vehicle().await_cancelled(1));
  }
  {
    SCOPED_TRACE("waiting after a failed connect");
    auto clock = std::make_shared<SimulatedFeedClock>();
    const orvex_testing::LoopbackPort nobody;
    std::optional<TelemetryFeed> feed =
        start_telemetry_subscriber(nobody.address().insert(0, "http://"), clock);
    // Both tasks share the clock, so these two 5000 ms waits are one from each task. Both are then
    // blocked inside the clock, which only the stop token can release.
    ASSERT_EQ(clock->next_wait(), 5000ms);
    ASSERT_EQ(clock->next_wait(), 5000ms);
    EXPECT_TRUE(destroy_within_patience(feed));
  }
  {
    SCOPED_TRACE("connecting to a peer that never answers");
    const testing::SilentListener silent;
    TelemetryFeedSettings settings;
    // A one-hour timeout means only the stop can end the pending connect in time.
    settings.connect_timeout = std::chrono::hours(1);
    std::optional<TelemetryFeed> feed =
        start_telemetry_subscriber("http://127.0.0.1:" + std::to_string(silent.port()),
                                   std::make_shared<SimulatedFeedClock>(), settings);
    EXPECT_TRUE(destroy_within_patience(feed));
  }
}

// Keep-alive pings go on while the stream is quiet, and a peer that goes
// silent without closing the connection (the relay stops passing bytes) is
// noticed by them: the stream ends.
TEST_F(TelemetryFeedTest, KeepAliveNoticesAPeerThatWentSilent) {
  // The node accepts frequent pings, so the keep-alive traffic itself does not end the stream.
  FakeComputeNode node(FakeComputeNode::Options{.tolerate_pings = true});
  // The feed talks to the proxy, which relays to the node; freezing it stalls bytes while the
  // connection stays open.
  testing::FreezingProxy proxy(node.port());
  TelemetryFeedSettings settings;
  // Pings every second, with a one-second wait for each answer.
  settings.keepalive_time = 1000ms;
  settings.keepalive_timeout = 1000ms;
  const std::string url = "http://127.0.0.1:" + std::to_string(proxy.port());
  FeedTask task(run_gps_feed, url, settings);
  ASSERT_TRUE(log_.wait_for_message("GPS stream connected to " + url));
  navigation::GpsUpdate fix;
  fix.set_speed_kmh(50.0);
  ASSERT_TRUE(node.gps().send(fix));
  ASSERT_TRUE(await_version(task.handle(), 1));
  // More pings than a client sends by default while it sends no data.
  ASSERT_TRUE(proxy.await_client_pings(3, kPatience));

  // From here no ping is answered, so the keep-alive timeout ends the stream. The feed treats this
  // like any ended stream, with a warning and a 3000 ms wait.
  proxy.freeze();
  EXPECT_TRUE(log_.wait_for_message("GPS stream ended, reconnecting…"));
  EXPECT_EQ(task.clock().next_wait(), 3000ms);
}

}  // namespace
}  // namespace orvex_router
