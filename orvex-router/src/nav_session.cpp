#include "orvex_router/nav_session.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/logging.hpp"

namespace orvex_router::nav {

// What the outside shares with a running session: its wake-up signal, the
// stop signal, the telemetry change mark and whether the loop has ended.
class SessionControl {
 public:
  WakeSignal wake;
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> telemetry_changed{false};
  std::atomic<bool> ended{false};

  void request_stop() {
    stop_requested = true;
    wake.notify();
  }
};

namespace {

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = common::logging::logger("orvex_router::nav_session");
  return logger;
}

// "1s", "30s", "0.5s".
std::string seconds_text(std::chrono::milliseconds duration) {
  return fmt::format("{}s", static_cast<double>(duration.count()) / 1000.0);
}

// A periodic timer that is due at its start and then every period. A tick
// that was missed (the session was busy or its thread starved past it) is
// skipped, not made up: firing moves the deadline to the first tick after
// now.
class PeriodicTimer {
 public:
  PeriodicTimer(Instant start, std::chrono::milliseconds period)
      : deadline_(start),
        period_(std::max(std::chrono::steady_clock::duration(period),
                         std::chrono::steady_clock::duration(std::chrono::milliseconds(1)))) {}

  bool due(Instant now) const { return now >= deadline_; }
  void fire(Instant now) { deadline_ += period_ * ((now - deadline_) / period_ + 1); }
  Instant deadline() const { return deadline_; }

 private:
  Instant deadline_;
  std::chrono::steady_clock::duration period_;
};

class NavSession {
 public:
  NavSession(TripPlan plan, std::optional<TelemetryHandle> telemetry, UpdateSender updates,
             const NavSessionSettings& settings, std::shared_ptr<NavClock> clock,
             std::shared_ptr<SessionControl> control)
      : plan_(std::move(plan)),
        telemetry_(std::move(telemetry)),
        updates_(std::move(updates)),
        config_(settings.watchdogs),
        fallback_capacity_wh_(settings.fallback_capacity_wh),
        clock_(std::move(clock)),
        control_(std::move(control)) {}

  void run();

 private:
  enum class Flow { go_on, end };
  enum class Sent { sent, stopped, closed };

  Flow serve_next_event();
  Sent send(NavigationUpdate update);
  Flow send_or_end(NavigationUpdate update);
  Flow send_eta_update();
  Flow check_off_route();
  Flow check_soc();
  std::optional<VehicleSnapshot> snapshot() const;
  void log_started() const;
  Instant next_deadline() const;

