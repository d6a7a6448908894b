// Navigation sessions through the EV routing service, in-process: a real
// gRPC server and client, the session slot, the stream reactor and the
// sessions' update queues, in simulated time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "common/logging.hpp"
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/ev_routing_wire.hpp"
#include "orvex_router_grpc/orvex_router_grpc.hpp"
#include "orvex_testing/simulated_nav_clock.hpp"
#include "orvex_testing/straight_route.hpp"
#include "session_update_source.hpp"

namespace orvex_router {
namespace {

using namespace std::chrono_literals;
using orvex_testing::driving;
using orvex_testing::SimulatedNavClock;
using orvex_testing::StraightRoute;

constexpr auto kPatience = 60s;  // bounds a hang, measures nothing
// The log line that marks a cancelled session; tests count it with log_count.
constexpr const char* kCancelled = "Navigation session cancelled";

using UpdateReader = grpc::ClientReader<NavigationUpdate>;

// Forwards every call to the service; StartNavigation's source can be
// wrapped on the way.
class InterposingHandler final : public EvRoutingHandler {
 public:
  using Wrap =
      std::function<std::shared_ptr<NavigationUpdateSource>(std::shared_ptr<NavigationUpdateSource>)>;

  // `wrap` is applied only to the sources returned by start_navigation; every other call goes
  // straight to `inner`.
  InterposingHandler(std::shared_ptr<EvRoutingHandler> inner, Wrap wrap)
      : inner_(std::move(inner)), wrap_(std::move(wrap)) {}

  CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& request) override {
    return inner_->plan_route(request);
  }
  CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) override {
    return inner_->plan_route_v2(request);
  }
  // A refused start is returned unchanged; only a successful source goes through wrap_.
  CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& request) override {
    auto source = inner_->start_navigation(request);
    if (!source.ok()) {
      return source;
    }
    return wrap_(std::move(*source));
  }
  CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& request) override {
    return inner_->stop_navigation(request);
  }

 private:
  std::shared_ptr<EvRoutingHandler> inner_;
  Wrap wrap_;
};

// Lands the client's cancel exactly between the stream's look at its own
// cancellation and its next request: the second request waits until the
// cancel has reached the source, then goes on to the session's source.
class CancelBeforeSecondRequest final : public NavigationUpdateSource {
 public:
  explicit CancelBeforeSecondRequest(std::shared_ptr<NavigationUpdateSource> inner)
      : inner_(std::move(inner)) {}
  // Runs when the last shared_ptr is dropped, that is, when the stream lets go of its source after
  // the test has reset its own pointer; it reports whether the cancel arrived between the two
  // requests.
  ~CancelBeforeSecondRequest() override { released_.set_value(cancel_landed_); }

  // The second request first tells the test it has started, then blocks its thread for up to
  // kPatience until cancel() has run, and only then asks the inner source, so the inner source
  // sees a request made after the cancel.
  void next(std::function<void(Item)> deliver) override {
    if (++requests_ == 2) {
      second_request_.set_value();
      cancel_landed_ = cancelled_.get_future().wait_for(kPatience) == std::future_status::ready;
    }
    inner_->next(std::move(deliver));
  }

  // The inner source is cancelled before the promise is set, so the blocked second request resumes
  // only once the inner source knows about the cancel.
  void cancel() override {
    inner_->cancel();
    cancelled_.set_value();
  }

  std::future<void> second_request() { return second_request_.get_future(); }
  // Set when the stream lets go of the source: whether the cancel did land
  // between the two requests.
  std::future<bool> released() { return released_.get_future(); }

 private:
  std::shared_ptr<NavigationUpdateSource> inner_;
  // Atomic because next, cancel and the destructor may run on different gRPC threads.
  std::atomic<int> requests_{0};
  std::atomic<bool> cancel_landed_{false};
  std::promise<void> second_request_;
  std::promise<void> cancelled_;
  std::promise<bool> released_;
};

// Wraps a TripPlan, converted by trip_plan_to_wire, as the initial_route of a
// StartNavigationRequest.
StartNavigationRequest follow(const TripPlan& plan) {
  StartNavigationRequest request;
  *request.mutable_initial_route() = trip_plan_to_wire(plan);
  return request;
}

