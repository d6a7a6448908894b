/*
 * Tests for the navigation session. The fixture starts a session on a simulated clock, a telemetry
 * channel and an update channel. It feeds the session GPS and vehicle readings, moves the clock,
 * and drains the updates the session has queued. Each input is followed by settling the clock, so
 * an assertion sees the session's reaction to it. Log messages are captured in a ring-buffer sink,
 * so tests can check the session's own wording as well as its updates.
 */
#include "orvex_router/nav_session.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "common/logging.hpp"
#include "orvex_testing/simulated_nav_clock.hpp"
#include "orvex_testing/straight_route.hpp"

namespace orvex_router::nav {
namespace {

using namespace std::chrono_literals;
using orvex_testing::driving;
using orvex_testing::SimulatedNavClock;
using orvex_testing::StraightRoute;
using ::testing::ElementsAre;

// session_log looks for this prefix in each formatted line and keeps only the text after it.
constexpr const char* kTarget = "orvex_router::nav_session: ";
constexpr const char* kCancelled = "Navigation session cancelled";
constexpr const char* kClosedByClient = "Navigation stream closed by client";

class NavSessionTest : public ::testing::Test {
 protected:
  // Routes info-level logging into log_ so that session_log can read what the session wrote.
  void SetUp() override { common::logging::install(common::logging::LevelFilter::info(), log_); }

  // The handle goes before the receiver, because dropping the receiver of a live session ends it
  // as closed by the client. Logging is then reinstalled without this fixture's sink.
  void TearDown() override {
    handle_.reset();
    receiver_.reset();
    common::logging::install(common::logging::LevelFilter::info());
  }

  // with_telemetry=false starts the session with no TelemetryHandle at all, and
  // fallback_capacity_wh is copied into the session settings.
  struct Options {
    bool with_telemetry = true;
    double fallback_capacity_wh = 50000.0;
  };

  // Each call makes a fresh update channel and replaces any earlier receiver, which is how loops
  // in the tests restart a session.
  void start(const TripPlan& plan, Options options) {
    UpdateChannel channel = make_update_channel();
    receiver_.emplace(std::move(channel.receiver));
    start_with(plan, options, std::move(channel.sender));
  }
  void start(const TripPlan& plan) { start(plan, Options{}); }

  void start_with(const TripPlan& plan, Options options, UpdateSender sender) {
    NavSessionSettings settings;
    settings.fallback_capacity_wh = options.fallback_capacity_wh;
    // The session is given the shared simulated clock, so every timer it runs advances only when a
    // test moves that clock.
    settings.clock = clock_;
    std::optional<TelemetryHandle> telemetry;
    if (options.with_telemetry) {
      telemetry = telemetry_.handle;
    }
    handle_.emplace(NavigationSessionHandle::start(plan, telemetry, std::move(sender), settings));
    // Settling lets the start-up work finish before start returns: the first update plus the first
    // ETA tick, and the first off-route check when telemetry is present.
    clock_->settle();
  }

  // The vehicle at `along_m` metres along the straight route, `east_m` off it.
  void drive_to(double along_m, double east_m = 0.0) {
    // Only a position is written, and the vehicle reading already in the telemetry channel stays
    // as it was.
    const GeoPoint point = StraightRoute::point_at(along_m, east_m);
    GpsReading reading;
    reading.position = GpsReading::Position{point.latitude, point.longitude};
    telemetry_.writer.apply_gps(reading);
    clock_->settle();
  }

  void vehicle(const VehicleReading& reading) {
    telemetry_.writer.apply_vehicle(reading);
    clock_->settle();
  }

  // Lets time pass with a client that keeps reading: the updates read on
  // the way are kept for take().
  void advance(std::chrono::seconds duration) {
    // Time moves in steps of at most 10 s, reading after each one, so a long wait never fills the
    // update queue. For example, 25 s is stepped as 10, 10 and 5.
    for (std::chrono::seconds step = 10s; duration > 0s; duration -= step) {
      clock_->advance(std::min(step, duration));
      read_into(read_);
    }
  }

