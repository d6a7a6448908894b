/*
 * Converts a node path into per-edge distance, travel time and energy for the EV forecast. Only an
 * EV forecast profile yields edges. Its plan speed cap, if any, is passed to each edge's
 * travel-time calculation.
 */
#include "orvex_router/sim_edges.hpp"

#include <optional>
#include <variant>

#include "spine_overlay/path_metrics.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;

// Gives a cap only when one is set and positive; zero or a negative value means no cap.
std::optional<double> plan_speed_cap_kmh(const EvProfile& profile) {
  if (profile.plan_max_speed_kmh && *profile.plan_max_speed_kmh > 0.0F) {
    return static_cast<double>(*profile.plan_max_speed_kmh);
  }
  return std::nullopt;
}

}  // namespace

std::vector<SimEdge> build_sim_edges(const MappedGraph& graph, std::span<const std::uint32_t> path,
                                     const tarnvel_routing::RoutingProfile& forecast_profile) {
  const auto* ev = std::get_if<EvProfile>(&forecast_profile);
  // A non-EV profile or a path of fewer than two nodes gives an empty vector.
  if (ev == nullptr || path.size() < 2) {
    return {};
  }
  const std::optional<double> speed_cap = plan_speed_cap_kmh(*ev);
  std::vector<SimEdge> edges;
  edges.reserve(path.size() - 1);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const auto index = spine_overlay::edge_between(graph, path[i], path[i + 1]);
    if (!index) {
      // A pair with no edge gets a zeroed SimEdge, so edge i still lines up with path[i] to
      // path[i+1].
      edges.push_back({});
      continue;
    }
    const tarnvel_routing::EdgeInfo edge = graph.edge(*index);
    edges.push_back({
        .distance_m = static_cast<double>(edge.length_m),
        .time_s = spine_overlay::ev_edge_travel_time_s(graph, *ev, edge, speed_cap),
        .energy_wh = static_cast<double>(ev->compute_energy_inline(tarnvel_routing::profile_edge(edge))),
    });
  }
  return edges;
}

}  // namespace orvex_router
