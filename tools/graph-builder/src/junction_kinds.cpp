/*
 * Assigns each road-graph node a junction kind for the graph file. read_node_marks turns node tags
 * into a tagged kind and an exit ref, while JunctionClassifier finds roundabout entries, forks and
 * name changes from edge geometry and way attributes, using an incoming-edge index it builds once.
 * compute_junction_kinds combines both with a fixed precedence. bearing_deg and turn_angle_deg
 * give the angles the classifier compares against kForkMaxTurnDeg and kStraightMaxTurnDeg.
 */
#include "graph_builder/junction_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/haversine.hpp"

namespace graph_builder {
namespace {

constexpr std::uint8_t kServiceClass = 12;
constexpr double kRadToDeg = 57.29577951308232;

bool has_value(const osmium::TagList& tags, const char* key, std::string_view value) {
  const char* found = tags.get_value_by_key(key);
  return found != nullptr && std::string_view(found) == value;
}

// The checks run in a fixed order, so the first match wins; e.g. highway=stop together with
// barrier=gate gives kStopOrGiveWay.
std::uint8_t tagged_kind_of(const osmium::TagList& tags) {
  const char* highway = tags.get_value_by_key("highway");
  const std::string_view value = highway != nullptr ? highway : "";
  if (value == "mini_roundabout") {
    return junction::kRoundabout;
  }
  if (value == "motorway_junction") {
    return junction::kMotorwayJunction;
  }
  if (value == "traffic_signals") {
    return junction::kTrafficSignals;
  }
  if (value == "stop" || value == "give_way") {
    return junction::kStopOrGiveWay;
  }
  if (has_value(tags, "railway", "level_crossing")) {
    return junction::kLevelCrossing;
  }
  // Any barrier value other than "no" counts.
  if (const char* barrier = tags.get_value_by_key("barrier");
      barrier != nullptr && std::string_view(barrier) != "no") {
    return junction::kBarrier;
  }
  return junction::kNone;
}

// Incoming edges of every node, as runs over an edge list.
struct IncomingEdges {
  std::vector<EdgeIndex> first;
  std::vector<EdgeIndex> edges;

  // Counts are stored at index to + 1 and then summed, so first[v]..first[v + 1] is node v's run.
  // E.g. three nodes with edges arriving at 0, 2 and 2 give counts [0,1,0,2] and sums [0,1,1,3],
  // putting node 2's edges at positions 1 and 2.
  explicit IncomingEdges(const RoadNetwork& network) : first(std::size_t{network.node_count()} + 1, 0) {
    for (const NetworkEdge& edge : network.edges()) {
      ++first[edge.to + 1];
    }
    for (std::size_t n = 0; n < network.node_count(); ++n) {
      first[n + 1] += first[n];
    }
    edges.resize(network.edge_count());
    // One write cursor per node, starting at its run; edges are placed in increasing index order
    // within each run.
    std::vector<EdgeIndex> cursor(first.begin(), first.end() - 1);
    for (EdgeIndex e = 0; e < network.edge_count(); ++e) {
      edges[cursor[network.edge(e).to]++] = e;
    }
  }
  std::span<const EdgeIndex> of(NodeIndex v) const {
    return std::span(edges).subspan(first[v], first[v + 1] - first[v]);
  }
};

class JunctionClassifier {
 public:
  JunctionClassifier(const RoadNetwork& network, const RoadWays& roads)
      : network_(network), roads_(roads), incoming_(network) {}

  // An entry is a node with at least one outgoing roundabout edge and at least one incoming edge
  // that is not on the roundabout.
  bool is_roundabout_entry(NodeIndex v) const {
    const auto on_roundabout = [&](const NetworkEdge& edge) { return attributes(edge).roundabout; };
    const auto out = network_.out_edges(v);
    if (std::none_of(out.begin(), out.end(), on_roundabout)) {
      return false;
    }
    const auto in = incoming_.of(v);
    return std::any_of(in.begin(), in.end(), [&](EdgeIndex e) { return !on_roundabout(network_.edge(e)); });
  }

  // A node is a fork when, for some arrival not on a roundabout, two or more distinct onward nodes
  // can be reached by a turn below kForkMaxTurnDeg. U-turns back to the arrival's start and
  // service-class roads are not counted.
  bool is_fork(NodeIndex v) const {
    for (const EdgeIndex arriving : incoming_.of(v)) {
      const NetworkEdge& in = network_.edge(arriving);
      if (attributes(in).roundabout) {
        continue;
      }
      std::vector<NodeIndex> ahead;
      for (const NetworkEdge& out : network_.out_edges(v)) {
        if (out.to != in.from && attributes(out).road_class != kServiceClass &&
            turn_between(in, out) < kForkMaxTurnDeg &&
            std::find(ahead.begin(), ahead.end(), out.to) == ahead.end()) {
          ahead.push_back(out.to);
        }
      }
      if (ahead.size() >= 2) {
        return true;
      }
    }
    return false;
  }

