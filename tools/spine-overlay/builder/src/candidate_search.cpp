/*
 * Builds the overlay's candidate links between cluster pairs by routing from one cluster's
 * representative to the other's. connect runs search with the standard profiles and, only when
 * that result pays tolls, runs it again with profiles that avoid tolls everywhere, adding a second
 * candidate. search routes with the electric car, the shortest car and the timed car in turn and
 * gives up on the first error, recording it. describe then works only on the electric car's node
 * path: it finds where that path crosses into the target cell, sets entry and exit by the junction
 * placement, and records the portal edge and the off-main share.
 */
#include "spine_overlay/builder/candidate_search.hpp"

#include <variant>

#include "spine_overlay/path_metrics.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RouteFindError;
using tarnvel_routing::RoutePath;
using tarnvel_routing::RoutingProfile;

// Every code in kCountryCodes is mapped to true, so toll_free() profiles avoid tolls in every
// country the routing library lists.
tarnvel_routing::TollAvoidance every_country_avoided() {
  tarnvel_routing::TollAvoidance avoided;
  for (const auto code : tarnvel_routing::kCountryCodes) {
    avoided.emplace(std::string(code), true);
  }
  return avoided;
}

// Calls visit(edge_info) for the edge between each consecutive node pair.
template <typename Visit>
void for_each_path_edge(const MappedGraph& graph, std::span<const std::uint32_t> path, const Visit& visit) {
  // Testing i + 1 < size keeps an empty or one-node path from underflowing; a consecutive pair
  // with no edge between them is skipped silently, so it adds nothing to a mask or length sum.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (const auto edge = edge_between(graph, path[i], path[i + 1])) {
      visit(graph.edge(*edge));
    }
  }
}

// Positions on a path: the last node in the source cell before the path
// first reaches the target cell, and that first node in the target cell.
struct Crossing {
  std::size_t leave = 0;
  std::size_t arrive = 0;
};

// leave is updated on every source-cell node until the first target-cell node stops the scan, and
// nodes in other cells change nothing. With cells S, S, X, T, leave is 1 and arrive is 3, so the
// portal edge runs from node 1 into the X cell. A path starting in the target cell gives 0 for
// both.
Crossing crossing_of(const MappedGraph& graph, const ClusterSet& clusters, std::span<const std::uint32_t> path,
                     CellCoord source, CellCoord target) {
  Crossing crossing;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const CellCoord cell = clusters.cell_of(graph.node_lat_lon(path[i]));
    if (cell == target) {
      crossing.arrive = i;
      break;
    }
    if (cell == source) {
      crossing.leave = i;
    }
  }
  return crossing;
}

}  // namespace

CostProfiles CostProfiles::standard() {
  return {tarnvel_routing::CarProfile::with_builtin_tables("car-shortest", true),
          tarnvel_routing::CarProfile::with_builtin_tables("car-time", false),
          tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{})};
}

// Copies the standard profiles and overwrites toll_avoidance in whichever variant alternative each
// holds, so every alternative type must have that member.
CostProfiles CostProfiles::toll_free() {
  CostProfiles profiles = standard();
  for (RoutingProfile* profile : {&profiles.car_shortest, &profiles.car_time, &profiles.ev}) {
    std::visit([](auto& p) { p.toll_avoidance = every_country_avoided(); }, *profile);
  }
  return profiles;
}

// A toll edge with no country, or with a code country_code_to_bit doesn't map, adds nothing. Toll
// edges in countries with bits 0 and 3 give 0b1001 = 9, and repeats in one country set its bit
// only once.
std::uint64_t toll_country_mask(const MappedGraph& graph, std::span<const std::uint32_t> path) {
  std::uint64_t mask = 0;
  for_each_path_edge(graph, path, [&](const tarnvel_routing::EdgeInfo& edge) {
    if (!edge.toll || !edge.country) {
      return;
    }
    if (const auto bit = tarnvel_routing::country_code_to_bit(*edge.country)) {
      mask |= std::uint64_t{1} << *bit;
    }
  });
  return mask;
}

