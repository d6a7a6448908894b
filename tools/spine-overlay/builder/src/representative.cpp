/*
 * Picks the node that stands for a cluster of main-road nodes. Only members whose rank falls in
 * the same level as the lowest rank are considered. Among those, a node on a two-way main road
 * wins first, then an even rank, then the smallest distance to the average position of all
 * members, and finally the lowest node index, so the choice is deterministic.
 */
#include "spine_overlay/builder/representative.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include "common/haversine.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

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

// A plain mean of latitudes and longitudes taken over all members, including those later skipped
// for their level.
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

}  // namespace

// A self-loop doesn't count: the node needs a main out-edge to another node that has a main edge
// straight back.
bool on_two_way_main_road(const MappedGraph& graph, const MainRoads& roads, NodeIndex node) {
  const auto out = graph.out_edges(node);
  return std::any_of(out.begin(), out.end(), [&](tarnvel_routing::EdgeIndex e) {
    const auto edge = graph.edge(e);
    return roads.is_main_edge(edge) && edge.target != node && has_main_edge(graph, roads, edge.target, node);
  });
}

NodeIndex choose_representative(const MappedGraph& graph, const MainRoads& roads, std::span<const MainNode> members) {
  // Only the level of the lowest rank matters here, so ties between equal ranks don't change the
  // result.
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
    // Tuples compare field by field with false before true, so being two-way outweighs an even
    // rank, and both outweigh any distance.
    const Score score{!on_two_way_main_road(graph, roads, member.node), member.rank % 2 == 1,
                      common::haversine_m(centre.lat, centre.lon, at.lat, at.lon), member.node};
    if (!best || score < *best) {
      best = score;
    }
  }
  // best is always set, because the lowest-ranked member itself passes the level check.
  return std::get<NodeIndex>(*best);
}

}  // namespace spine_overlay::builder
