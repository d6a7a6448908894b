#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"

namespace spine_overlay {

// The edge a route takes between two consecutive nodes: the first
// outgoing edge of `from` whose target is `to`.
std::optional<tarnvel_routing::EdgeIndex> edge_between(const tarnvel_routing::MappedGraph& graph,
                                                       tarnvel_routing::NodeIndex from,
                                                       tarnvel_routing::NodeIndex to);

// Length of a node path in metres; pairs without an edge add nothing.
double graph_path_length_m_pub(const tarnvel_routing::MappedGraph& graph,
                               std::span<const tarnvel_routing::NodeIndex> path);

// Traction energy of a node path in Wh under the profile (0 for a car).
double leg_energy(const tarnvel_routing::MappedGraph& graph, std::span<const tarnvel_routing::NodeIndex> path,
                  const tarnvel_routing::RoutingProfile& profile);

// Travel time of a node path in seconds: the class or posted speed, for
// the electric car slowed by a realism factor and the forecast speed
// factor, plus a delay at busy junctions.
double graph_path_travel_time_s(const tarnvel_routing::MappedGraph& graph,
                                std::span<const tarnvel_routing::NodeIndex> path,
                                const tarnvel_routing::RoutingProfile& profile);

// The electric car's travel time of one edge in seconds: the term
// graph_path_travel_time_s adds for it. A driving speed cap lowers the
// speed reached after the forecast speed factor and the realism factor
// before the time is computed; the junction delay still follows the
// uncapped class or posted speed.
double ev_edge_travel_time_s(const tarnvel_routing::MappedGraph& graph,
                             const tarnvel_routing::EvProfile& profile, const tarnvel_routing::EdgeInfo& edge,
                             std::optional<double> driving_speed_cap_kmh = std::nullopt);

}  // namespace spine_overlay
