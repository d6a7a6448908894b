/*
 * Finds the cheapest chain of clusters across the spine overlay with A*, each step between
 * clusters being one candidate priced by the routing profile. A shortest-distance car uses the
 * candidate's distance cost, any other car its time cost, and an EV its EV cost; a candidate
 * through a country whose tolls are avoided costs kBlocked. The estimate is the straight-line
 * distance to the end cluster, turned into seconds for a time-based car.
 */
#include <algorithm>
#include <limits>
#include <queue>

#include "common/haversine.hpp"
#include "spine_overlay/route.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::EvProfile;
using tarnvel_routing::RoutingProfile;

// Marks both an unreached cluster and a refused candidate: a path through such a candidate costs
// at least this much, so it never beats an unreached cluster.
constexpr double kBlocked = std::numeric_limits<double>::max();
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Countries whose tolls the profile avoids, as a country-bit mask.
std::uint64_t avoided_toll_mask(const tarnvel_routing::TollAvoidance& avoidance) {
  std::uint64_t mask = 0;
  for (const auto& [code, avoided] : avoidance) {
    if (!avoided) {
      continue;
    }
    // Country codes with no bit are left out of the mask.
    if (const auto bit = tarnvel_routing::country_code_to_bit(code)) {
      mask |= std::uint64_t{1} << *bit;
    }
  }
  return mask;
}

const tarnvel_routing::TollAvoidance& toll_avoidance_of(const RoutingProfile& profile) {
  return std::visit([](const auto& p) -> const tarnvel_routing::TollAvoidance& { return p.toll_avoidance; },
                    profile);
}

double heuristic_scale(const RoutingProfile& profile) {
  // Metres divided by the top speed in metres per second give a lower bound in seconds; the other
  // profiles keep metres.
  if (const auto* car = std::get_if<CarProfile>(&profile); car != nullptr && !car->shortest) {
    return 1.0 / car->max_speed_ms();
  }
  return 1.0;
}

struct MacroEntry {
  double f;
  double g;
  std::uint32_t cluster;
};

// Greater-than ordering makes the priority queue yield the lowest f first.
struct LaterEstimate {
  bool operator()(const MacroEntry& a, const MacroEntry& b) const { return a.f > b.f; }
};

}  // namespace

double candidate_routing_cost(const RoutingProfile& profile, const SpineOverlay& overlay,
                              std::uint32_t index) {
  const std::optional<Candidate> candidate = overlay.candidate(index);
  if (!candidate) {
    return kBlocked;
  }
  const auto& avoidance = toll_avoidance_of(profile);
  // A toll-free candidate or an empty avoidance table skips building the mask.
  if (candidate->toll_country_mask != 0 && !avoidance.empty() &&
      (candidate->toll_country_mask & avoided_toll_mask(avoidance)) != 0) {
    return kBlocked;
  }
  if (const auto* car = std::get_if<CarProfile>(&profile)) {
    return static_cast<double>(car->shortest ? candidate->car_distance_cost : candidate->car_time_cost);
  }
  return static_cast<double>(candidate->ev_cost);
}

std::optional<MacroPath> macro_dijkstra(const SpineOverlay& overlay,
                                        const tarnvel_routing::MappedGraph& /*graph*/,
                                        const RoutingProfile& profile, std::uint32_t start_cluster,
                                        std::uint32_t end_cluster) {
  if (start_cluster == end_cluster) {
    return MacroPath{{start_cluster}, {}};
  }
  const std::uint32_t count = overlay.cluster_count();
  if (start_cluster >= count || end_cluster >= count) {
    return std::nullopt;
  }
  const double scale = heuristic_scale(profile);
  const ClusterCoordinate goal = *overlay.cluster_coordinate(end_cluster);
  // Every cluster that reaches this lambda is in range: the ends were checked above and the
  // neighbours at load, so the coordinate is always present.
  const auto heuristic = [&](std::uint32_t cluster) {
    const ClusterCoordinate at = *overlay.cluster_coordinate(cluster);
    return scale * common::haversine_m(at.latitude, at.longitude, goal.latitude, goal.longitude);
  };

  std::vector<double> best(count, kBlocked);
  std::vector<std::uint32_t> previous_cluster(count, kNone);
  std::vector<std::uint32_t> previous_candidate(count, kNone);
  std::priority_queue<MacroEntry, std::vector<MacroEntry>, LaterEstimate> queue;
  best[start_cluster] = 0.0;
  queue.push({heuristic(start_cluster), 0.0, start_cluster});
  while (!queue.empty()) {
    const MacroEntry entry = queue.top();
    queue.pop();
    // A cluster may sit in the queue several times; an entry costlier than its best is stale.
    if (entry.g > best[entry.cluster]) {
      continue;
    }
    if (entry.cluster == end_cluster) {
      break;
    }
    for (const AdjacencyPair& pair : overlay.adjacency(entry.cluster)) {
      const double cost = entry.g + candidate_routing_cost(profile, overlay, pair.candidate);
      if (cost < best[pair.neighbour_cluster]) {
        best[pair.neighbour_cluster] = cost;
        previous_cluster[pair.neighbour_cluster] = entry.cluster;
        previous_candidate[pair.neighbour_cluster] = pair.candidate;
        queue.push({cost + heuristic(pair.neighbour_cluster), cost, pair.neighbour_cluster});
      }
    }
  }
  if (best[end_cluster] >= kBlocked) {
    return std::nullopt;
  }
  MacroPath path;
  // Walks the predecessors back from the end. Example: 4 to 7 to 2 via candidates 10 and 11
  // collects 2, 7 and 11, 10, then 4; reversed, that gives clusters 4 7 2 and candidates 10 11,
  // one fewer candidate than clusters.
  for (std::uint32_t cluster = end_cluster; cluster != start_cluster; cluster = previous_cluster[cluster]) {
    path.clusters.push_back(cluster);
    path.candidates.push_back(previous_candidate[cluster]);
  }
  path.clusters.push_back(start_cluster);
  std::reverse(path.clusters.begin(), path.clusters.end());
  std::reverse(path.candidates.begin(), path.candidates.end());
  return path;
}

}  // namespace spine_overlay