class NavigationServiceTest : public ::testing::Test {
 protected:
  // Logging goes into the ring buffer log_ so that log_count can search what sessions wrote;
  // TearDown installs info-level logging again without the buffer.
  void SetUp() override { common::logging::install(common::logging::LevelFilter::info(), log_); }

  void TearDown() override {
    stop_server();
    common::logging::install(common::logging::LevelFilter::info());
  }

  // Cancels the calls still open, then stops the running session.
  void stop_server() {
    if (server_) {
      // A deadline of now cancels any calls still open at once instead of waiting for them to
      // finish.
      server_->Shutdown(std::chrono::system_clock::now());
    }
    server_.reset();
    service_.reset();
  }

  // Builds a fresh service on the shared simulated clock and telemetry channel. When `wrap` is
  // given, the handler is interposed so a test can replace the source of each StartNavigation.
  void start_server(std::optional<VehicleChargeInfo> charge_info = std::nullopt,
                    InterposingHandler::Wrap wrap = nullptr) {
    PlannerSettings settings;
    settings.telemetry = telemetry_.handle;
    settings.charge_info = std::move(charge_info);
    service_ =
        std::make_shared<OrvexRouterGrpc>(TripPlanner(std::move(settings)), NavWatchdogConfig{}, clock_);
    std::shared_ptr<EvRoutingHandler> handler = service_;
    if (wrap) {
      handler = std::make_shared<InterposingHandler>(service_, std::move(wrap));
    }
    grpc_service_ = std::make_unique<EvRoutingGrpcService>(handler);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(grpc_service_.get());
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    address_ = "127.0.0.1:" + std::to_string(port);
    // The default stub; a test that needs other channel arguments builds its own stub on address_.
    stub_ = OrvexEvRoutingService::NewStub(grpc::CreateChannel(address_, grpc::InsecureChannelCredentials()));
  }

  // The deadline makes a stuck call fail after kPatience instead of hanging the test.
  static std::unique_ptr<grpc::ClientContext> context() {
    auto context = std::make_unique<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() + kPatience);
    return context;
  }

  // A client's stream: its context and its reader.
  struct Stream {
    std::unique_ptr<grpc::ClientContext> context;
    std::unique_ptr<UpdateReader> reader;

    // If the stream has ended, the test records a failure with the final status and returns a
    // default update, so the test keeps running with zeroed fields.
    NavigationUpdate read() {
      NavigationUpdate update;
      if (!reader->Read(&update)) {
        const grpc::Status status = reader->Finish();
        ADD_FAILURE() << "the stream ended early: " << status.error_code() << " " << status.error_message();
      }
      return update;
    }
    // Reads to the end of the stream; the updates read on the way.
    std::vector<NavigationUpdate> read_to_end(grpc::Status& status) {
      // Reads until Read returns false, then stores Finish's status in `status`.
      std::vector<NavigationUpdate> updates;
      NavigationUpdate update;
      while (reader->Read(&update)) {
        updates.push_back(update);
      }
      status = reader->Finish();
      return updates;
    }
  };

  // The context and reader are kept together because a ClientContext must outlive the call that
  // uses it.
  Stream start_navigation(const TripPlan& plan, OrvexEvRoutingService::Stub& stub) {
    Stream stream{context(), nullptr};
    stream.reader = stub.StartNavigation(stream.context.get(), follow(plan));
    return stream;
  }
  Stream start_navigation(const TripPlan& plan) { return start_navigation(plan, *stub_); }

  grpc::Status stop_navigation() {
    google::protobuf::Empty empty;
    // The temporary context lives until the end of this full expression, which covers the blocking
    // unary call.
    return stub_->StopNavigation(context().get(), StopNavigationRequest(), &empty);
  }

  // Places the vehicle `along_m` along the straight route and `east_m` to its side, feeds that
  // position in as a GPS reading, then settles the simulated clock before returning.
  void drive_to(double along_m, double east_m = 0.0) {
    const GeoPoint point = StraightRoute::point_at(along_m, east_m);
    GpsReading reading;
    reading.position = GpsReading::Position{point.latitude, point.longitude};
    telemetry_.writer.apply_gps(reading);
    clock_->settle();
  }

  // Trailing newlines are stripped first; a line counts only if it ends with the nav_session
  // logger name followed by exactly `message`.
  int log_count(const std::string& message) const {
    int count = 0;
    for (std::string line : log_->last_formatted()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
      }
      if (line.ends_with("orvex_router::nav_session: " + message)) {
        ++count;
      }
    }
    return count;
  }

  // Keeps the last 5000 formatted lines, so log_count sees only those.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(5000);
  std::shared_ptr<SimulatedNavClock> clock_ = std::make_shared<SimulatedNavClock>();
  TelemetryChannel telemetry_ = make_telemetry_channel();
  std::shared_ptr<OrvexRouterGrpc> service_;
  std::unique_ptr<EvRoutingGrpcService> grpc_service_;
  std::unique_ptr<grpc::Server> server_;
  std::string address_;
  std::unique_ptr<OrvexEvRoutingService::Stub> stub_;
};

