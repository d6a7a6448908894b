/*
 * Tests parse_timeline on a six-event timeline that uses every action kind and on a table of
 * malformed timelines. Each malformed case's error must start with the event index and, for
 * problems inside an action, the action key. Only the start of each message is compared, because
 * messages about bad update fields come from protobuf's JSON parser.
 */
#include "compute_node_sim/timeline.hpp"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace compute_node_sim {
namespace {

TEST(TimelineTest, ReadsUpdatesGapsDropsAndStop) {
  // Two events share at_s 0, which is allowed. The gps timestamp is written as a JSON string, a
  // form protobuf's JSON mapping accepts for 64-bit integers.
  const auto timeline = parse_timeline(R"({"events": [
    {"at_s": 0, "gps": {"position": {"latitude": 47.14, "longitude": 9.52}, "speed_kmh": 30, "timestamp": "1767225600000"}},
    {"at_s": 0, "telemetry": {"soc_percent": 72.5, "ignition_on": true, "source_ok": true, "pack_voltage_v": 398}},
    {"at_s": 1.5, "gps": {"speed_kmh": 31}},
    {"at_s": 20, "drop": "gps"},
    {"at_s": 25, "drop": "both"},
    {"at_s": 60, "stop": true}
  ]})");
  ASSERT_TRUE(timeline.ok()) << common::to_string(timeline.error());
  ASSERT_EQ(timeline->size(), 6U);

  const auto& fix = std::get<navigation::GpsUpdate>((*timeline)[0].action);
  EXPECT_EQ((*timeline)[0].at_s, 0.0);
  ASSERT_TRUE(fix.has_position());
  EXPECT_EQ(fix.position().latitude(), 47.14);
  EXPECT_EQ(fix.position().longitude(), 9.52);
  EXPECT_EQ(fix.speed_kmh(), 30.0);
  EXPECT_EQ(fix.timestamp(), 1767225600000);

  const auto& telemetry = std::get<navigation::VehicleTelemetryUpdate>((*timeline)[1].action);
  EXPECT_EQ(telemetry.soc_percent(), 72.5);
  EXPECT_TRUE(telemetry.ignition_on());
  EXPECT_TRUE(telemetry.source_ok());
  EXPECT_EQ(telemetry.pack_voltage_v(), 398.0);

  const auto& no_fix = std::get<navigation::GpsUpdate>((*timeline)[2].action);
  EXPECT_EQ((*timeline)[2].at_s, 1.5);
  // A gps update carrying only a speed parses to a message without a position, which gps_line
  // prints as "no fix".
  EXPECT_FALSE(no_fix.has_position());

  // The drop strings map to the {gps, telemetry} flags: "gps" sets only the first flag, and "both"
  // sets both.
  EXPECT_EQ(std::get<DropStreams>((*timeline)[3].action), (DropStreams{true, false}));
  EXPECT_EQ(std::get<DropStreams>((*timeline)[4].action), (DropStreams{true, true}));
  EXPECT_TRUE(std::holds_alternative<StopSimulator>((*timeline)[5].action));
  EXPECT_EQ((*timeline)[5].at_s, 60.0);
}

TEST(TimelineTest, SaysWhichEventIsWrongAndWhy) {
  struct Case {
    std::string events;
    std::string error_start;
  };
  // The third case shows that the first event is compared with 0, so a negative time fails as
  // being before the start.
  const Case cases[] = {
      {R"([{"at_s": 1, "stop": true}, {"at_s": 0.5, "stop": true}])",
       "event 1: \"at_s\" 0.5 is before the previous event's 1"},
      {R"([{"gps": {}}])", "event 0: \"at_s\" (seconds from the start) is missing"},
      {R"([{"at_s": -1, "gps": {}}])", "event 0: \"at_s\" -1 is before the previous event's 0"},
      {R"([{"at_s": 0}])", "event 0: no action (\"gps\", \"telemetry\", \"drop\" or \"stop\")"},
      {R"([{"at_s": 0, "gps": {}, "stop": true}])",
       "event 0: both \"gps\" and \"stop\": one action per event"},
      {R"([{"at_s": 0, "pause": 3}])", "event 0: unknown key \"pause\""},
      {R"([{"at_s": 0, "drop": "all"}])",
       "event 0: \"drop\": \"drop\" must be \"gps\", \"telemetry\" or \"both\""},
      {R"([{"at_s": 0, "stop": false}])", "event 0: \"stop\": \"stop\" must be true"},
      {R"([{"at_s": 0, "gps": [1]}])", "event 0: \"gps\": expected an object"},
      // A misspelt field of the update is an error, not a silently empty update.
      {R"([{"at_s": 0, "telemetry": {"soc": 50}}])", "event 0: \"telemetry\": "},
      {R"([{"at_s": 0, "gps": {"speed_kmh": "fast"}}])", "event 0: \"gps\": "},
  };
  for (const Case& c : cases) {
    const auto timeline = parse_timeline(R"({"events": )" + c.events + "}");
    ASSERT_FALSE(timeline.ok()) << c.events;
    const std::string error = common::to_string(timeline.error());
    EXPECT_TRUE(error.starts_with(c.error_start)) << c.events << "\n  gave: " << error;
  }
  // A top-level array is valid JSON but not the expected object, while truncated text fails at the
  // parsing step itself.
  EXPECT_EQ(common::to_string(parse_timeline("[]").error()), "expected an object with an \"events\" array");
  EXPECT_EQ(common::to_string(parse_timeline("{\"events\": ").error()), "not valid JSON");
}

}  // namespace
}  // namespace compute_node_sim
