/*
 * Turns a node path over the graph into turn-by-turn instructions and picks the ones ahead of a
 * position. build_maneuvers walks each consecutive node triple and measures the turn from the
 * bearings of the entering and leaving edges. It classifies the turn with node_kind, drops
 * insignificant or redundant turns, and appends an arrival instruction at the total length.
 * ManeuverList numbers the kept instructions from 1 in order. upcoming_window finds the first
 * instruction beyond a distance along the route, and instruction_text and
 * rounded_maneuver_distance turn it into the text and rounded distance shown.
 */
#include "orvex_router/maneuver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "common/haversine.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace orvex_router::maneuver {
namespace {

using tarnvel_routing::EdgeIndex;
using tarnvel_routing::EdgeInfo;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

// This is 180/π, used to turn atan2's radians into degrees.
constexpr double kRadToDeg = 57.29577951308232;

// Turn-angle thresholds, degrees.
constexpr double kSlightFromDeg = 25.0;
// The thresholds are checked from the top down in angle_kind, so each band runs from its value up
// to the next one. For example, 40° counts as a turn and 60° as sharp.
constexpr double kTurnFromDeg = 35.0;
constexpr double kSharpFromDeg = 55.0;
constexpr double kUTurnFromDeg = 165.0;

// A slight turn this soon after a real turn belongs to the same move.
constexpr float kShortStepM = 25.0F;

// Junction kinds of the graph's nodes that matter here.
constexpr std::uint8_t kJunctionRoundabout = 1;
constexpr std::uint8_t kJunctionKind2 = 2;
constexpr std::uint8_t kJunctionKind3 = 3;
constexpr std::uint8_t kJunctionFork = 4;

// The table is indexed by the numeric maneuver kind. Codes outside 0..15 fall back to entry 0 in
// maneuver_text.
constexpr std::array<std::string_view, 16> kTexts = {
    "Continue",   "Continue",    "Turn left",  "Turn right",           "Slight left", "Slight right",
    "Sharp left", "Sharp right", "U-turn",     "Enter ramp",           "Take exit",   "Enter roundabout",
    "Continue",   "Keep left",   "Keep right", "Arrive at destination"};

// The first outgoing edge of `from` that leads to `to`.
std::optional<EdgeInfo> edge_between(const MappedGraph& graph, NodeIndex from, NodeIndex to) {
  // With parallel edges from `from` to `to`, only the first one listed is used.
  for (const EdgeIndex e : graph.out_edges(from)) {
    if (graph.edge_target(e) == to) {
      return graph.edge(e);
    }
  }
  return std::nullopt;
}

bool is_link(const EdgeInfo& edge) {
  constexpr std::string_view kSuffix = "_link";
  // This matches OSM highway tags such as "motorway_link". A missing tag counts as not a link.
  return edge.highway && edge.highway->size() >= 5 && edge.highway->ends_with(kSuffix);
}

// Neighbours of v over its outgoing and incoming edges, each counted once.
std::size_t distinct_neighbour_count(const MappedGraph& graph, NodeIndex v) {
  // A two-way street adds each neighbour twice, once as a target and once as a tail. Sorting and
  // unique collapse that, so a plain bend between u and w counts 2.
  std::vector<NodeIndex> neighbours;
  for (const EdgeIndex e : graph.out_edges(v)) {
    neighbours.push_back(graph.edge_target(e));
  }
  for (const tarnvel_routing::InEdge in : graph.in_edges(v)) {
    neighbours.push_back(in.tail);
  }
  std::sort(neighbours.begin(), neighbours.end());
  return static_cast<std::size_t>(std::unique(neighbours.begin(), neighbours.end()) - neighbours.begin());
}

// Whether a node where several roads meet deserves an instruction: not
// when the route simply follows its street or its numbered road, unless the
// node is a roundabout or a junction of kind 2.
bool junction_wants_instruction(const MappedGraph& graph, NodeIndex v, const EdgeInfo& entering,
                                const EdgeInfo& leaving, std::uint8_t junction) {
  // With two or fewer distinct neighbours there is no choice of road, so whatever passed the angle
  // filters is kept.
  if (distinct_neighbour_count(graph, v) <= 2) {
    return true;
  }
  const bool marked = junction == kJunctionRoundabout || junction == kJunctionKind2;
  // When the route stays on the same named street, only a roundabout or kind-2 junction earns an
  // instruction. A name label of 0 is treated as unnamed.
  if (entering.name_label != 0 && entering.name_label == leaving.name_label) {
    return marked;
  }
  if (entering.ref_label == 0) {
    return true;
  }
  return marked || entering.ref_label != leaving.ref_label;
}

// A real turn is turn left or right, or any code from sharp left up to kReserved inclusive. Slight
// turns and continue never qualify.
bool is_real_turn(std::int32_t kind) {
  return kind == kind_code(ManeuverKind::kTurnLeft) || kind == kind_code(ManeuverKind::kTurnRight) ||
         (kind >= kind_code(ManeuverKind::kSharpLeft) && kind <= kind_code(ManeuverKind::kReserved));
}

bool is_slight(ManeuverKind kind) {
  return kind == ManeuverKind::kSlightLeft || kind == ManeuverKind::kSlightRight;
}

std::string text_or_empty(std::optional<std::string_view> text) {
  return text ? std::string(*text) : std::string();
}

// The kind at a node from its turn angle, ramps and junction kind.
ManeuverKind node_kind(TurnAngle angle, bool entering_link, bool leaving_link, std::uint8_t junction) {
  // The order of these checks sets precedence: fork, then roundabout, then a change between link
  // and non-link, then the bare angle. A fork at exactly 0° gives keep right.
  if (junction == kJunctionFork) {
    return angle.signed_deg < 0.0 ? ManeuverKind::kKeepLeft : ManeuverKind::kKeepRight;
  }
  if (junction == kJunctionRoundabout) {
    return ManeuverKind::kEnterRoundabout;
  }
  if (entering_link != leaving_link) {
    return entering_link ? ManeuverKind::kTakeExit : ManeuverKind::kEnterRamp;
  }
  return angle_kind(angle);
}

bool is_significant(TurnAngle angle, bool entering_link, bool leaving_link, std::uint8_t junction) {
  // A small angle still counts when the route changes between link and main road or passes a
  // roundabout, kind-3 or fork junction.
  return angle.unsigned_deg >= kSlightFromDeg || entering_link != leaving_link ||
         junction == kJunctionRoundabout || junction == kJunctionKind3 || junction == kJunctionFork;
}

// Builds the instruction list while walking a route.
class ManeuverList {
 public:
  bool empty() const noexcept { return list_.empty(); }
  std::int32_t previous_kind() const noexcept { return list_.empty() ? 0 : list_.back().kind; }

