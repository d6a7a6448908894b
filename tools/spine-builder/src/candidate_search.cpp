/*
 * Implements the candidate searches. connect runs search with the standard profiles, then again
 * with the toll-free ones when the candidate pays tolls. search lets cheapest_ev_path pick the
 * anchors by trying every anchor combination, up to four searches. describe then derives entry,
 * exit, portal and off-main share from that electric-car path. The two car profiles run between
 * the same anchors and add their costs and toll masks. The free helpers walk a node path edge by
 * edge to get its toll mask and off-main share.
 */
#include "spine_overlay/builder/candidate_search.hpp"

#include <utility>
#include <variant>

#include "spine_overlay/path_metrics.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RouteFindError;
using tarnvel_routing::RoutePath;
using tarnvel_routing::RoutingProfile;

tarnvel_routing::TollAvoidance every_country_avoided() {
  tarnvel_routing::TollAvoidance avoided;
  // Every known country code is marked as avoided; toll_free applies this to all three profiles.
  for (const auto code : tarnvel_routing::kCountryCodes) {
    avoided.emplace(std::string(code), true);
  }
  return avoided;
}

// Calls visit(edge_info) for the edge between each consecutive node pair.
template <typename Visit>
void for_each_path_edge(const MappedGraph& graph, std::span<const std::uint32_t> path, const Visit& visit) {
  // A path of n nodes has n−1 edges; an empty or single-node path visits nothing.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // Node pairs without an edge between them add neither length nor toll.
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

// Each node in the source cell moves leave forward; the scan stops at the first node in the target
// cell. Worked example: cells S, X, S, T give leave 2 and arrive 3.
Crossing crossing_of(const MappedGraph& graph, const ClusterSet& clusters,
                     std::span<const std::uint32_t> path, CellCoord source, CellCoord target) {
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
  // The second argument distinguishes the shortest mode (true) from the time mode (false).
  return {tarnvel_routing::CarProfile::with_builtin_tables("car-shortest", true),
          tarnvel_routing::CarProfile::with_builtin_tables("car-time", false),
          tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{})};
}

CostProfiles CostProfiles::toll_free() {
  CostProfiles profiles = standard();
  // RoutingProfile is a variant, so std::visit sets toll_avoidance on whichever profile type each
  // one holds.
  for (RoutingProfile* profile : {&profiles.car_shortest, &profiles.car_time, &profiles.ev}) {
    std::visit([](auto& p) { p.toll_avoidance = every_country_avoided(); }, *profile);
  }
  return profiles;
}

std::uint64_t toll_country_mask(const MappedGraph& graph, std::span<const std::uint32_t> path) {
  std::uint64_t mask = 0;
  for_each_path_edge(graph, path, [&](const tarnvel_routing::EdgeInfo& edge) {
    // Toll-free edges and edges without a country add nothing, and so do countries that
    // country_code_to_bit gives no bit.
    if (!edge.toll || !edge.country) {
      return;
    }
    if (const auto bit = tarnvel_routing::country_code_to_bit(*edge.country)) {
      // Worked example: bit index 3 sets the value 8.
      mask |= std::uint64_t{1} << *bit;
    }
  });
  return mask;
}

double off_main_share(const MappedGraph& graph, const MainRoads& roads, std::span<const std::uint32_t> path) {
  double total = 0.0;
  double off_main = 0.0;
  for_each_path_edge(graph, path, [&](const tarnvel_routing::EdgeInfo& edge) {
    total += static_cast<double>(edge.length_m);
    if (!roads.is_main_edge(edge)) {
      off_main += static_cast<double>(edge.length_m);
    }
  });
  // Worked example: a 1000 m path with 250 m off the main network gives 0.25.
  return total > 0.0 ? off_main / total : 0.0;
}

CandidateSearch::CandidateSearch(const MappedGraph& graph, const MainRoads& roads, const ClusterSet& clusters,
                                 std::uint64_t max_steps)
    : graph_(graph), roads_(roads), clusters_(clusters), max_steps_(max_steps) {}