TEST_F(NavigationServiceTest, TheStreamCarriesTheFirstUpdateThenProgressOnTelemetry) {
  start_server();
  const StraightRoute route;
  Stream stream = start_navigation(route.plan());
  const NavigationUpdate first = stream.read();
  // The first update carries the whole plan: full distance, time, energy, the state of charge, and
  // the first maneuver.
  EXPECT_EQ(first.update_kind(), 1);
  EXPECT_EQ(first.remaining_distance_m(), route.length_m());
  EXPECT_EQ(first.remaining_time_s(), 200.0);
  EXPECT_EQ(first.remaining_energy_wh(), 10000.0);
  EXPECT_EQ(first.current_soc_percent(), 80.0);
  EXPECT_EQ(first.predicted_arrival_soc_percent(), 60.0);
  EXPECT_EQ(first.instruction_text(), "Turn right onto Main Street");
  EXPECT_EQ(first.next_maneuver_distance_m(), 1100.0);
  EXPECT_EQ(first.next_maneuver_id(), 1u);
  ASSERT_EQ(first.upcoming_maneuvers_size(), 2);
  EXPECT_EQ(first.upcoming_maneuvers(0).street_name(), "Main Street");
  EXPECT_FALSE(first.has_updated_route());
  EXPECT_EQ(first.charge_stops_size(), 0);
  EXPECT_EQ(stream.read().remaining_distance_m(), route.length_m());  // the ETA timer at once

  drive_to(1500.0);
  const NavigationUpdate progress = stream.read();
  EXPECT_EQ(progress.update_kind(), 1);
  // After 1500 m of driving the remaining distance drops by the same amount, within 0.5 m, and the
  // next maneuver becomes the second one.
  EXPECT_NEAR(progress.remaining_distance_m(), route.length_m() - 1500.0, 0.5);
  EXPECT_EQ(progress.instruction_text(), "Arrive at destination");
  EXPECT_EQ(progress.next_maneuver_id(), 2u);
}

TEST_F(NavigationServiceTest, ANewSessionReplacesTheRunningOne) {
  start_server();
  Stream first = start_navigation(StraightRoute{}.plan());
  first.read();
  Stream second = start_navigation(StraightRoute{}.plan());
  // Reading one update from the second stream makes sure the second session has started before the
  // first stream is drained.
  second.read();  // the second session has started, and stopped the first

  grpc::Status status;
  first.read_to_end(status);
  EXPECT_TRUE(status.ok()) << status.error_message();
  // Exactly one cancel is logged, for the first session, and it happens before the first stream
  // ends.
  EXPECT_EQ(log_count(kCancelled), 1) << "logged before the first stream ended";

  // Two simulated seconds of ETA ticks produce updates on the second stream.
  clock_->advance(2s);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(second.read().update_kind(), 1) << "the second keeps running";
  }
  // The start line is logged twice, once for each session.
  EXPECT_EQ(
      log_count("Navigation session started: 1 legs, 2224 m total, arrival SOC 60.0%; watchdogs: ETA every "
                "1s, off-route every 5s (>75m × 3 ticks), SOC every 30s (Δ15.0%, reserve+5.0%)"),
      2);
}

