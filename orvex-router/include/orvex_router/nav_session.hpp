#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "orvex_router/nav_clock.hpp"
#include "orvex_router/nav_state.hpp"
#include "orvex_router/nav_watchdog_config.hpp"
#include "orvex_router/telemetry.hpp"
#include "orvex_router/trip_plan.hpp"
#include "orvex_router/update_channel.hpp"

namespace orvex_router::nav {

// What every session of a server shares: intervals and thresholds, the
// battery capacity a prediction starts from, and the clock.
struct NavSessionSettings {
  NavWatchdogConfig watchdogs;
  // The configured vehicle's battery capacity; the default when unknown.
  double fallback_capacity_wh = kDefaultBatteryCapacityWh;
  std::shared_ptr<NavClock> clock = steady_nav_clock();
};

class SessionControl;

// A running navigation session, owned by whoever started it.
//
// The session follows the vehicle along the plan on a thread of its own and
// sends updates through its update queue: the first at once, progress on the
// ETA timer and on every telemetry change, and the reroute and charge
// re-plan notices of its two watchdogs. It ends when it is stopped, when the
// receiver of its updates goes away (even while it has nothing to send), or
// when the receiver is gone at its next send. Ending closes the queue, so
// the client's stream ends after the updates already queued.
//
// Stopping, or destroying the handle, ends the session and joins its
// thread; a session waiting for room in its queue sees the stop at once.
class NavigationSessionHandle {
 public:
  static NavigationSessionHandle start(TripPlan plan, std::optional<TelemetryHandle> telemetry,
                                       UpdateSender updates, const NavSessionSettings& settings);

  NavigationSessionHandle(NavigationSessionHandle&& other) noexcept = default;
  NavigationSessionHandle& operator=(NavigationSessionHandle&& other) noexcept;
  NavigationSessionHandle(const NavigationSessionHandle&) = delete;
  NavigationSessionHandle& operator=(const NavigationSessionHandle&) = delete;
  ~NavigationSessionHandle();

  // Raises the stop signal (nothing happens to a session that has already
  // ended) and waits for the session's thread.
  void stop();
  // Whether the session's loop has ended (by itself or after stop).
  bool ended() const;

 private:
  NavigationSessionHandle(std::shared_ptr<SessionControl> control, std::thread thread)
      : control_(std::move(control)), thread_(std::move(thread)) {}

  std::shared_ptr<SessionControl> control_;
  std::thread thread_;
};

}  // namespace orvex_router::nav