  TripPlan plan_;  // until the state takes it
  NavState state_;
  std::optional<TelemetryHandle> telemetry_;
  UpdateSender updates_;
  NavWatchdogConfig config_;
  double fallback_capacity_wh_;
  std::shared_ptr<NavClock> clock_;
  std::shared_ptr<SessionControl> control_;
  std::optional<PeriodicTimer> eta_timer_;
  std::optional<PeriodicTimer> off_route_timer_;
  std::optional<PeriodicTimer> soc_timer_;
};

bool vehicle_resting(const std::optional<VehicleSnapshot>& snapshot) {
  return snapshot && (snapshot->is_charging || !snapshot->ignition_on);
}

void NavSession::run() {
  state_ = NavState::create(std::move(plan_), fallback_capacity_wh_);
  log_started();
  const std::shared_ptr<SessionControl> control = control_;
  updates_.on_change([control] { control->wake.notify(); });
  TelemetrySubscription subscription;
  if (telemetry_) {
    subscription = telemetry_->subscribe([control] {
      control->telemetry_changed = true;
      control->wake.notify();
    });
  }

  switch (send(first_update(state_))) {
    case Sent::closed:
      log()->info("Navigation stream closed by client before first update");
      return;
    case Sent::stopped:
      log()->info("Navigation session cancelled");
      return;
    case Sent::sent:
      break;
  }
  const Instant start = clock_->now();
  eta_timer_.emplace(start, config_.eta_update_interval);
  off_route_timer_.emplace(start, config_.off_route_check_interval);
  soc_timer_.emplace(start, config_.soc_check_interval);
  while (serve_next_event() == Flow::go_on) {
  }
}

// One turn of the loop: the first ready event in the order stop, client
// gone, ETA timer, off-route timer, state-of-charge timer, telemetry change;
// a sleep until the next timer when none is ready.
NavSession::Flow NavSession::serve_next_event() {
  control_->wake.clear();
  if (control_->stop_requested) {
    log()->info("Navigation session cancelled");
    return Flow::end;
  }
  if (updates_.receiver_gone()) {
    log()->info("Navigation stream closed by client");
    return Flow::end;
  }
  const Instant now = clock_->now();
  if (eta_timer_->due(now)) {
    eta_timer_->fire(now);
    return send_eta_update();
  }
  if (off_route_timer_->due(now)) {
    off_route_timer_->fire(now);
    return check_off_route();
  }
  if (soc_timer_->due(now)) {
    soc_timer_->fire(now);
    return check_soc();
  }
  if (control_->telemetry_changed.exchange(false)) {
    return send_eta_update();
  }
  clock_->wait_until(control_->wake, next_deadline());
  return Flow::go_on;
}

Instant NavSession::next_deadline() const {
  return std::min({eta_timer_->deadline(), off_route_timer_->deadline(), soc_timer_->deadline()});
}

// Waits for room in the queue or for the stop signal, whichever comes
// first; the stop wins when both are there.
NavSession::Sent NavSession::send(NavigationUpdate update) {
  while (true) {
    control_->wake.clear();
    if (control_->stop_requested) {
      return Sent::stopped;
    }
    switch (updates_.try_send(update)) {
      case UpdateSender::Offer::sent:
        return Sent::sent;
      case UpdateSender::Offer::closed:
        return Sent::closed;
      case UpdateSender::Offer::full:
        break;
    }
    clock_->wait_until(control_->wake, kNoDeadline);
  }
}

NavSession::Flow NavSession::send_or_end(NavigationUpdate update) {
  switch (send(std::move(update))) {
    case Sent::sent:
      return Flow::go_on;
    case Sent::stopped:
      log()->info("Navigation session cancelled");
      return Flow::end;
    case Sent::closed:
      log()->info("Navigation stream closed by client");
      return Flow::end;
  }
  return Flow::end;
}

std::optional<VehicleSnapshot> NavSession::snapshot() const {
  if (!telemetry_) {
    return std::nullopt;
  }
  return telemetry_->snapshot();
}

NavSession::Flow NavSession::send_eta_update() {
  const std::optional<PositionFix> fix = read_position(state_, snapshot());
  if (!fix) {
    return Flow::go_on;
  }
  return send_or_end(progress_update(state_, *fix));
}

NavSession::Flow NavSession::check_off_route() {
  const std::optional<VehicleSnapshot> vehicle = snapshot();
  if (vehicle_resting(vehicle)) {
    state_.off_route_count = 0;
    return Flow::go_on;
  }
  const std::optional<PositionFix> fix = read_position(state_, vehicle);
  if (!fix) {
    return Flow::go_on;
  }
  const double threshold = config_.off_route_threshold_m;
  if (fix->off_route_m > threshold) {
    if (state_.off_route_count < std::numeric_limits<std::uint32_t>::max()) {
      ++state_.off_route_count;
    }
    if (state_.off_route_count >= config_.off_route_consecutive_ticks && !state_.reroute_sent) {
      log()->info(
          "Off-route watchdog: {:.0f} m off polyline for {} consecutive ticks (threshold {:.0f} m), emitting "
          "reroute",
          fix->off_route_m, state_.off_route_count, threshold);
      if (send_or_end(reroute_notice(state_, *fix)) == Flow::end) {
        return Flow::end;
      }
      state_.reroute_sent = true;
    }
  } else if (fix->off_route_m < threshold / 2.0) {
    state_.off_route_count = 0;
    state_.reroute_sent = false;
  }
  return Flow::go_on;
}

// Without a telemetry source there is no state of charge to judge (it
// would read 0 %), so the watchdog stays quiet.
NavSession::Flow NavSession::check_soc() {
  if (!telemetry_) {
    return Flow::go_on;
  }
  const std::optional<VehicleSnapshot> vehicle = snapshot();
  if (vehicle_resting(vehicle)) {
    return Flow::go_on;
  }
  const std::optional<PositionFix> fix = read_position(state_, vehicle);
  if (!fix) {
    return Flow::go_on;
  }
  const double predicted = predicted_arrival_soc(state_, *fix);
  const double planned = state_.route.planned_arrival_soc_percent;
  const double drift = predicted - planned;
  const double floor = config_.reserve_pct + config_.reserve_margin_pct;
  const double drift_threshold = config_.soc_drift_threshold_pct;
  // A prediction that is not a number is alarming; a drift that is not a
  // number alone is not.
  const bool alarming = std::isnan(predicted) || predicted < floor || std::abs(drift) > drift_threshold;
  if (alarming && !state_.charge_replan_sent) {
    log()->info(
        "SOC watchdog: predicted arrival {:.1f}% (planned {:.1f}%, drift {:+.1f}%, reserve floor {:.1f}%) — "
        "emitting charge re-plan",
        predicted, planned, drift, floor);
    if (send_or_end(charge_replan_notice(state_, *fix)) == Flow::end) {
      return Flow::end;
    }
    state_.charge_replan_sent = true;
  } else if (predicted > floor && std::abs(drift) < drift_threshold / 2.0) {
    state_.charge_replan_sent = false;
  }
  return Flow::go_on;
}

void NavSession::log_started() const {
  log()->info(
      "Navigation session started: {} legs, {:.0f} m total, arrival SOC {:.1f}%; watchdogs: ETA every {}, "
      "off-route every {} (>{:.0f}m × {} ticks), SOC every {} (Δ{:.1f}%, reserve+{:.1f}%)",
      state_.route.plan.legs.size(), state_.route.total_distance_m, state_.route.planned_arrival_soc_percent,
      seconds_text(config_.eta_update_interval), seconds_text(config_.off_route_check_interval),
      config_.off_route_threshold_m, config_.off_route_consecutive_ticks,
      seconds_text(config_.soc_check_interval), config_.soc_drift_threshold_pct, config_.reserve_margin_pct);
}

}  // namespace

