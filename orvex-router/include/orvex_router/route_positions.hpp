#pragma once

#include <span>
#include <vector>

#include "orvex_router/multi_leg_route.hpp"
#include "orvex_router/sim_edges.hpp"

namespace orvex_router {

// Distances along a route as the battery simulation measures them: the
// lengths of its simulation edges added up one by one in route order,
// starting at `start_m`. Entry i is where edge i starts; the last entry is
// where the last edge ends. Stop choice, the forecast replay and the
// charging planner all add up lengths this way, so a point they compare
// lands on exactly the same value in each of them.
std::vector<double> running_distances(std::span<const SimEdge> edges, double start_m = 0.0);

// Where each leg of `route` ends, measured as running_distances does over
// the route's simulation edges `edges` (one per consecutive node pair of
// the route's path).
std::vector<double> leg_end_positions(const MultiLegRoute& route, std::span<const SimEdge> edges,
                                      double start_m = 0.0);

}  // namespace orvex_router