// Weighted by edge length, not edge count: 800 m of main road and 200 m off it give 0.2.
double off_main_share(const MappedGraph& graph, const MainRoads& roads, std::span<const std::uint32_t> path) {
  double total = 0.0;
  double off_main = 0.0;
  for_each_path_edge(graph, path, [&](const tarnvel_routing::EdgeInfo& edge) {
    total += static_cast<double>(edge.length_m);
    if (!roads.is_main_edge(edge)) {
      off_main += static_cast<double>(edge.length_m);
    }
  });
  return total > 0.0 ? off_main / total : 0.0;
}

CandidateSearch::CandidateSearch(const MappedGraph& graph, const MainRoads& roads, const ClusterSet& clusters,
                                 std::uint64_t max_steps, JunctionPlacement junctions)
    : graph_(graph), roads_(roads), clusters_(clusters), max_steps_(max_steps), junctions_(junctions) {}

// Only the standard search can set outcome.failure, because the toll-free search's error goes into
// ignored. search returns nothing only after setting failure, so an empty found always comes with
// a failure, and a non-empty one holds one or two candidates.
PairOutcome CandidateSearch::connect(ClusterPair pair) const {
  PairOutcome outcome;
  auto found = search(standard_, pair, outcome.failure);
  if (!found) {
    return outcome;
  }
  // Read before the move below empties found.
  const bool pays_tolls = found->record.toll_country_mask != 0;
  outcome.found.push_back(*std::move(found));
  if (pays_tolls) {
    std::optional<RouteFindError> ignored;
    if (auto toll_free = search(toll_free_, pair, ignored)) {
      outcome.found.push_back(*std::move(toll_free));
    }
  }
  return outcome;
}

std::optional<FoundCandidate> CandidateSearch::search(const CostProfiles& profiles, ClusterPair pair,
                                                      std::optional<RouteFindError>& failure) const {
  const std::uint32_t from = clusters_.cluster(pair.source).representative;
  const std::uint32_t to = clusters_.cluster(pair.target).representative;
  std::array<RoutePath, 3> paths;
  // The electric car goes first so paths[0] is the path describe uses; the indices here match the
  // three cost fields set below.
  const std::array<const RoutingProfile*, 3> order = {&profiles.ev, &profiles.car_shortest, &profiles.car_time};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // One failing profile discards the whole candidate, even when the searches before it
    // succeeded.
    auto result = tarnvel_routing::find_route_with_approach(graph_, from, to, *order[i], max_steps_, std::nullopt);
    if (auto* error = std::get_if<RouteFindError>(&result)) {
      failure = *error;
      return std::nullopt;
    }
    paths[i] = std::get<RoutePath>(std::move(result));
  }
  FoundCandidate found = describe(pair, paths[0].nodes);
  found.record.ev_cost = static_cast<float>(paths[0].cost);
  found.record.car_distance_cost = static_cast<float>(paths[1].cost);
  found.record.car_time_cost = static_cast<float>(paths[2].cost);
  // The mask is the union over all three paths, so a candidate counts as paying tolls when any one
  // profile's route does.
  for (const RoutePath& path : paths) {
    found.record.toll_country_mask |= toll_country_mask(graph_, path.nodes);
  }
  return found;
}

FoundCandidate CandidateSearch::describe(ClusterPair pair, const std::vector<std::uint32_t>& ev_path) const {
  const Crossing crossing = crossing_of(graph_, clusters_, ev_path, clusters_.cluster(pair.source).cell,
                                        clusters_.cluster(pair.target).cell);
  // tail is the last source-cell node before the crossing and head the node right after it on the
  // path.
  const std::uint32_t tail = ev_path[crossing.leave];
  const std::uint32_t head = ev_path[crossing.leave + 1];
  FoundCandidate found;
  found.record.source_cluster = pair.source;
  found.record.target_cluster = pair.target;
  // With border placement, entry is that last source-cell node and exit the first target-cell
  // node; otherwise entry and exit are the path's ends, which are the two representatives.
  if (junctions_ == JunctionPlacement::border) {
    found.record.entry_node = tail;
    found.record.exit_node = ev_path[crossing.arrive];
  } else {
    found.record.entry_node = ev_path.front();
    found.record.exit_node = ev_path.back();
  }
  // When edge_between finds no edge between tail and head, the portal keeps kNoIndex as its edge.
  found.portal = {pair.source, pair.target, edge_between(graph_, tail, head).value_or(tarnvel_routing::kNoIndex),
                  tail, head};
  found.off_main_share = off_main_share(graph_, roads_, ev_path);
  return found;
}

}  // namespace spine_overlay::builder