  // Ids start at 1 and stop at the uint32 maximum, so any instructions past that share the maximum
  // id.
  void add(ManeuverInstruction instruction) {
    instruction.id = next_id_;
    if (next_id_ < std::numeric_limits<std::uint32_t>::max()) {
      ++next_id_;
    }
    list_.push_back(std::move(instruction));
  }

  // This is rvalue-qualified, so the list is only emptied through std::move(list).take().
  std::vector<ManeuverInstruction> take() && { return std::move(list_); }

 private:
  std::vector<ManeuverInstruction> list_;
  std::uint32_t next_id_ = 1;
};

}  // namespace

float bearing_deg(tarnvel_routing::NodePosition from, tarnvel_routing::NodePosition to) noexcept {
  // This is the initial great-circle bearing. fmod(x + 360, 360) maps atan2's (-180, 180] range
  // onto [0, 360).
  const double phi1 = static_cast<double>(from.lat) * common::kDegToRad;
  const double phi2 = static_cast<double>(to.lat) * common::kDegToRad;
  const double delta_lambda =
      (static_cast<double>(to.lon) - static_cast<double>(from.lon)) * common::kDegToRad;
  const double y = std::sin(delta_lambda) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(delta_lambda);
  const double degrees = std::fmod(std::atan2(y, x) * kRadToDeg + 360.0, 360.0);
  const auto stored = static_cast<float>(degrees);
  // A bearing a hair below 360 rounds up to 360 as a float; that is north.
  return stored >= 360.0F ? 0.0F : stored;
}

