#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

// The domain types live in their own namespace: the generated wire message
// `ManeuverInstruction` of the EV routing protocol already takes the name
// orvex_router::ManeuverInstruction.
namespace orvex_router::maneuver {

// Maneuver kinds by their stored code. The instruction carries the code
// itself (`ManeuverInstruction::kind`); codes outside the table are worded
// like kContinue.
enum class ManeuverKind : std::int32_t {
  kUnspecified = 0,  // never produced by build_maneuvers
  kContinue = 1,
  kTurnLeft = 2,
  kTurnRight = 3,
  kSlightLeft = 4,
  kSlightRight = 5,
  kSharpLeft = 6,
  kSharpRight = 7,
  kUTurn = 8,
  kEnterRamp = 9,
  kTakeExit = 10,
  kEnterRoundabout = 11,
  kReserved = 12,  // never produced by build_maneuvers
  kKeepLeft = 13,
  kKeepRight = 14,
  kArrive = 15,
};

constexpr std::int32_t kind_code(ManeuverKind kind) noexcept { return static_cast<std::int32_t>(kind); }

// One turn-by-turn instruction, field for field the wire message.
struct ManeuverInstruction {
  std::uint32_t id = 0;  // 1, 2, … in route order
  std::int32_t kind = 0;
  double distance_along_route_m = 0.0;  // route start to this node
  double step_distance_m = 0.0;         // length of the edge entering this node
  std::string street_name{};            // labels of the edge leaving the node
  std::string road_ref{};
  std::string destination{};
  std::string destination_ref{};
  std::string exit_ref{};  // junction-exit label of the node itself
  std::uint32_t lanes = 0;
  float bearing_in_deg = 0.0F;   // previous route node → this node
  float bearing_out_deg = 0.0F;  // this node → next route node
  std::uint32_t roundabout_exit_number = 0;

  friend bool operator==(const ManeuverInstruction&, const ManeuverInstruction&) = default;
};

// The change of direction between an entering and a leaving bearing.
struct TurnAngle {
  double unsigned_deg = 0.0;  // 0 … 180
  double signed_deg = 0.0;    // −180 … 180; negative turns left
};

// Compass bearing from one node position to another, 0 ≤ b < 360 (great
// circle, computed in 64-bit floats from the stored coordinates).
float bearing_deg(tarnvel_routing::NodePosition from, tarnvel_routing::NodePosition to) noexcept;

// The turn from `bearing_in` onto `bearing_out`.
TurnAngle turn_angle(float bearing_in_deg, float bearing_out_deg) noexcept;

// The kind that the turn angle alone gives: Continue below 25°, Slight from
// 25°, Turn from 35°, Sharp from 55°, U-turn from 165°.
ManeuverKind angle_kind(TurnAngle angle) noexcept;

// The instruction wording of a kind code ("Turn left", "Take exit", …).
std::string_view maneuver_text(std::int32_t kind) noexcept;

// The kind's wording followed by at most one suffix, from the first label
// present of: street name (" onto "), road reference (" (…)"), exit
// reference (" …"), destination reference (" (…)"), destination
// (" toward ").
std::string instruction_text(const ManeuverInstruction& instruction);

// The instructions of a route given as its node path: one for every node
// where the driver has something to do, then the arrival. A path of fewer
// than two nodes gives none; a path that leaves the graph's edges ends with
// the arrival at the last node reached.
std::vector<ManeuverInstruction> build_maneuvers(const tarnvel_routing::MappedGraph& graph,
                                                 std::span<const std::uint32_t> path);

// What a navigation update shows of the instructions.
struct UpcomingWindow {
  std::vector<ManeuverInstruction> ahead{};  // the next instruction and those after it
  std::string text{};                        // instruction_text of the next one
  std::uint32_t next_id = 0;
  double distance_m = 0.0;  // to the next one, rounded to 10 m below 100 m, else to 100 m
};

// The instructions ahead of a vehicle `along_m` metres along the route: the
// next is the first lying beyond it (the last one when none does), followed
// by up to `max_count` − 1 more. An empty list gives an empty window.
UpcomingWindow upcoming_window(std::span<const ManeuverInstruction> maneuvers, std::size_t max_count,
                               double along_m);

// The distance to a maneuver as announced: 0 for 0 and for infinity, else
// to the nearest 10 m below 100 m and the nearest 100 m from there, halves
// away from zero.
double rounded_maneuver_distance(double distance_m) noexcept;

}  // namespace orvex_router::maneuver