PairOutcome CandidateSearch::connect(ClusterPair pair) const {
  PairOutcome outcome;
  auto found = search(standard_, pair);
  // A failure of the standard search ends the pair without a candidate; no toll-free search is
  // tried.
  if (auto* error = std::get_if<RouteFindError>(&found)) {
    outcome.failure = *error;
    return outcome;
  }
  outcome.found.push_back(std::get<FoundCandidate>(std::move(found)));
  // A failed toll-free search is discarded, so the outcome keeps just the standard candidate.
  if (outcome.found.front().record.toll_country_mask != 0) {
    if (auto toll_free = search(toll_free_, pair);
        auto* alternative = std::get_if<FoundCandidate>(&toll_free)) {
      outcome.found.push_back(std::move(*alternative));
    }
  }
  return outcome;
}

std::variant<CandidateSearch::AnchoredPath, RouteFindError> CandidateSearch::cheapest_ev_path(
    const CostProfiles& profiles, ClusterPair pair) const {
  std::optional<AnchoredPath> best;
  std::optional<RouteFindError> failure;
  // anchors() always holds the representative, so at least one search runs and `failure` is set
  // whenever `best` stays empty.
  for (const std::uint32_t from : clusters_.cluster(pair.source).anchors()) {
    for (const std::uint32_t to : clusters_.cluster(pair.target).anchors()) {
      auto result =
          tarnvel_routing::find_route_with_approach(graph_, from, to, profiles.ev, max_steps_, std::nullopt);
      if (auto* error = std::get_if<RouteFindError>(&result)) {
        failure = *error;
        continue;
      }
      auto& path = std::get<RoutePath>(result);
      // The strict comparison keeps the earlier combination on a tie, so the representative
      // pairing wins.
      if (!best || path.cost < best->path.cost) {
        best = AnchoredPath{from, to, std::move(path)};
      }
    }
  }
  if (best) {
    return *std::move(best);
  }
  return *failure;
}

std::variant<FoundCandidate, RouteFindError> CandidateSearch::search(const CostProfiles& profiles,
                                                                     ClusterPair pair) const {
  auto cheapest = cheapest_ev_path(profiles, pair);
  if (auto* error = std::get_if<RouteFindError>(&cheapest)) {
    return *error;
  }
  const AnchoredPath& ev = std::get<AnchoredPath>(cheapest);
  FoundCandidate found = describe(pair, ev.path.nodes);
  // This is the whole cluster-to-cluster search cost, narrowed to float.
  found.record.ev_cost = static_cast<float>(ev.path.cost);
  found.record.toll_country_mask = toll_country_mask(graph_, ev.path.nodes);
  // A failed car search fails the whole candidate even though an electric-car path exists.
  for (auto [profile, cost] : {std::pair{&profiles.car_shortest, &found.record.car_distance_cost},
                               std::pair{&profiles.car_time, &found.record.car_time_cost}}) {
    auto result =
        tarnvel_routing::find_route_with_approach(graph_, ev.from, ev.to, *profile, max_steps_, std::nullopt);
    if (auto* error = std::get_if<RouteFindError>(&result)) {
      return *error;
    }
    const auto& path = std::get<RoutePath>(result);
    *cost = static_cast<float>(path.cost);
    // The toll mask ends as the union over all three paths.
    found.record.toll_country_mask |= toll_country_mask(graph_, path.nodes);
  }
  return found;
}

FoundCandidate CandidateSearch::describe(ClusterPair pair, const std::vector<std::uint32_t>& ev_path) const {
  const Crossing crossing = crossing_of(graph_, clusters_, ev_path, clusters_.cluster(pair.source).cell,
                                        clusters_.cluster(pair.target).cell);
  // tail and head form the edge that leaves the last source-cell node on the path.
  const std::uint32_t tail = ev_path[crossing.leave];
  const std::uint32_t head = ev_path[crossing.leave + 1];
  FoundCandidate found;
  found.record.source_cluster = pair.source;
  found.record.target_cluster = pair.target;
  found.record.entry_node = tail;
  // The exit is the first node of the path inside the target cell.
  found.record.exit_node = ev_path[crossing.arrive];
  found.portal = {pair.source, pair.target,
                  edge_between(graph_, tail, head).value_or(tarnvel_routing::kNoIndex), tail, head};
  // The share is measured on the electric-car path only, not on the car paths.
  found.off_main_share = off_main_share(graph_, roads_, ev_path);
  return found;
}

}  // namespace spine_overlay::builder