TEST_F(NavigationServiceTest, StartNavigationWithoutAPlanIsRefusedAndLeavesTheSessionRunning) {
  start_server();
  Stream running = start_navigation(StraightRoute{}.plan());
  running.read();
  running.read();

  // A request with no initial_route is refused before any session is touched.
  auto refused_context = context();
  auto refused = stub_->StartNavigation(refused_context.get(), StartNavigationRequest());
  NavigationUpdate update;
  EXPECT_FALSE(refused->Read(&update));
  const grpc::Status status = refused->Finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(status.error_message(), "initial_route required");

  clock_->advance(1s);
  EXPECT_EQ(running.read().update_kind(), 1);
  // No cancel is logged, so the refused start did not stop the running session.
  EXPECT_EQ(log_count(kCancelled), 0);
}

TEST_F(NavigationServiceTest, StopNavigationEndsTheStreamAndIsFineWithNoSession) {
  start_server();
  // Stopping when no session is running still succeeds.
  EXPECT_TRUE(stop_navigation().ok());

  Stream stream = start_navigation(StraightRoute{}.plan());
  stream.read();
  const grpc::Status stopped = stop_navigation();
  EXPECT_TRUE(stopped.ok()) << stopped.error_message();
  EXPECT_EQ(log_count(kCancelled), 1);
  grpc::Status status;
  stream.read_to_end(status);
  EXPECT_TRUE(status.ok()) << status.error_message();
  EXPECT_TRUE(stop_navigation().ok());
  // No users of the simulated clock are left attached once the session has stopped.
  EXPECT_EQ(clock_->attached(), 0u);
}

TEST_F(NavigationServiceTest, AClientThatStopsReadingCannotHoldOffStopNavigation) {
  start_server();
  // Updates of some 40 kB each, and a client whose transport takes little
  // ahead of its reader: the stream's writes stall and the session's queue
  // fills up.
  TripPlan plan = StraightRoute{}.plan();
  // The copy is given a 4000-character street name; with 10 copies inserted at the front, each
  // update carries about 40 kB of maneuvers.
  Maneuver wordy = plan.maneuvers[0];
  wordy.street_name = std::string(4000, 's');
  plan.maneuvers.insert(plan.maneuvers.begin(), 10, wordy);
  grpc::ChannelArguments arguments;
  // Turning off the BDP probe and limiting lookahead keep the client's flow-control window small,
  // so the server's writes stall soon after the client stops reading.
  arguments.SetInt("grpc.http2.bdp_probe", 0);
  arguments.SetInt("grpc.http2.lookahead_bytes", 1024);
  auto stub = OrvexEvRoutingService::NewStub(
      grpc::CreateCustomChannel(address_, grpc::InsecureChannelCredentials(), arguments));
  Stream silent = start_navigation(plan, *stub);
  silent.read();  // the session runs; from here on the client reads nothing
  // 300 simulated seconds would produce hundreds of ETA updates if the session queued without
  // limit.
  clock_->advance(300s);

  const grpc::Status stopped = stop_navigation();
  EXPECT_TRUE(stopped.ok()) << stopped.error_message();
  EXPECT_EQ(log_count(kCancelled), 1);
  EXPECT_EQ(clock_->attached(), 0u);
  // Reading again, the client gets what was queued and then the end: far
  // fewer than the 300 s of updates a free-running session would have made.
  grpc::Status status;
  const std::vector<NavigationUpdate> updates = silent.read_to_end(status);
  EXPECT_TRUE(status.ok()) << status.error_message();
  // At least 32 and fewer than 100 updates arrive, which bounds what the session queued while the
  // client was not reading.
  EXPECT_GE(updates.size(), 32u);
  EXPECT_LT(updates.size(), 100u);
}

