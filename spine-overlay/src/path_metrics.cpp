/*
 * Measures a node path in a MappedGraph: its length, its travel time and, for EV profiles, its
 * energy. for_each_path_edge turns the node sequence into edges by scanning each node's out-edges
 * for the next node. EV travel time uses a forecast model that scales the base speed by a realism
 * factor, applies an optional cap, and adds a junction delay at busy head nodes. Other profiles
 * divide length by the base speed alone.
 */
#include "spine_overlay/path_metrics.hpp"

#include <algorithm>

namespace spine_overlay {
namespace {

using tarnvel_routing::EdgeInfo;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;
using tarnvel_routing::RoutingProfile;

// Calls visit(edge_info) for the edge between each consecutive node pair.
template <typename Visit>
void for_each_path_edge(const MappedGraph& graph, std::span<const NodeIndex> path, const Visit& visit) {
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // Pairs with no connecting edge are skipped silently, so a broken path yields a smaller length
    // or time rather than an error.
    if (const auto edge = edge_between(graph, path[i], path[i + 1])) {
      visit(graph.edge(*edge));
    }
  }
}

const tarnvel_routing::ClassTable& speed_table_of(const RoutingProfile& profile) {
  return std::visit([](const auto& p) -> const tarnvel_routing::ClassTable& { return p.speed_table; },
                    profile);
}

// The speed the travel-time model drives an edge at, km/h.
double base_speed_kmh(const tarnvel_routing::ClassTable& speeds, const EdgeInfo& edge) {
  // An edge with no highway class is looked up as "unclassified", and a class missing from the
  // table falls back to 30 km/h.
  const auto found = speeds.find(edge.highway.value_or("unclassified"));
  double speed = found == speeds.end() ? 30.0 : static_cast<double>(found->second);
  // The posted limit can only raise the speed. A class speed of 50 with a limit of 70 gives 70,
  // and with a limit of 40 it stays 50.
  if (edge.max_speed_kmh > 0) {
    speed = std::max(static_cast<double>(edge.max_speed_kmh), speed);
  }
  return speed;
}

double realism_factor(double speed_kmh) {
  if (speed_kmh >= 100.0) return 1.0;
  if (speed_kmh >= 80.0) return 0.95;
  if (speed_kmh >= 60.0) return 0.9;
  if (speed_kmh >= 50.0) return 0.78;
  if (speed_kmh >= 30.0) return 0.72;
  return 0.6;
}

double junction_delay_factor(double speed_kmh) {
  if (speed_kmh >= 80.0) return 0.5;
  if (speed_kmh >= 50.0) return 1.0;
  return 1.8;
}

}  // namespace

double ev_edge_travel_time_s(const MappedGraph& graph, const EvProfile& profile, const EdgeInfo& edge,
                             std::optional<double> driving_speed_cap_kmh) {
  const double speed = base_speed_kmh(profile.speed_table, edge);
  double driving_kmh =
      static_cast<double>(profile.forecast_drive_speed_factor) * speed * realism_factor(speed);
  if (driving_speed_cap_kmh) {
    driving_kmh = std::min(driving_kmh, *driving_speed_cap_kmh);
  }
  // Divides by 3.6 to turn km/h into m/s. For a 100 m edge at base speed 50 and a drive factor of
  // 1, the driving speed is 50 * 0.78 = 39 km/h, about 10.83 m/s, giving about 9.2 s.
  double seconds = static_cast<double>(edge.length_m) / (driving_kmh / 3.6);
  // The delay applies when the edge's head node has at least the profile's minimum number of
  // out-edges. It is scaled by the uncapped base speed.
  if (graph.out_edges(edge.target).size() >= profile.forecast_intersection_min_out_degree) {
    seconds += static_cast<double>(profile.forecast_intersection_delay_s) * junction_delay_factor(speed);
  }
  return seconds;
}

std::optional<tarnvel_routing::EdgeIndex> edge_between(const MappedGraph& graph, NodeIndex from,
                                                       NodeIndex to) {
  for (const tarnvel_routing::EdgeIndex edge : graph.out_edges(from)) {
    // When several out-edges reach the same node, the first one in out_edges order is returned.
    if (graph.edge(edge).target == to) {
      return edge;
    }
  }
  return std::nullopt;
}

double graph_path_length_m_pub(const MappedGraph& graph, std::span<const NodeIndex> path) {
  double metres = 0.0;
  for_each_path_edge(graph, path,
                     [&metres](const EdgeInfo& edge) { metres += static_cast<double>(edge.length_m); });
  return metres;
}

double leg_energy(const MappedGraph& graph, std::span<const NodeIndex> path, const RoutingProfile& profile) {
  const auto* ev = std::get_if<EvProfile>(&profile);
  // Only EV profiles carry an energy model here; any other profile reports 0.
  if (ev == nullptr) {
    return 0.0;
  }
  double watt_hours = 0.0;
  for_each_path_edge(graph, path, [&](const EdgeInfo& edge) {
    watt_hours += static_cast<double>(ev->compute_energy_inline(tarnvel_routing::profile_edge(edge)));
  });
  return watt_hours;
}

double graph_path_travel_time_s(const MappedGraph& graph, std::span<const NodeIndex> path,
                                const RoutingProfile& profile) {
  double seconds = 0.0;
  if (const auto* ev = std::get_if<EvProfile>(&profile)) {
    for_each_path_edge(graph, path,
                       [&](const EdgeInfo& edge) { seconds += ev_edge_travel_time_s(graph, *ev, edge); });
    return seconds;
  }
  const auto& speeds = speed_table_of(profile);
  for_each_path_edge(graph, path, [&](const EdgeInfo& edge) {
    // Non-EV profiles use plain length over base speed, with no realism factor or junction delay.
    seconds += static_cast<double>(edge.length_m) / (base_speed_kmh(speeds, edge) / 3.6);
  });
  return seconds;
}

}  // namespace spine_overlay
