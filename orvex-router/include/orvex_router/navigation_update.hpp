#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvex_router/trip_plan.hpp"

// Navigation session types live in their own namespace: the generated wire
// messages already take names such as orvex_router::NavigationUpdate.
namespace orvex_router::nav {

// What an update tells the driver, by its code on the wire.
enum class UpdateKind : std::int32_t {
  progress = 1,
  reroute = 2,
  charge_replan = 3,
};

// Text of a reroute notice.
inline constexpr const char* kReroutingText = "Re-routing...";

// One update of a navigation session, field for field the wire message
// (which also has a new plan and a charging stop list that a session never
// fills).
struct NavigationUpdate {
  UpdateKind kind = UpdateKind::progress;
  double remaining_distance_m = 0.0;
  double remaining_time_s = 0.0;
  double remaining_energy_wh = 0.0;
  double current_soc_percent = 0.0;
  double predicted_arrival_soc_percent = 0.0;
  std::string instruction_text;
  // Rounded as announced (see maneuver::rounded_maneuver_distance).
  double next_maneuver_distance_m = 0.0;
  std::vector<Maneuver> upcoming_maneuvers;  // at most 10
  std::uint32_t next_maneuver_id = 0;

  friend bool operator==(const NavigationUpdate&, const NavigationUpdate&) = default;
};

}  // namespace orvex_router::nav
