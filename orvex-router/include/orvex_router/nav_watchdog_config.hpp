#pragma once

#include <chrono>
#include <cstdint>

namespace orvex_router {

// Intervals and thresholds of every navigation session.
struct NavWatchdogConfig {
  // Period of progress updates.
  std::chrono::milliseconds eta_update_interval{1000};
  // Period of the off-route watchdog.
  std::chrono::milliseconds off_route_check_interval{5000};
  // Period of the state-of-charge watchdog.
  std::chrono::milliseconds soc_check_interval{30000};
  // A check counts as off route above this distance from the route, metres.
  double off_route_threshold_m = 75.0;
  // Largest tolerated gap between predicted and planned arrival state of charge, percentage points.
  double soc_drift_threshold_pct = 15.0;
  // Added to the reserve to give the reserve floor, percentage points.
  double reserve_margin_pct = 5.0;
  // State of charge kept in reserve, percent.
  double reserve_pct = 5.0;
  // Off-route checks in a row before a reroute notice.
  std::uint32_t off_route_consecutive_ticks = 3;

  friend bool operator==(const NavWatchdogConfig&, const NavWatchdogConfig&) = default;
};

}  // namespace orvex_router
