/*
 * Tests the text shown while a route is being followed. format_distance and navigation_line turn a
 * distance or one NavigationUpdate into a single line. NavigationView keeps the latest progress
 * plus a short list of timestamped notices and renders them as lines. redraw wraps lines in
 * terminal escapes so that a new drawing replaces the previous one. The builders below fill
 * updates with fixed time, energy and maneuvers, so the expected strings can be spelled out
 * exactly.
 */
#include "orvex_cli/navigation_view.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvex_cli {
namespace {

using ::testing::ElementsAre;

// The fixed 840 s and 2100 Wh print as "14 min" and "2.10 kWh". The upcoming maneuvers lie at 5000
// m and 6200 m, so the one after the next is 1200 m later, shown as "1.2 km after".
orvex_router::NavigationUpdate progress(double remaining_m, double soc_now, double soc_arrival) {
  orvex_router::NavigationUpdate update;
  update.set_update_kind(1);
  update.set_remaining_distance_m(remaining_m);
  update.set_remaining_time_s(840.0);
  update.set_remaining_energy_wh(2100.0);
  update.set_current_soc_percent(soc_now);
  update.set_predicted_arrival_soc_percent(soc_arrival);
  update.set_instruction_text("Turn right onto Main Street");
  update.set_next_maneuver_distance_m(300.0);
  orvex_router::ManeuverInstruction* next = update.add_upcoming_maneuvers();
  next->set_id(4);
  next->set_kind(3);
  next->set_distance_along_route_m(5000.0);
  next->set_street_name("Main Street");
  orvex_router::ManeuverInstruction* after = update.add_upcoming_maneuvers();
  after->set_id(5);
  after->set_kind(13);
  after->set_distance_along_route_m(6200.0);
  after->set_destination("Zurich");
  update.set_next_maneuver_id(4);
  return update;
}

orvex_router::NavigationUpdate reroute(double remaining_m) {
  orvex_router::NavigationUpdate update;
  update.set_update_kind(2);
  update.set_remaining_distance_m(remaining_m);
  update.set_instruction_text("Re-routing...");
  return update;
}

// Kind 3 reuses the full progress update, keeping 12345 m left and 40 % charge now.
orvex_router::NavigationUpdate charge_replan(double predicted) {
  orvex_router::NavigationUpdate update = progress(12'345.0, 40.0, predicted);
  update.set_update_kind(3);
  return update;
}

TEST(NavigationViewTest, DistancesForPeople) {
  // Rounding happens before the unit is chosen: 999.4 stays "999 m", while 999.5 rounds to 1000 m
  // and switches to "1.0 km".
  const std::pair<double, const char*> cases[] = {
      {0.0, "0 m"}, {849.6, "850 m"}, {999.4, "999 m"}, {999.5, "1.0 km"}, {12'345.0, "12.3 km"},
  };
  for (const auto& [metres, text] : cases) EXPECT_EQ(format_distance(metres), text) << metres;
}

TEST(NavigationViewTest, OneLinePerUpdate) {
  EXPECT_EQ(
      navigation_line(progress(12'345.0, 64.0, 58.0)),
      "progress: 12.3 km, 14 min, 2.10 kWh left; charge 64.0 % now, 58.0 % at arrival; next: Turn right "
      "onto Main Street in 300 m");
  orvex_router::NavigationUpdate arrived = progress(0.0, 61.0, 61.0);
  arrived.set_instruction_text("Arrive at destination");
  // A zero distance to the next maneuver drops the " in N m" suffix.
  arrived.set_next_maneuver_distance_m(0.0);
  EXPECT_EQ(navigation_line(arrived),
            "progress: 0 m, 14 min, 2.10 kWh left; charge 61.0 % now, 61.0 % at arrival; next: Arrive at "
            "destination");
  orvex_router::NavigationUpdate bare = progress(500.0, 61.0, 61.0);
  // An empty instruction prints as "no maneuvers".
  bare.clear_instruction_text();
  EXPECT_EQ(
      navigation_line(bare),
      "progress: 500 m, 14 min, 2.10 kWh left; charge 61.0 % now, 61.0 % at arrival; next: no maneuvers");
  EXPECT_EQ(navigation_line(reroute(8000.0)), "reroute: Re-routing... (8.0 km left)");
  // The predicted charge is printed to one decimal place, so 9.84 becomes 9.8.
  EXPECT_EQ(navigation_line(charge_replan(9.84)),
            "charge re-plan: 9.8 % predicted at arrival (40.0 % now, 12.3 km left)");
}

TEST(NavigationViewTest, TheViewShowsTheLatestProgressAndTheNotices) {
  NavigationView view;
  EXPECT_THAT(view.lines(), ElementsAre("Waiting for the first update...", "Notices: none"));
  view.add(progress(20'000.0, 70.0, 60.0), "12:00:00");
  view.add(reroute(15'000.0), "12:00:10");
  view.add(progress(12'345.0, 64.0, 58.0), "12:00:11");
  // The 20 km progress is replaced by the later one. Only the reroute becomes a notice, prefixed
  // with its timestamp; progress updates never appear in the notice list.
  EXPECT_THAT(view.lines(),
              ElementsAre("Left:    12.3 km, 14 min, 2.10 kWh left", "Charge:  64.0 % now, 58.0 % at arrival",
                          "Next:    Turn right onto Main Street in 300 m",
                          "Then:    Keep left toward Zurich, 1.2 km after",
                          "Notices:", "  12:00:10 reroute: Re-routing... (15.0 km left)"));
  // end() appends its text as the last line.
  view.end("Navigation stopped.");
  EXPECT_EQ(view.lines().back(), "Navigation stopped.");
}

TEST(NavigationViewTest, OnlyTheLatestNoticesStayOnScreen) {
  NavigationView view;
  // Seven charge re-plans are added, stamped 12:00:00 to 12:00:06.
  for (int i = 0; i < 7; ++i) view.add(charge_replan(static_cast<double>(i)), "12:00:0" + std::to_string(i));
  const std::vector<std::string> lines = view.lines();
  ASSERT_EQ(lines.size(), 2 + kShownNotices);
  // The first notice kept is the third one added, so the oldest notices are dropped first.
  EXPECT_EQ(lines[2], "  12:00:02 charge re-plan: 2.0 % predicted at arrival (40.0 % now, 12.3 km left)");
  EXPECT_EQ(lines.back(), "  12:00:06 charge re-plan: 6.0 % predicted at arrival (40.0 % now, 12.3 km left)");
}

TEST(NavigationViewTest, RedrawingGoesBackOverTheLinesDrawnBefore) {
  // With nothing drawn before, redraw only clears below the cursor. After two lines, ESC[2F moves
  // back up two lines first. ESC[K ends each line so leftover text from a longer earlier line is
  // erased.
  EXPECT_EQ(redraw(0, {"a", "b"}), "\x1b[Ja\x1b[K\nb\x1b[K\n");
  EXPECT_EQ(redraw(2, {"c"}), "\x1b[2F\x1b[Jc\x1b[K\n");
}

}  // namespace
}  // namespace orvex_cli