  // Everything read or queued so far.
  std::vector<NavigationUpdate> take() {
    // The moved-from vector is cleared so read_ is surely empty, and then anything still queued is
    // appended.
    std::vector<NavigationUpdate> updates = std::move(read_);
    read_.clear();
    read_into(updates);
    return updates;
  }

  // The next `count` queued updates, taken one by one while the session may
  // be adding more.
  std::vector<NavigationUpdate> take(std::size_t count) {
    std::vector<NavigationUpdate> updates;
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<NavigationUpdate> update = receiver_->try_next();
      if (!update) {
        break;
      }
      updates.push_back(std::move(*update));
    }
    return updates;
  }

  std::vector<UpdateKind> kinds_taken() {
    std::vector<UpdateKind> kinds;
    for (const NavigationUpdate& update : take()) {
      kinds.push_back(update.kind);
    }
    return kinds;
  }

  // Counting goes through take(), so it also discards every other update read so far; the next
  // call then sees only newer ones.
  int notices_taken(UpdateKind kind) {
    const std::vector<UpdateKind> kinds = kinds_taken();
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
  }

  // The session's log messages so far, without timestamp and target.
  std::vector<std::string> session_log() const {
    std::vector<std::string> messages;
    for (const std::string& line : log_->last_formatted()) {
      const std::size_t at = line.find(kTarget);
      if (at != std::string::npos) {
        std::string message = line.substr(at + std::string(kTarget).size());
        // Trailing line endings added by the formatter are removed so messages compare as plain
        // text.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
          message.pop_back();
        }
        messages.push_back(std::move(message));
      }
    }
    return messages;
  }

  void read_into(std::vector<NavigationUpdate>& updates) {
    while (std::optional<NavigationUpdate> update = receiver_->try_next()) {
      updates.push_back(std::move(*update));
    }
    // Settling after draining lets the session act on the room just freed in the queue.
    clock_->settle();
  }

  // Updates read by advance() are held here until take().
  std::vector<NavigationUpdate> read_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
  std::shared_ptr<SimulatedNavClock> clock_ = std::make_shared<SimulatedNavClock>();
  TelemetryChannel telemetry_ = make_telemetry_channel();
  // Both are optional so tests can drop or replace them, and TearDown can reset them in order.
  std::optional<UpdateReceiver> receiver_;
  std::optional<NavigationSessionHandle> handle_;
};

// Right after start two updates exist, the initial one and the first ETA tick. The tick has no
// position or vehicle reading yet, hence a state of charge of 0. Every later tick repeats it.
TEST_F(NavSessionTest, FirstUpdateAtOnceThenProgressEverySecondWithoutTelemetryYet) {
  const StraightRoute route;
  start(route.plan());
  std::vector<NavigationUpdate> updates = take();
  ASSERT_EQ(updates.size(), 2u) << "the first update and the ETA timer's first tick";
  const NavigationUpdate first = updates[0];
  EXPECT_EQ(first.kind, UpdateKind::progress);
  EXPECT_EQ(first.remaining_distance_m, route.length_m());
  EXPECT_EQ(first.remaining_time_s, 200.0);
  EXPECT_EQ(first.remaining_energy_wh, 10000.0);
  EXPECT_EQ(first.current_soc_percent, 80.0);
  EXPECT_EQ(first.predicted_arrival_soc_percent, 60.0);
  EXPECT_EQ(first.instruction_text, "Turn right onto Main Street");
  EXPECT_EQ(first.next_maneuver_distance_m, 1100.0);
  EXPECT_EQ(first.next_maneuver_id, 1u);
  // No position yet: the route's first point, a state of charge of 0.
  const NavigationUpdate progress = updates[1];
  EXPECT_EQ(progress.remaining_distance_m, route.length_m());
  EXPECT_EQ(progress.remaining_time_s, 200.0);
  EXPECT_EQ(progress.current_soc_percent, 0.0);
  EXPECT_EQ(progress.instruction_text, first.instruction_text);

  advance(10s);
  updates = take();
  EXPECT_EQ(updates.size(), 10u);
  for (const NavigationUpdate& update : updates) {
    EXPECT_EQ(update, progress) << "ignition off: neither watchdog runs";
  }
  EXPECT_THAT(
      session_log(),
      ElementsAre("Navigation session started: 1 legs, 2224 m total, arrival SOC 60.0%; watchdogs: ETA "
                  "every 1s, off-route every 5s (>75m × 3 ticks), SOC every 30s (Δ15.0%, reserve+5.0%)"));
}

