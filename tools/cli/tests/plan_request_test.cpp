/*
 * Tests how option text becomes request messages: points and charge pins are parsed, toll country
 * codes are checked, and the full and the simple requests are built with a fixed clock. Failures
 * are compared by their whole message text, which nests the underlying parse error under the name
 * of the input that was wrong.
 */
#include "orvex_cli/plan_request.hpp"

#include "common/error.hpp"

#include <gtest/gtest.h>

namespace orvex_cli {
namespace {

// Fixed clock in milliseconds; its non-zero millisecond part means that a fix time rounded to
// seconds would not compare equal.
constexpr std::int64_t kNow = 1'765'000'000'123;

PlanOptions trip() {
  PlanOptions options;
  options.from = "47.1410,9.5215";
  // Spaces around the numbers and the comma must be trimmed, as the destination checks below show.
  options.to = " 47.0480 , 9.5050 ";
  options.stops = {{PlanStop::Kind::via, "47.10,9.51"},
                   {PlanStop::Kind::charge_pin, "47.08,9.50,4711"},
                   {PlanStop::Kind::via, "47.06,9.49"},
                   {PlanStop::Kind::charge_pin, "47.05,9.48"}};
  return options;
}

TEST(PlanRequestTest, ChargePins) {
  struct Case {
    const char* text;
    double latitude, longitude;
    std::int64_t station_id;
  };
  // The station id is optional, and both 0 and the largest int64 are accepted.
  for (const Case& c : {Case{"47.1,9.5", 47.1, 9.5, 0}, Case{"47.1, 9.5,1234", 47.1, 9.5, 1234},
                        Case{"-33.9,18.4,0", -33.9, 18.4, 0},
                        Case{"47.1,9.5,9223372036854775807", 47.1, 9.5, 9223372036854775807}}) {
    const auto pin = parse_charge_pin(c.text);
    ASSERT_TRUE(pin.ok()) << c.text << ": " << to_string(pin.error());
    EXPECT_EQ(pin->point.latitude, c.latitude);
    EXPECT_EQ(pin->point.longitude, c.longitude);
    EXPECT_EQ(pin->station_id, c.station_id);
  }
  const std::pair<const char*, const char*> failures[] = {
      {"47.1", "invalid pin \"47.1\": expected two numbers LAT,LON, got \"47.1\""},
      {"47.1,x", "invalid pin \"47.1,x\": invalid point \"47.1,x\": not a number: \"x\""},
      {"47.1,9.5,", "invalid pin \"47.1,9.5,\": not a station id: \"\""},
      {"47.1,9.5,-3", "invalid pin \"47.1,9.5,-3\": not a station id: \"-3\""},
      {"47.1,9.5,12,13", "invalid pin \"47.1,9.5,12,13\": not a station id: \"12,13\""},
      {"47.1,9.5,1e3", "invalid pin \"47.1,9.5,1e3\": not a station id: \"1e3\""},
  };
  for (const auto& [text, message] : failures) {
    const auto pin = parse_charge_pin(text);
    ASSERT_FALSE(pin.ok()) << text;
    EXPECT_EQ(to_string(pin.error()), message);
  }
}

TEST(PlanRequestTest, CountryCodes) {
  // Only exactly two letters pass, in either case; wrong lengths, digits, spaces and a string
  // starting with bytes outside the ASCII letters all fail.
  for (const char* code : {"CH", "at", "Li"}) EXPECT_TRUE(is_country_code(code)) << code;
  for (const char* code : {"", "C", "CHE", "C1", "  ",
                           "\xC3\x9C"
                           "A"})
    EXPECT_FALSE(is_country_code(code)) << code;
}

TEST(PlanRequestTest, FullPlanRequest) {
  PlanOptions options = trip();
  options.soc_percent = 64.5;
  // Lower-case input comes out as upper-case map keys, as the at() lookups below show.
  options.avoid_tolls = {"ch", "AT"};
  const auto request = plan_route_request(options, kNow);
  ASSERT_TRUE(request.ok()) << to_string(request.error());

  EXPECT_EQ(request->current_position().latitude(), 47.1410);
  EXPECT_EQ(request->current_position().longitude(), 9.5215);
  EXPECT_EQ(request->current_position().fix_time_unix_ms(), kNow);
  EXPECT_EQ(request->destination().latitude(), 47.0480);
  EXPECT_EQ(request->destination().longitude(), 9.5050);
  EXPECT_EQ(request->destination().label(), "destination");
  EXPECT_EQ(request->destination().type(), 0);

  ASSERT_EQ(request->waypoints_size(), 4);
  struct Expected {
    const char* label;
    double latitude;
    std::int32_t type;
    std::int64_t station_id;
  };
  // Labels are counted per kind, so the second via is "via 2" even though it is the third stop;
  // pins carry type 1 and their parsed station id, and the pin without an id carries 0.
  const Expected expected[] = {
      {"via 1", 47.10, 0, 0}, {"pin 1", 47.08, 1, 4711}, {"via 2", 47.06, 0, 0}, {"pin 2", 47.05, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    const auto& waypoint = request->waypoints(i);
    EXPECT_EQ(waypoint.label(), expected[i].label);
    EXPECT_EQ(waypoint.latitude(), expected[i].latitude);
    EXPECT_EQ(waypoint.type(), expected[i].type);
    EXPECT_EQ(waypoint.station_id(), expected[i].station_id);
  }
  EXPECT_EQ(request->initial_soc_percent(), 64.5);
  ASSERT_TRUE(request->has_toll_avoidance());
  const auto& tolls = request->toll_avoidance().avoid_tolls();
  EXPECT_EQ(tolls.size(), 2u);
  EXPECT_TRUE(tolls.at("CH"));
  EXPECT_TRUE(tolls.at("AT"));
  // The server takes its own vehicle and profile.
  EXPECT_FALSE(request->has_vehicle_config());
  EXPECT_EQ(request->profile(), 0);
}

TEST(PlanRequestTest, WhatIsNotAskedForIsNotSent) {
  PlanOptions options = trip();
  options.stops.clear();
  const auto request = plan_route_request(options, kNow);
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->waypoints_size(), 0);
  EXPECT_EQ(request->initial_soc_percent(), 0.0);  // the server's own start charge
  EXPECT_FALSE(request->has_toll_avoidance());
}

TEST(PlanRequestTest, SimpleRequestPassesTheFreshnessCheck) {
  const auto request = simple_route_request(trip(), kNow);
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->current_position().latitude(), 47.1410);
  EXPECT_EQ(request->current_position().fix_time_unix_ms(), kNow);
  // Both the position fix and the vehicle snapshot take the clock.
  EXPECT_EQ(request->vehicle_can_snapshot_unix_ms(), kNow);
  // Only the destination is sent as a waypoint, so the four stops in trip() are not part of the
  // simple request.
  ASSERT_EQ(request->waypoints_size(), 1);
  EXPECT_EQ(request->waypoints(0).latitude(), 47.0480);
  EXPECT_EQ(request->waypoints(0).longitude(), 9.5050);
}

TEST(PlanRequestTest, BadPointsAndCodesSayWhichOne) {
  struct Case {
    void (*change)(PlanOptions&);
    const char* message;
  };
  // Each case changes one field of a fresh trip(); the message prefix names the field, so
  // stops[2], a via, reports an invalid via point, while stops[1] reports the pin along with its
  // own text.
  const Case cases[] = {
      {[](PlanOptions& o) { o.from = "47.1"; }, "invalid start: expected two numbers LAT,LON, got \"47.1\""},
      {[](PlanOptions& o) { o.to = "x,9"; },
       "invalid destination: invalid point \"x,9\": not a number: \"x\""},
      {[](PlanOptions& o) { o.stops[2].text = "47,9,1"; },
       "invalid via point: expected two numbers LAT,LON, got \"47,9,1\""},
      {[](PlanOptions& o) { o.stops[1].text = "47,9,id"; },
       "invalid pin \"47,9,id\": not a station id: \"id\""},
      {[](PlanOptions& o) { o.avoid_tolls = {"CHE"}; }, "invalid country code \"CHE\": expected two letters"},
  };
  for (const Case& c : cases) {
    PlanOptions options = trip();
    c.change(options);
    const auto request = plan_route_request(options, kNow);
    ASSERT_FALSE(request.ok()) << c.message;
    EXPECT_EQ(to_string(request.error()), c.message);
  }
  PlanOptions bad_start = trip();
  bad_start.from = "";
  // The simple builder refuses an empty start as well.
  EXPECT_FALSE(simple_route_request(bad_start, kNow).ok());
}

}  // namespace
}  // namespace orvex_cli