TEST_F(NavigationServiceTest, ACancelLandingJustBeforeTheNextRequestEndsTheCall) {
  std::shared_ptr<CancelBeforeSecondRequest> racing;
  std::promise<void> wrapped;
  // The wrapper is stored and `wrapped` is signalled, so the test touches `racing` only after the
  // server has called this lambda.
  start_server(std::nullopt, [&](std::shared_ptr<NavigationUpdateSource> source) {
    auto wrapper = std::make_shared<CancelBeforeSecondRequest>(std::move(source));
    racing = wrapper;
    wrapped.set_value();
    return wrapper;
  });
  Stream stream = start_navigation(StraightRoute{}.plan());
  ASSERT_EQ(wrapped.get_future().wait_for(kPatience), std::future_status::ready);
  std::future<void> second_request = racing->second_request();
  std::future<bool> released = racing->released();
  // With the test's reference gone, the wrapper's destructor runs when the stream drops it, and
  // that fulfils `released`.
  racing.reset();  // only the stream holds it now

  stream.read();
  // Once the second request has started it blocks until the cancel arrives, so the TryCancel below
  // lands between the stream's check and its next request.
  ASSERT_EQ(second_request.wait_for(kPatience), std::future_status::ready);
  stream.context->TryCancel();
  // The call ends on the server, and the stream lets go of its source.
  ASSERT_EQ(released.wait_for(kPatience), std::future_status::ready) << "the call never ended";
  // True means cancel() ran while the second request was blocked.
  EXPECT_TRUE(released.get()) << "the cancel did not land between the requests";
  clock_->settle();
  EXPECT_EQ(clock_->attached(), 0u) << "the session ends with its client";
  EXPECT_EQ(log_count("Navigation stream closed by client"), 1);
}

// One battery setting: a name for failure output, the vehicle data given to the planner (or none),
// and whether a replan notice is expected.
struct CapacityCase {
  const char* what;
  std::optional<VehicleChargeInfo> charge_info;
  bool replan_notice;
};

TEST_F(NavigationServiceTest, SessionsAssumeTheConfiguredVehiclesBattery) {
  // 80 % of 75 kWh, 20 kWh to drive: 53.3 % at arrival.
  StraightRoute route;
  route.total_energy_wh = 20000.0;
  // 80 − 20000 / 75000 × 100 = 80 − 26.67 = 53.33 % at arrival.
  route.arrival_soc_percent = 80.0 - 20000.0 / 75000.0 * 100.0;
  VehicleChargeInfo configured;
  configured.battery_capacity_kwh = 75.0F;
  const std::vector<CapacityCase> cases = {
      {"the configured 75 kWh", configured, false},
      {"no vehicle data: 17.6 kWh", std::nullopt, true},
  };
  // Telemetry reports the vehicle driving at 80 % state of charge, 10 m along the route, before
  // any session starts, so each session sees this from its first update.
  telemetry_.writer.apply_vehicle(driving(80.0));
  drive_to(10.0);
  for (const CapacityCase& c : cases) {
    start_server(c.charge_info);
    Stream stream = start_navigation(route.plan());
    // First update, then the ETA timer, the off-route check and the state
    // of charge check at once.
    stream.read();
    const NavigationUpdate progress = stream.read();
    EXPECT_EQ(progress.current_soc_percent(), 80.0) << c.what;
    clock_->settle();
    ASSERT_TRUE(stop_navigation().ok());
    grpc::Status status;
    const std::vector<NavigationUpdate> rest = stream.read_to_end(status);
    // Update kind 3 is the replan notice; only the case with no vehicle data is expected to send
    // one.
    const bool notice =
        std::any_of(rest.begin(), rest.end(), [](const NavigationUpdate& u) { return u.update_kind() == 3; });
    EXPECT_EQ(notice, c.replan_notice) << c.what;
    // Each case stops its server so the next one builds a fresh service on the same clock and
    // telemetry.
    stop_server();
  }
}

TEST_F(NavigationServiceTest, AMalformedPlanFromTheWireIsFollowedSoundly) {
  start_server();
  PlanRouteResponse plan = trip_plan_to_wire(StraightRoute{}.plan());
  // NaN and infinite totals, a NaN point in the polyline and no maneuvers together form a plan
  // that the session must still follow.
  plan.set_total_distance_m(std::numeric_limits<double>::quiet_NaN());
  plan.set_total_time_s(-std::numeric_limits<double>::infinity());
  plan.mutable_route_polyline(1)->set_latitude(std::numeric_limits<double>::quiet_NaN());
  plan.clear_maneuvers();
  StartNavigationRequest request;
  *request.mutable_initial_route() = plan;
  Stream stream{context(), nullptr};
  stream.reader = stub_->StartNavigation(stream.context.get(), request);
  const NavigationUpdate first = stream.read();
  // The invalid totals come back as 0 rather than as NaN or infinity.
  EXPECT_EQ(first.remaining_distance_m(), 0.0);
  EXPECT_EQ(first.remaining_time_s(), 0.0);
  // 20 m off to the side at 700 m along, plus 3 simulated seconds, gives the off-route and timer
  // paths malformed data to work with.
  drive_to(700.0, 20.0);
  clock_->advance(3s);
  ASSERT_TRUE(stop_navigation().ok());
  grpc::Status status;
  const std::vector<NavigationUpdate> updates = stream.read_to_end(status);
  EXPECT_TRUE(status.ok());
  // At least 4 updates arrive, so the loop checks more than just the first one.
  ASSERT_GE(updates.size(), 4u);
  for (const NavigationUpdate& update : updates) {
    EXPECT_EQ(update.remaining_distance_m(), 0.0);
    EXPECT_EQ(update.remaining_time_s(), 0.0);
    EXPECT_TRUE(std::isfinite(update.predicted_arrival_soc_percent()));
    EXPECT_EQ(update.instruction_text(), "");
    EXPECT_EQ(update.upcoming_maneuvers_size(), 0);
  }
}