  bool is_name_change(NodeIndex v) const {
    // A node with fewer than three distinct neighbours is a plain continuation and never counts as
    // a name change.
    if (distinct_neighbours(v) < 3) {
      return false;
    }
    for (const EdgeIndex arriving : incoming_.of(v)) {
      const NetworkEdge& in = network_.edge(arriving);
      const std::uint32_t name = attributes(in).name_label;
      const NetworkEdge* straightest = nullptr;
      // Only an outgoing edge turning by less than kStraightMaxTurnDeg can be the straightest; if
      // none does, that arrival is skipped.
      double smallest = kStraightMaxTurnDeg;
      for (const NetworkEdge& out : network_.out_edges(v)) {
        const double turn = turn_between(in, out);
        if (out.to != in.from && turn < smallest) {
          smallest = turn;
          straightest = &out;
        }
      }
      // Both names must be set, 0 meaning no name, and differ; a named road running into an
      // unnamed one does not count.
      if (name != 0 && straightest != nullptr && attributes(*straightest).name_label != 0 &&
          attributes(*straightest).name_label != name) {
        return true;
      }
    }
    return false;
  }

 private:
  const WayAttributes& attributes(const NetworkEdge& edge) const {
    return roads_.ways()[edge.way].attributes;
  }

  double turn_between(const NetworkEdge& in, const NetworkEdge& out) const {
    return turn_angle_deg(bearing_deg(network_.position(in.from), network_.position(in.to)),
                          bearing_deg(network_.position(out.from), network_.position(out.to)));
  }

  // Neighbours from both directions are merged and deduplicated; e.g. a two-way road through v
  // gives each neighbour twice and counts it once.
  std::size_t distinct_neighbours(NodeIndex v) const {
    std::vector<NodeIndex> neighbours;
    for (const NetworkEdge& out : network_.out_edges(v)) {
      neighbours.push_back(out.to);
    }
    for (const EdgeIndex e : incoming_.of(v)) {
      neighbours.push_back(network_.edge(e).from);
    }
    std::sort(neighbours.begin(), neighbours.end());
    return static_cast<std::size_t>(std::unique(neighbours.begin(), neighbours.end()) - neighbours.begin());
  }

  const RoadNetwork& network_;
  const RoadWays& roads_;
  IncomingEdges incoming_;
};

}  // namespace

std::optional<NodeMarks> read_node_marks(const osmium::TagList& tags) {
  NodeMarks marks;
  marks.tagged_kind = tagged_kind_of(tags);
  const char* ref = tags.get_value_by_key("ref");
  const char* junction_ref = tags.get_value_by_key("junction:ref");
  // A motorway junction takes its exit ref from ref; otherwise, including a motorway junction
  // without ref, junction:ref is used.
  if (marks.tagged_kind == junction::kMotorwayJunction && ref != nullptr) {
    marks.exit_ref = ref;
  } else if (junction_ref != nullptr) {
    marks.exit_ref = junction_ref;
  }
  // Nodes with neither a kind nor an exit ref give no marks.
  if (marks.tagged_kind == junction::kNone && marks.exit_ref.empty()) {
    return std::nullopt;
  }
  return marks;
}

double bearing_deg(LonLat a, LonLat b) noexcept {
  const double phi1 = a.lat * common::kDegToRad;
  const double phi2 = b.lat * common::kDegToRad;
  const double delta = (b.lon - a.lon) * common::kDegToRad;
  const double bearing =
      std::atan2(std::sin(delta) * std::cos(phi2),
                 std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(delta));
  // Initial great-circle bearing, moved into [0, 360); e.g. due east along the equator gives 90.
  return std::fmod(bearing * kRadToDeg + 360.0, 360.0);
}

double turn_angle_deg(double bearing_in, double bearing_out) noexcept {
  // The smallest angle between the bearings, from 0 to 180; e.g. 350 and 10 give 340, which
  // becomes 20.
  const double angle = std::fmod(std::fabs(bearing_out - bearing_in), 360.0);
  return angle > 180.0 ? 360.0 - angle : angle;
}

std::vector<std::uint8_t> compute_junction_kinds(const RoadNetwork& network, const RoadWays& roads,
                                                 const std::unordered_map<NodeIndex, NodeMarks>& marks) {
  const JunctionClassifier classifier(network, roads);
  std::vector<std::uint8_t> kinds(network.node_count(), junction::kNone);
  for (NodeIndex v = 0; v < network.node_count(); ++v) {
    const auto mark = marks.find(v);
    const std::uint8_t tagged = mark != marks.end() ? mark->second.tagged_kind : junction::kNone;
    // Precedence is roundabout, fork, tagged motorway junction, name change, then the tagged kind,
    // so a tagged motorway junction that is also a fork is written as a fork.
    if (tagged == junction::kRoundabout || classifier.is_roundabout_entry(v)) {
      kinds[v] = junction::kRoundabout;
    } else if (classifier.is_fork(v)) {
      kinds[v] = junction::kFork;
    } else if (tagged == junction::kMotorwayJunction) {
      kinds[v] = junction::kMotorwayJunction;
    } else if (classifier.is_name_change(v)) {
      kinds[v] = junction::kNameChange;
    } else {
      kinds[v] = tagged;
    }
  }
  return kinds;
}

}  // namespace graph_builder
