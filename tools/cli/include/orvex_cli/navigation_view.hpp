#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvex_router.pb.h"

namespace orvex_cli {

// How many notices the live view keeps on screen.
inline constexpr std::size_t kShownNotices = 5;

// A distance for people: "850 m" below a kilometre, "12.3 km" from there.
std::string format_distance(double metres);

// One line per update, for logs and pipes:
//   progress: 12.3 km, 14 min, 2.10 kWh left; charge 64.0 % now, 58.0 % at arrival; next: Turn right in 300 m
//   reroute: Re-routing... (12.3 km left)
//   charge re-plan: 9.8 % predicted at arrival (64.0 % now, 12.3 km left)
std::string navigation_line(const orvex_router::NavigationUpdate& update);

// What the live terminal view shows: the latest progress (distance, time
// and energy left, the state of charge now and predicted at arrival, the
// next maneuver and its distance, the one after) and the latest notices,
// each with the time it arrived.
class NavigationView {
 public:
  void add(const orvex_router::NavigationUpdate& update, std::string_view clock_time);
  // Marks the end of the session with a last word ("stopped", ...).
  void end(std::string text) { ending_ = std::move(text); }
  std::vector<std::string> lines() const;

 private:
  std::optional<orvex_router::NavigationUpdate> progress_;
  std::deque<std::string> notices_;
  std::string ending_;
};

// Terminal output that replaces `previous_line_count` lines written before
// with `lines`: the cursor goes back up to the first of them, the screen is
// cleared from there, and the new lines are written.
std::string redraw(std::size_t previous_line_count, const std::vector<std::string>& lines);

}  // namespace orvex_cli