// A new reading is answered at once. At 1000 m the next maneuver, planned at 1100 m, is 100 m
// ahead, and remaining energy and time shrink in proportion to the distance left.
TEST_F(NavSessionTest, NewTelemetryBringsAProgressUpdateWithoutWaitingForTheTimer) {
  const StraightRoute route;
  start(route.plan());
  take();
  drive_to(1000.0);
  std::vector<NavigationUpdate> updates = take();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NEAR(updates[0].remaining_distance_m, route.length_m() - 1000.0, 0.5);
  EXPECT_EQ(updates[0].next_maneuver_distance_m, 100.0);

  vehicle(driving(75.0));
  updates = take();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].current_soc_percent, 75.0);
  const double fraction = updates[0].remaining_distance_m / route.length_m();
  EXPECT_NEAR(updates[0].remaining_energy_wh, 10000.0 * fraction, 1e-6);
  EXPECT_NEAR(updates[0].remaining_time_s, 200.0 * fraction, 1e-6);
}

// The first off-route check runs at start and later ones every 5 s, so the third check at 80 m off
// comes at 10 s. Once a notice has been given, it re-arms only inside half the 75 m threshold.
TEST_F(NavSessionTest, OffRouteForThreeChecksGivesOneRerouteUntilTheVehicleComesBack) {
  vehicle(driving(80.0));
  drive_to(300.0, 80.0);
  start(StraightRoute{}.plan());  // first check at once
  advance(5s);                    // second
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0);
  advance(5s);  // third
  std::vector<NavigationUpdate> updates = take();
  const auto reroute = std::find_if(updates.begin(), updates.end(),
                                    [](const NavigationUpdate& u) { return u.kind == UpdateKind::reroute; });
  ASSERT_NE(reroute, updates.end());
  EXPECT_EQ(reroute->instruction_text, "Re-routing...");
  EXPECT_EQ(reroute->remaining_time_s, 0.0);
  EXPECT_NEAR(reroute->remaining_distance_m, StraightRoute{}.length_m() - 300.0, 0.5);
  EXPECT_EQ(
      session_log().back(),
      "Off-route watchdog: 80 m off polyline for 3 consecutive ticks (threshold 75 m), emitting reroute");

  advance(60s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0) << "one notice per episode";

  // Between half the threshold and the threshold nothing re-arms.
  drive_to(400.0, 50.0);
  advance(10s);
  drive_to(500.0, 80.0);
  advance(30s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0);

  // Back within 37.5 m, then off again: three more checks, one more notice.
  drive_to(600.0, 30.0);
  advance(5s);
  drive_to(700.0, 80.0);
  advance(10s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0);
  advance(5s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 1);
  advance(30s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0);
}

// The 15 s jump covers one due ETA tick and one due off-route check (check 2), so the count stays
// one short of a notice until the next 5 s.
TEST_F(NavSessionTest, MissedTicksAreSkippedNotMadeUp) {
  vehicle(driving(80.0));
  drive_to(300.0, 80.0);
  start(StraightRoute{}.plan());  // off-route check 1 at once
  take();
  // The session's thread is held up for 15 s: one ETA tick and one
  // off-route check, not three of each back to back.
  clock_->jump(15s);
  EXPECT_THAT(kinds_taken(), ElementsAre(UpdateKind::progress));
  advance(5s);  // check 3
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 1);
}

