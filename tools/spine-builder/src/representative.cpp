/*
 * Picks the node that stands for a cluster and, when that node is on a one-way main road, a twin
 * node heading the other way. The representative is chosen from the members on the best road
 * level. It prefers a two-way main road, then a non-link rank, then nearness to the members' mean
 * position, then the lower node index. The twin is the nearest same-level member whose main-road
 * heading points against the representative's, judged by a negative dot product of flat east/north
 * vectors.
 */
#include "spine_overlay/builder/representative.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "common/haversine.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

// True when from has a main edge straight to to.
bool has_main_edge(const MappedGraph& graph, const MainRoads& roads, NodeIndex from, NodeIndex to) {
  const auto out = graph.out_edges(from);
  return std::any_of(out.begin(), out.end(), [&](tarnvel_routing::EdgeIndex e) {
    const auto edge = graph.edge(e);
    return edge.target == to && roads.is_main_edge(edge);
  });
}

struct Centre {
  double lat = 0.0;
  double lon = 0.0;
};

// Plain mean of latitudes and longitudes; members must be non-empty because their count is the
// divisor.
Centre middle_of(const MappedGraph& graph, std::span<const MainNode> members) {
  Centre sum;
  for (const MainNode& member : members) {
    const auto at = graph.node_lat_lon(member.node);
    sum.lat += static_cast<double>(at.lat);
    sum.lon += static_cast<double>(at.lon);
  }
  const auto count = static_cast<double>(members.size());
  return {sum.lat / count, sum.lon / count};
}

// The direction a node's main road leads, as a flat east/north vector:
// along its first main out-edge, or along its first main in-edge for a
// node where a one-way road ends.
struct Heading {
  double east = 0.0;
  double north = 0.0;
};

Heading direction(const MappedGraph& graph, NodeIndex from, NodeIndex to) {
  const auto a = graph.node_lat_lon(from);
  const auto b = graph.node_lat_lon(to);
  // The longitude difference is scaled by the cosine of the start latitude so east and north share
  // a unit; at 60 degrees, a 1 degree longitude step counts as 0.5.
  const double cos_lat = std::cos(static_cast<double>(a.lat) * common::kDegToRad);
  return {(static_cast<double>(b.lon) - static_cast<double>(a.lon)) * cos_lat,
          static_cast<double>(b.lat) - static_cast<double>(a.lat)};
}

std::optional<Heading> heading_of(const MappedGraph& graph, const MainRoads& roads, NodeIndex node) {
  for (const auto e : graph.out_edges(node)) {
    // Self-loops are skipped because they would give a zero vector.
    if (const auto edge = graph.edge(e); roads.is_main_edge(edge) && edge.target != node) {
      return direction(graph, node, edge.target);
    }
  }
  for (const auto incoming : graph.in_edges(node)) {
    if (roads.is_main_edge(graph.edge(incoming.edge)) && incoming.tail != node) {
      return direction(graph, incoming.tail, node);
    }
  }
  return std::nullopt;
}

// A negative dot product means the headings are more than 90 degrees apart; (1,0) and (-1,0.5)
// give -1.
bool opposite(const Heading& a, const Heading& b) { return a.east * b.east + a.north * b.north < 0.0; }

}  // namespace

// True when some main out-edge to another node is matched by a main edge back from that node.
bool on_two_way_main_road(const MappedGraph& graph, const MainRoads& roads, NodeIndex node) {
  const auto out = graph.out_edges(node);
  return std::any_of(out.begin(), out.end(), [&](tarnvel_routing::EdgeIndex e) {
    const auto edge = graph.edge(e);
    return roads.is_main_edge(edge) && edge.target != node && has_main_edge(graph, roads, edge.target, node);
  });
}

NodeIndex choose_representative(const MappedGraph& graph, const MainRoads& roads,
                                std::span<const MainNode> members) {
  // members must be non-empty; the lowest rank is the most important one.
  const auto best_ranked = std::min_element(
      members.begin(), members.end(), [](const MainNode& a, const MainNode& b) { return a.rank < b.rank; });
  const std::uint8_t top_level = MainRoads::level_of_rank(best_ranked->rank);
  const Centre centre = middle_of(graph, members);
  // Smaller is better: one-way, link, distance, index.
  using Score = std::tuple<bool, bool, double, NodeIndex>;
  std::optional<Score> best;
  for (const MainNode& member : members) {
    if (MainRoads::level_of_rank(member.rank) != top_level) {
      continue;
    }
    const auto at = graph.node_lat_lon(member.node);
    // false sorts before true, so a two-way node beats a one-way node and an even rank beats an
    // odd link rank before distance is compared; for example, a two-way link node beats every
    // one-way node.
    const Score score{!on_two_way_main_road(graph, roads, member.node), member.rank % 2 == 1,
                      common::haversine_m(centre.lat, centre.lon, at.lat, at.lon), member.node};
    if (!best || score < *best) {
      best = score;
    }
  }
  // best is always set, because the best-ranked member itself passes the level test.
  return std::get<NodeIndex>(*best);
}

std::optional<NodeIndex> choose_twin(const MappedGraph& graph, const MainRoads& roads,
                                     std::span<const MainNode> members, NodeIndex representative) {
  // A representative on a two-way main road gets no twin.
  if (on_two_way_main_road(graph, roads, representative)) {
    return std::nullopt;
  }
  const auto own = std::find_if(members.begin(), members.end(),
                                [&](const MainNode& m) { return m.node == representative; });
  const auto own_heading = heading_of(graph, roads, representative);
  if (own == members.end() || !own_heading) {
    return std::nullopt;
  }
  const auto at = graph.node_lat_lon(representative);
  std::optional<std::pair<double, NodeIndex>> best;
  for (const MainNode& member : members) {
    if (MainRoads::level_of_rank(member.rank) != MainRoads::level_of_rank(own->rank)) {
      continue;
    }
    const auto heading = heading_of(graph, roads, member.node);
    if (!heading || !opposite(*own_heading, *heading)) {
      continue;
    }
    const auto there = graph.node_lat_lon(member.node);
    // Pair ordering breaks distance ties in favour of the lower node index.
    const std::pair<double, NodeIndex> candidate{common::haversine_m(at.lat, at.lon, there.lat, there.lon),
                                                 member.node};
    if (!best || candidate < *best) {
      best = candidate;
    }
  }
  if (!best) {
    return std::nullopt;
  }
  return best->second;
}

}  // namespace spine_overlay::builder