TurnAngle turn_angle(float bearing_in_deg, float bearing_out_deg) noexcept {
  // Example: in 350°, out 10° gives a difference of -340. The unsigned value 340 folds to 20, and
  // the signed value -340 wraps to +20, which is a 20° right bend.
  const double difference = static_cast<double>(bearing_out_deg) - static_cast<double>(bearing_in_deg);
  double unsigned_deg = std::fmod(std::abs(difference), 360.0);
  if (unsigned_deg > 180.0) {
    unsigned_deg = 360.0 - unsigned_deg;
  }
  double signed_deg = std::fmod(difference, 360.0);
  if (signed_deg > 180.0) {
    signed_deg -= 360.0;
  }
  if (signed_deg < -180.0) {
    signed_deg += 360.0;
  }
  return {unsigned_deg, signed_deg};
}

ManeuverKind angle_kind(TurnAngle angle) noexcept {
  const bool left = angle.signed_deg < 0.0;
  const double a = angle.unsigned_deg;
  // Each band is checked from the widest angle down, so the first threshold met decides. A
  // negative signed angle means left.
  if (a >= kUTurnFromDeg) {
    return ManeuverKind::kUTurn;
  }
  if (a >= kSharpFromDeg) {
    return left ? ManeuverKind::kSharpLeft : ManeuverKind::kSharpRight;
  }
  if (a >= kTurnFromDeg) {
    return left ? ManeuverKind::kTurnLeft : ManeuverKind::kTurnRight;
  }
  if (a >= kSlightFromDeg) {
    return left ? ManeuverKind::kSlightLeft : ManeuverKind::kSlightRight;
  }
  return ManeuverKind::kContinue;
}

std::string_view maneuver_text(std::int32_t kind) noexcept {
  if (kind < 0 || static_cast<std::size_t>(kind) >= kTexts.size()) {
    return kTexts[0];
  }
  return kTexts[static_cast<std::size_t>(kind)];
}

std::string instruction_text(const ManeuverInstruction& instruction) {
  // Only the first non-empty field is appended, in the order street, ref, exit, destination ref,
  // destination. For example, a kind with exit_ref "12" and no street or ref reads "Take exit 12".
  std::string text(maneuver_text(instruction.kind));
  if (!instruction.street_name.empty()) {
    text += " onto " + instruction.street_name;
  } else if (!instruction.road_ref.empty()) {
    text += " (" + instruction.road_ref + ")";
  } else if (!instruction.exit_ref.empty()) {
    text += " " + instruction.exit_ref;
  } else if (!instruction.destination_ref.empty()) {
    text += " (" + instruction.destination_ref + ")";
  } else if (!instruction.destination.empty()) {
    text += " toward " + instruction.destination;
  }
  return text;
}