// While charging, neither a position 200 m off nor a 5 % state of charge gives a notice. Later,
// one check while parked clears the two checks made while driving, so three fresh checks are
// needed.
TEST_F(NavSessionTest, ChargingOrIgnitionOffSilencesBothWatchdogsAndRestartsTheOffRouteCount) {
  VehicleReading charging = driving(5.0);
  charging.is_charging = true;
  vehicle(charging);
  drive_to(300.0, 200.0);
  start(StraightRoute{}.plan());
  advance(60s);
  std::vector<UpdateKind> kinds = kinds_taken();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), UpdateKind::progress), static_cast<long>(kinds.size()))
      << "200 m off the route at 5 %, but charging";

  vehicle(driving(80.0));  // two checks off route while driving
  advance(10s);
  VehicleReading parked = driving(80.0);
  parked.ignition_on = false;
  vehicle(parked);  // a check while parked restarts the count
  advance(5s);
  vehicle(driving(80.0));
  advance(10s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 0);
  advance(5s);
  EXPECT_EQ(notices_taken(UpdateKind::reroute), 1);
}

// The state-of-charge check runs every 30 s. Capacity is inferred from points used against energy
// used. Drift beyond 15 points gives one notice, and re-arming needs the prediction back within
// 7.5.
TEST_F(NavSessionTest, StateOfChargeEpisodeGivesOneNoticeAndReArmsOnceThePredictionRecovers) {
  // Half way with 10 points used for 5 kWh: 50 kWh inferred, arrival as
  // planned at 60 %.
  const StraightRoute route;
  const double half = route.length_m() / 2.0;
  vehicle(driving(70.0));
  drive_to(half);
  start(route.plan());
  EXPECT_EQ(notices_taken(UpdateKind::charge_replan), 0);

  // 20 points for 5 kWh: 25 kWh, 40 % at arrival, 20 points below the plan.
  vehicle(driving(60.0));
  advance(30s);
  std::vector<NavigationUpdate> updates = take();
  const auto notice = std::find_if(updates.begin(), updates.end(), [](const NavigationUpdate& u) {
    return u.kind == UpdateKind::charge_replan;
  });
  ASSERT_NE(notice, updates.end());
  EXPECT_NEAR(notice->predicted_arrival_soc_percent, 40.0, 1e-6);
  EXPECT_NEAR(notice->remaining_energy_wh, 5000.0, 1e-6);
  EXPECT_EQ(notice->current_soc_percent, 60.0);
  EXPECT_EQ(notice->instruction_text, "Arrive at destination");
  EXPECT_EQ(
      session_log().back(),
      "SOC watchdog: predicted arrival 40.0% (planned 60.0%, drift -20.0%, reserve floor 10.0%) — emitting "
      "charge re-plan");
  advance(90s);
  EXPECT_EQ(notices_taken(UpdateKind::charge_replan), 0) << "one notice per episode";

  // 48 %: 12 points below the plan is no alarm, but not back within 7.5 either.
  vehicle(driving(64.0));
  advance(30s);
  vehicle(driving(60.0));
  advance(30s);
  EXPECT_EQ(notices_taken(UpdateKind::charge_replan), 0);

  // Back on plan re-arms; the next drop gives the next notice.
  vehicle(driving(70.0));
  advance(30s);
  vehicle(driving(60.0));
  advance(30s);
  EXPECT_EQ(notices_taken(UpdateKind::charge_replan), 1);
}

// One case: a label, the planned arrival, the state of charge at start, and whether a charge
// re-plan notice is expected.
struct SocCheck {
  const char* what;
  double planned_arrival;
  double soc;
  bool fires;
};

TEST_F(NavSessionTest, TheStateOfChargeWatchdogFiresOnDriftBeyondFifteenPointsOrBelowTheFloor) {
  // At the start of a 10 kWh route in a 50 kWh car: 20 points to use.
  const std::vector<SocCheck> checks = {
      {"as planned", 60.0, 80.0, false},
      {"10 points above the plan", 50.0, 80.0, false},
      {"16 points above the plan", 44.0, 80.0, true},
      {"16 points below the plan", 76.0, 80.0, true},
      {"below the 10 % floor, on plan", 8.0, 28.0, true},
      {"just above the floor, on plan", 11.0, 31.0, false},
      {"state of charge not a number", 60.0, std::numeric_limits<double>::quiet_NaN(), true},
  };
  for (const SocCheck& check : checks) {
    StraightRoute route;
    route.arrival_soc_percent = check.planned_arrival;
    vehicle(driving(check.soc));
    drive_to(0.0);
    start(route.plan());
    EXPECT_EQ(notices_taken(UpdateKind::charge_replan), check.fires ? 1 : 0) << check.what;
    // The session is dropped before the next case starts a new one on the same telemetry channel.
    handle_.reset();
  }
}

