#pragma once

#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "navigation.pb.h"

namespace compute_node_sim {

// Ends the open streams of one or both kinds; clients may call again.
struct DropStreams {
  bool gps = false;
  bool telemetry = false;

  friend bool operator==(const DropStreams&, const DropStreams&) = default;
};

// Ends the simulator.
struct StopSimulator {
  friend bool operator==(const StopSimulator&, const StopSimulator&) = default;
};

// One scripted step: at `at_s` seconds after the start, send an update to
// every open stream of its kind, drop streams, or stop.
struct TimelineEvent {
  double at_s = 0.0;
  std::variant<navigation::GpsUpdate, navigation::VehicleTelemetryUpdate, DropStreams, StopSimulator> action;
};

// A scripted timeline, from JSON:
//
//   {"events": [
//     {"at_s": 0, "gps": {"position": {"latitude": 47.14, "longitude": 9.52}, "speed_kmh": 30}},
//     {"at_s": 0, "telemetry": {"soc_percent": 72.5, "ignition_on": true, "source_ok": true}},
//     {"at_s": 20, "drop": "gps"},
//     {"at_s": 60, "stop": true}
//   ]}
//
// "gps" and "telemetry" hold a GpsUpdate and a VehicleTelemetryUpdate in
// the protocol's JSON form (field names as in navigation.proto); a GPS
// update without "position" is one without a fix. "drop" is "gps",
// "telemetry" or "both". Times never go back; a time with no event is a gap.
common::Result<std::vector<TimelineEvent>> parse_timeline(std::string_view text);
common::Result<std::vector<TimelineEvent>> read_timeline(const std::filesystem::path& path);

}  // namespace compute_node_sim
