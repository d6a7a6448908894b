/*
 * Turns router navigation updates into lines for the terminal. A progress update replaces the one
 * stored progress snapshot. A reroute or charge re-plan becomes a notice stamped with the clock
 * time and is kept in a short queue. lines() builds the whole block from both. redraw wraps a
 * block in ANSI escapes that move back over the block printed before and rewrite it, so the caller
 * must pass the line count of the previous lines() result.
 */
#include "orvex_cli/navigation_view.hpp"

#include <cmath>

#include <fmt/format.h>

#include "orvex_cli/maneuver_wording.hpp"
#include "orvex_cli/plan_summary.hpp"

namespace orvex_cli {
namespace {

// The update_kind() values this view tells apart; navigation_line gives any other kind a generic
// line with the remaining distance, time and energy.
constexpr int kProgress = 1;
constexpr int kReroute = 2;
constexpr int kChargeReplan = 3;

std::string energy(double watt_hours) { return fmt::format("{:.2f} kWh", watt_hours / 1000.0); }
std::string percent(double value) { return fmt::format("{:.1f} %", value); }

std::string left(const orvex_router::NavigationUpdate& update) {
  return fmt::format("{}, {}, {} left", format_distance(update.remaining_distance_m()),
                     format_duration(update.remaining_time_s()), energy(update.remaining_energy_wh()));
}

std::string charge(const orvex_router::NavigationUpdate& update) {
  return fmt::format("charge {} now, {} at arrival", percent(update.current_soc_percent()),
                     percent(update.predicted_arrival_soc_percent()));
}

std::string next_maneuver(const orvex_router::NavigationUpdate& update) {
  if (update.instruction_text().empty()) return "no maneuvers";
  // When the distance is zero or less, for example when the maneuver is reached, only the
  // instruction text is shown.
  if (update.next_maneuver_distance_m() > 0.0) {
    return fmt::format("{} in {}", update.instruction_text(),
                       format_distance(update.next_maneuver_distance_m()));
  }
  return update.instruction_text();
}

std::string notice(const orvex_router::NavigationUpdate& update) {
  if (update.update_kind() == kReroute) {
    return fmt::format("reroute: {} ({} left)", update.instruction_text(),
                       format_distance(update.remaining_distance_m()));
  }
  // navigation_line sends only charge re-plans here, since reroutes return above.
  return fmt::format("charge re-plan: {} predicted at arrival ({} now, {} left)",
                     percent(update.predicted_arrival_soc_percent()), percent(update.current_soc_percent()),
                     format_distance(update.remaining_distance_m()));
}

}  // namespace

std::string format_distance(double metres) {
  // NaN and infinity are printed as they are rather than rounded.
  if (!std::isfinite(metres)) return fmt::format("{} m", metres);
  // The cut-off sits at 999.5 because "{:.0f}" would print 999.6 as "1000 m"; from there on the
  // value is shown in kilometres, so 999.4 gives "999 m" and 999.6 gives "1.0 km".
  if (metres < 999.5) return fmt::format("{:.0f} m", metres);
  return fmt::format("{:.1f} km", metres / 1000.0);
}

std::string navigation_line(const orvex_router::NavigationUpdate& update) {
  switch (update.update_kind()) {
    case kProgress:
      return fmt::format("progress: {}; {}; next: {}", left(update), charge(update), next_maneuver(update));
    case kReroute:
    case kChargeReplan:
      return notice(update);
    default:
      return fmt::format("update of kind {}: {}", update.update_kind(), left(update));
  }
}

void NavigationView::add(const orvex_router::NavigationUpdate& update, std::string_view clock_time) {
  if (update.update_kind() == kProgress) {
    // Only the latest progress update is kept, and progress updates never become notices.
    progress_ = update;
    return;
  }
  notices_.push_back(fmt::format("{} {}", clock_time, navigation_line(update)));
  // The queue holds at most kShownNotices entries; each new notice past that pushes out the
  // oldest.
  if (notices_.size() > kShownNotices) notices_.pop_front();
}

std::vector<std::string> NavigationView::lines() const {
  std::vector<std::string> lines;
  if (!progress_) {
    lines.emplace_back("Waiting for the first update...");
  } else {
    const orvex_router::NavigationUpdate& progress = *progress_;
    lines.push_back("Left:    " + left(progress));
    lines.push_back(fmt::format("Charge:  {} now, {} at arrival", percent(progress.current_soc_percent()),
                                percent(progress.predicted_arrival_soc_percent())));
    lines.push_back("Next:    " + next_maneuver(progress));
    // Two upcoming maneuvers are needed because the "Then" line gives the gap between them:
    // maneuvers at 1200 m and 1800 m along the route give "600 m after".
    if (progress.upcoming_maneuvers_size() > 1) {
      const orvex_router::ManeuverInstruction& next = progress.upcoming_maneuvers(0);
      const orvex_router::ManeuverInstruction& after = progress.upcoming_maneuvers(1);
      lines.push_back(
          fmt::format("Then:    {}, {} after", maneuver_wording(after),
                      format_distance(after.distance_along_route_m() - next.distance_along_route_m())));
    }
  }
  lines.emplace_back(notices_.empty() ? "Notices: none" : "Notices:");
  for (const std::string& line : notices_) lines.push_back("  " + line);
  if (!ending_.empty()) lines.push_back(ending_);
  return lines;
}

std::string redraw(std::size_t previous_line_count, const std::vector<std::string>& lines) {
  std::string text;
  if (previous_line_count > 0) {
    // "\x1b[nF" moves the cursor up n lines to column one; this works because every line written
    // below ends with a newline.
    text += fmt::format("\x1b[{}F", previous_line_count);  // to the start of the first old line
  }
  text += "\x1b[J";  // clear from there to the end of the screen
  for (const std::string& line : lines) {
    text += line;
    // "\x1b[K" clears the rest of the line, so a shorter new line leaves no characters from the
    // old one.
    text += "\x1b[K\n";
  }
  return text;
}

}  // namespace orvex_cli