std::vector<ManeuverInstruction> build_maneuvers(const MappedGraph& graph,
                                                 std::span<const std::uint32_t> path) {
  // A path with fewer than two nodes gets no instructions at all, not even the arrival.
  if (path.size() < 2) {
    return {};
  }
  ManeuverList list;
  double along_m = 0.0;
  for (std::size_t k = 1; k < path.size(); ++k) {
    const NodeIndex u = path[k - 1];
    const NodeIndex v = path[k];
    const auto entering = edge_between(graph, u, v);
    // Without an edge for u→v the walk stops, and the arrival is placed at the length summed so
    // far.
    if (!entering) {
      break;
    }
    // The entering edge is added before any filtering, so along_m at node v is the full route
    // length up to v.
    along_m += static_cast<double>(entering->length_m);
    if (k + 1 == path.size()) {
      break;
    }
    const NodeIndex w = path[k + 1];
    const auto leaving = edge_between(graph, v, w);
    // If v→w is missing, the next pass looks up the same pair as its entering edge and so ends the
    // walk.
    if (!leaving) {
      continue;
    }

    const tarnvel_routing::NodePosition at_v = graph.node_lat_lon(v);
    const float bearing_in = bearing_deg(graph.node_lat_lon(u), at_v);
    const float bearing_out = bearing_deg(at_v, graph.node_lat_lon(w));
    const TurnAngle angle = turn_angle(bearing_in, bearing_out);
    const bool entering_link = is_link(*entering);
    const bool leaving_link = is_link(*leaving);
    const std::uint8_t junction = graph.node_junction_kind(v);
    const ManeuverKind kind = node_kind(angle, entering_link, leaving_link, junction);

    if (!is_significant(angle, entering_link, leaving_link, junction)) {
      continue;
    }
    // This skips a slight turn that follows a real turn within 25 m, so one move is not announced
    // twice.
    if (!list.empty() && is_slight(kind) && entering->length_m <= kShortStepM &&
        is_real_turn(list.previous_kind())) {
      continue;
    }
    if (!junction_wants_instruction(graph, v, *entering, *leaving, junction)) {
      continue;
    }

    ManeuverInstruction instruction;
    instruction.kind = kind_code(kind);
    instruction.distance_along_route_m = along_m;
    // This is the length of the single entering edge, not the distance since the previous
    // instruction.
    instruction.step_distance_m = static_cast<double>(entering->length_m);
    // Street, ref and destination come from the leaving edge, and the exit ref from the node
    // itself. Missing labels become empty strings.
    instruction.street_name = text_or_empty(graph.name_label_utf8(leaving->name_label));
    instruction.road_ref = text_or_empty(graph.ref_label_utf8(leaving->ref_label));
    instruction.destination = text_or_empty(graph.dest_ref_label_utf8(leaving->destination_label));
    instruction.destination_ref = text_or_empty(graph.dest_ref_label_utf8(leaving->destination_ref_label));
    instruction.exit_ref = text_or_empty(graph.node_exit_ref_label_utf8(v));
    instruction.lanes = leaving->lanes;
    instruction.bearing_in_deg = bearing_in;
    instruction.bearing_out_deg = bearing_out;
    list.add(std::move(instruction));
  }

  // The arrival is added even after an early break. It has no street or ref, so its text is just
  // "Arrive at destination".
  ManeuverInstruction arrival;
  arrival.kind = kind_code(ManeuverKind::kArrive);
  arrival.distance_along_route_m = along_m;
  list.add(std::move(arrival));
  return std::move(list).take();
}

double rounded_maneuver_distance(double distance_m) noexcept {
  // Zero, negatives, NaN (which fails > 0) and infinity all give 0.
  if (!(distance_m > 0.0) || std::isinf(distance_m)) {
    return 0.0;
  }
  // Distances under 100 m round to 10 m and longer ones to 100 m. For example, 47 → 50, 96 → 100
  // and 1249 → 1200.
  const double step = distance_m < 100.0 ? 10.0 : 100.0;
  return std::round(distance_m / step) * step;
}

UpcomingWindow upcoming_window(std::span<const ManeuverInstruction> maneuvers, std::size_t max_count,
                               double along_m) {
  if (maneuvers.empty()) {
    return {};
  }
  // The comparison is strict, so an instruction exactly at along_m counts as already passed.
  auto next = std::find_if(maneuvers.begin(), maneuvers.end(), [along_m](const ManeuverInstruction& m) {
    return m.distance_along_route_m > along_m;
  });
  if (next == maneuvers.end()) {
    // Once past every instruction, the window stays on the last one, which is normally the
    // arrival. Its negative distance then rounds to 0.
    next = maneuvers.end() - 1;
  }
  UpcomingWindow window;
  const auto remaining = static_cast<std::size_t>(maneuvers.end() - next);
  // At least one instruction is returned even when max_count is 0. For example, max_count 3 with 2
  // remaining gives 2.
  const std::size_t count = std::max<std::size_t>(std::min(max_count, remaining), 1);
  window.ahead.assign(next, next + static_cast<std::ptrdiff_t>(count));
  window.text = instruction_text(*next);
  window.next_id = next->id;
  window.distance_m = rounded_maneuver_distance(next->distance_along_route_m - along_m);
  return window;
}

}  // namespace orvex_router::maneuver