// A drop of 0.4 points from 80 % to 79.6 % is under a whole point, so the prediction keeps the 75
// kWh fallback: 79.6 minus the energy for the distance left over 75 kWh.
TEST_F(NavSessionTest, TheConfiguredBatteryIsAssumedUntilAPointOfChargeHasBeenUsed) {
  // The default car: 75 kWh at 80 %, 20 kWh to drive, 53.3 % at arrival.
  StraightRoute route;
  route.total_energy_wh = 20000.0;
  route.arrival_soc_percent = 80.0 - 20000.0 / 75000.0 * 100.0;
  vehicle(driving(80.0));
  drive_to(0.0);
  start(route.plan(), {.fallback_capacity_wh = 75000.0});
  // A few metres later the gauge has moved by less than a point.
  drive_to(10.0);
  vehicle(driving(79.6));
  advance(60s);
  std::vector<NavigationUpdate> updates = take();
  ASSERT_FALSE(updates.empty());
  for (const NavigationUpdate& update : updates) {
    EXPECT_NE(update.kind, UpdateKind::charge_replan);
  }
  EXPECT_NEAR(updates.back().predicted_arrival_soc_percent,
              79.6 - 20000.0 * (1.0 - 10.0 / route.length_m()) / 75000.0 * 100.0, 0.01);
  handle_.reset();

  // Without a configured capacity 17.6 kWh is assumed: the same trip then
  // cannot be made.
  start(route.plan(), {.fallback_capacity_wh = 0.0});
  EXPECT_EQ(notices_taken(UpdateKind::charge_replan), 1);
}

// After 3 s the queue holds the 2 start-up updates plus 3 ticks. All 5 are still delivered after
// the stop, then the stream ends and nothing stays attached to the clock.
TEST_F(NavSessionTest, StopEndsTheSessionAndTheStreamAfterWhatIsQueued) {
  start(StraightRoute{}.plan());
  advance(3s);
  handle_->stop();
  EXPECT_TRUE(handle_->ended());
  EXPECT_EQ(session_log().back(), kCancelled);
  EXPECT_EQ(take().size(), 5u);
  EXPECT_TRUE(receiver_->ended());
  EXPECT_EQ(clock_->attached(), 0u);
}

TEST_F(NavSessionTest, StopIsServedBeforeTimersThatAreDueAtTheSameTime) {
  start(StraightRoute{}.plan());
  take();
  // Every timer comes due while the session sleeps; the stop wakes it.
  clock_->move_quietly(60s);
  handle_->stop();
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(session_log().back(), kCancelled);
}

TEST_F(NavSessionTest, AClientThatStopsReadingHoldsTheSessionButNotItsStop) {
  const StraightRoute route;
  start(route.plan());
  // 62 updates are due but the queue holds 32. The session waits on the 33rd and so does not see
  // the new position yet.
  clock_->advance(60s);  // 32 queued, the 33rd waits for room
  drive_to(500.0);       // seen only once there is room
  ASSERT_EQ(take(1).size(), 1u);
  clock_->settle();
  std::vector<NavigationUpdate> updates = take(32);
  ASSERT_EQ(updates.size(), 32u) << "31 left over and the one that waited";
  EXPECT_EQ(updates.back().remaining_distance_m, route.length_m())
      << "the waiting update is sent as it was made, not replaced";
  clock_->settle();
  updates = take();
  ASSERT_FALSE(updates.empty());
  EXPECT_NEAR(updates.front().remaining_distance_m, route.length_m() - 500.0, 0.5);

  // Full again, and then stopped: the stop does not wait for the client.
  clock_->advance(60s);
  handle_->stop();
  EXPECT_EQ(session_log().back(), kCancelled);
  EXPECT_EQ(take().size(), 32u);
  EXPECT_TRUE(receiver_->ended());
}