NavigationSessionHandle NavigationSessionHandle::start(TripPlan plan,
                                                       std::optional<TelemetryHandle> telemetry,
                                                       UpdateSender updates,
                                                       const NavSessionSettings& settings) {
  auto control = std::make_shared<SessionControl>();
  std::shared_ptr<NavClock> clock = settings.clock ? settings.clock : steady_nav_clock();
  auto session = std::make_unique<NavSession>(std::move(plan), std::move(telemetry), std::move(updates),
                                              settings, clock, control);
  // Attached before the thread exists, so that a simulated clock waits for
  // the session's first turn.
  clock->attach(control->wake);
  std::thread thread([session = std::move(session), control, clock]() mutable {
    // Named for whoever lists the server's threads (a new thread would
    // otherwise carry the name of the gRPC thread that started it).
    pthread_setname_np(pthread_self(), "nav_session");
    session->run();
    // The queue closes here, before the session counts as ended.
    session.reset();
    control->ended = true;
    clock->detach(control->wake);
  });
  return NavigationSessionHandle(std::move(control), std::move(thread));
}

NavigationSessionHandle& NavigationSessionHandle::operator=(NavigationSessionHandle&& other) noexcept {
  if (this != &other) {
    stop();
    control_ = std::move(other.control_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

NavigationSessionHandle::~NavigationSessionHandle() { stop(); }

void NavigationSessionHandle::stop() {
  if (control_) {
    control_->request_stop();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool NavigationSessionHandle::ended() const { return control_ && control_->ended; }

}  // namespace orvex_router::nav
