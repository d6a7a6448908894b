#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <osmium/tags/taglist.hpp>

#include "graph_builder/road_network.hpp"
#include "graph_builder/road_ways.hpp"

namespace graph_builder {

// Junction kind codes of the graph's nodes. Turn instructions act on 1
// (announced as entering a roundabout), 2 (always worth an instruction when
// the road goes on under the same name), 3 (considered even when the road
// goes straight on) and 4 (keep left / keep right); 5 … 8 only describe the
// node.
namespace junction {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kRoundabout = 1;        // roundabout entry, or a mini-roundabout node
inline constexpr std::uint8_t kMotorwayJunction = 2;  // highway=motorway_junction
inline constexpr std::uint8_t kNameChange = 3;        // the straight-on road changes its name here
inline constexpr std::uint8_t kFork = 4;              // a road splits into two that both go on ahead
inline constexpr std::uint8_t kTrafficSignals = 5;    // highway=traffic_signals
inline constexpr std::uint8_t kStopOrGiveWay = 6;     // highway=stop, highway=give_way
inline constexpr std::uint8_t kLevelCrossing = 7;     // railway=level_crossing
inline constexpr std::uint8_t kBarrier = 8;           // barrier=* (gate, lift_gate, toll_booth, ...)
}  // namespace junction

// What a road node's own tags say.
struct NodeMarks {
  std::uint8_t tagged_kind = junction::kNone;  // 1, 2 or 5 … 8
  std::string exit_ref;                        // ref of a motorway junction, or junction:ref
};

// The marks of a node's tags; none when the node carries nothing of use.
std::optional<NodeMarks> read_node_marks(const osmium::TagList& tags);

// Greatest turn, in degrees, between the arriving direction and a
// departing edge that still counts as going on ahead at a fork.
inline constexpr double kForkMaxTurnDeg = 40.0;
// Greatest turn that counts as going straight on at a name change.
inline constexpr double kStraightMaxTurnDeg = 30.0;

// Compass bearing in degrees, 0 ≤ b < 360, from a to b.
double bearing_deg(LonLat a, LonLat b) noexcept;
// Unsigned turn angle, 0 … 180 degrees, between two bearings.
double turn_angle_deg(double bearing_in, double bearing_out) noexcept;

// The junction kind of every node, by precedence: roundabout (a node on a
// roundabout way that a non-roundabout edge enters, or a tagged
// mini-roundabout), fork (some arriving edge, not on a roundabout, has two
// or more departing non-service edges to different nodes, not back, within
// kForkMaxTurnDeg), motorway junction (tagged), name change (at least three
// neighbours, and an arriving named edge whose straightest continuation
// within kStraightMaxTurnDeg carries another name), then the tagged kinds
// 5 … 8.
std::vector<std::uint8_t> compute_junction_kinds(const RoadNetwork& network, const RoadWays& roads,
                                                 const std::unordered_map<NodeIndex, NodeMarks>& marks);

}  // namespace graph_builder