// With no polyline, the initial update is the only one. Later ticks send nothing, so the session
// finds out that the client cancelled without a failed send.
TEST_F(NavSessionTest, AClientThatGoesAwayEndsTheSessionEvenWhenItHasNothingToSend) {
  // No route points and no position: no progress update is ever made.
  TripPlan plan = StraightRoute{}.plan();
  plan.route_polyline.clear();
  start(plan);
  EXPECT_EQ(take().size(), 1u);
  advance(10s);
  EXPECT_TRUE(take().empty());
  receiver_->cancel();
  clock_->settle();
  EXPECT_TRUE(handle_->ended());
  EXPECT_EQ(session_log().back(), kClosedByClient);
}

// A receiver cancelled before start ends the session with its own log message.
TEST_F(NavSessionTest, AClientGoneBeforeTheFirstUpdate) {
  UpdateChannel channel = make_update_channel();
  channel.receiver.cancel();
  start_with(StraightRoute{}.plan(), {}, std::move(channel.sender));
  EXPECT_TRUE(handle_->ended());
  EXPECT_EQ(session_log().back(), "Navigation stream closed by client before first update");
}

// The receiver is destroyed at the end of this block, which acts like a cancel.
TEST_F(NavSessionTest, DroppingTheReceiverEndsTheSession) {
  UpdateChannel channel = make_update_channel();
  start_with(StraightRoute{}.plan(), {}, std::move(channel.sender));
  { UpdateReceiver gone = std::move(channel.receiver); }
  clock_->settle();
  EXPECT_TRUE(handle_->ended());
  EXPECT_EQ(session_log().back(), kClosedByClient);
}

// 20 m past the end the session reports 0 m left and the arrival instruction, and keeps running.
TEST_F(NavSessionTest, AtTheDestinationTheSessionKeepsReportingNothingLeft) {
  const StraightRoute route;
  vehicle(driving(61.0));
  drive_to(route.length_m() + 20.0);
  start(route.plan());
  advance(5s);
  const std::vector<NavigationUpdate> updates = take();
  ASSERT_GE(updates.size(), 6u);
  EXPECT_EQ(updates.back().remaining_distance_m, 0.0);
  EXPECT_EQ(updates.back().instruction_text, "Arrive at destination");
  EXPECT_FALSE(handle_->ended());
}

// 2 start-up updates plus 60 ticks, all at the route start with no watchdog notice.
TEST_F(NavSessionTest, WithoutATelemetrySourceTheRouteStartIsReportedAndNoWatchdogFires) {
  const StraightRoute route;
  start(route.plan(), {.with_telemetry = false});
  advance(60s);
  const std::vector<NavigationUpdate> updates = take();
  ASSERT_EQ(updates.size(), 62u);
  for (const NavigationUpdate& update : updates) {
    EXPECT_EQ(update.kind, UpdateKind::progress);
    EXPECT_EQ(update.remaining_distance_m, route.length_m());
  }
}

// Despite an infinite negative total, a NaN route point and no maneuvers, every update reports 0 m
// left and a finite predicted arrival. The position 120 m off gives exactly one reroute.
TEST_F(NavSessionTest, MalformedPlansAreFollowedSoundly) {
  TripPlan plan = StraightRoute{}.plan();
  plan.total_distance_m = -std::numeric_limits<double>::infinity();
  plan.route_polyline[1] = {std::numeric_limits<double>::quiet_NaN(), 9.5};
  plan.maneuvers.clear();
  vehicle(driving(70.0, 100.0));
  drive_to(900.0, 120.0);
  start(plan);
  vehicle(driving(69.0, 100.9));
  advance(60s);
  const std::vector<NavigationUpdate> updates = take();
  ASSERT_GT(updates.size(), 60u);
  for (const NavigationUpdate& update : updates) {
    EXPECT_EQ(update.remaining_distance_m, 0.0);
    EXPECT_TRUE(std::isfinite(update.predicted_arrival_soc_percent));
    EXPECT_EQ(update.instruction_text, update.kind == UpdateKind::reroute ? "Re-routing..." : "");
  }
  EXPECT_EQ(std::count_if(updates.begin(), updates.end(),
                          [](const NavigationUpdate& u) { return u.kind == UpdateKind::reroute; }),
            1);
}

}  // namespace
}  // namespace orvex_router::nav