TEST_F(NavigationServiceTest, ServerShutdownEndsARunningSession) {
  start_server();
  Stream stream = start_navigation(StraightRoute{}.plan());
  stream.read();
  // Shutting down with a deadline of now cancels the open call, and the session ends the same way
  // as when a client goes away.
  server_->Shutdown(std::chrono::system_clock::now());
  clock_->settle();
  EXPECT_EQ(clock_->attached(), 0u);
  EXPECT_EQ(log_count("Navigation stream closed by client"), 1);
  server_.reset();
}

}  // namespace
}  // namespace orvex_router

namespace orvex_router {
namespace {

// The source alone, with a session side that never ends: a request made
// after the cancel is answered at once, whatever the session does.
TEST(SessionUpdateSourceTest, EveryRequestAfterACancelIsAnsweredAtOnceWithCancelled) {
  std::vector<NavigationUpdateSource::Item> items;  // outlives the channel's answers
  nav::UpdateChannel channel = nav::make_update_channel();
  SessionUpdateSource source(std::move(channel.receiver));
  const auto collect = [&items](NavigationUpdateSource::Item item) { items.push_back(std::move(item)); };

  nav::NavigationUpdate update;
  update.kind = nav::UpdateKind::reroute;
  update.instruction_text = nav::kReroutingText;
  // The update is queued before the first request, so that request is answered at once.
  ASSERT_EQ(channel.sender.try_send(update), nav::UpdateSender::Offer::sent);
  source.next(collect);
  ASSERT_EQ(items.size(), 1u);
  const auto* wire = std::get_if<NavigationUpdate>(&items[0]);
  ASSERT_NE(wire, nullptr);
  // The reroute kind arrives as wire kind 2, with the re-routing text.
  EXPECT_EQ(wire->update_kind(), 2);
  EXPECT_EQ(wire->instruction_text(), "Re-routing...");

  source.next(collect);  // waits: nothing queued
  EXPECT_EQ(items.size(), 1u);
  // The cancel answers the pending request with CANCELLED, giving items[1]; the request after it
  // gets CANCELLED at once, giving items[2].
  source.cancel();
  source.next(collect);  // asked after the cancel
  ASSERT_EQ(items.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    const auto* status = std::get_if<grpc::Status>(&items[i]);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->error_code(), grpc::StatusCode::CANCELLED);
  }
  // After the cancel, the sender side sees that the receiver is gone.
  EXPECT_TRUE(channel.sender.receiver_gone());
}

TEST(SessionUpdateSourceTest, TheEndOfTheSessionEndsTheStreamWithOk) {
  std::vector<NavigationUpdateSource::Item> items;  // outlives the channel's answers
  nav::UpdateChannel channel = nav::make_update_channel();
  SessionUpdateSource source(std::move(channel.receiver));
  // This request is made while the channel is empty, so it is still pending when the sender is
  // dropped in the next block.
  source.next([&items](NavigationUpdateSource::Item item) { items.push_back(std::move(item)); });
  { nav::UpdateSender ended = std::move(channel.sender); }
  ASSERT_EQ(items.size(), 1u);
  const auto* status = std::get_if<grpc::Status>(&items[0]);
  ASSERT_NE(status, nullptr);
  // Dropping the sender answers the pending request with OK, which ends the stream normally.
  EXPECT_TRUE(status->ok());
}

}  // namespace
}  // namespace orvex_router
