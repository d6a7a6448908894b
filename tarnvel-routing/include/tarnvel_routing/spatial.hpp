#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <queue>
#include <unordered_set>
#include <vector>

#include "common/haversine.hpp"
#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/spatial_grid.hpp"

namespace tarnvel_routing {

// A node and its great-circle distance from a query point.
struct NodeAtDistance {
  NodeIndex node = kNoIndex;
  double distance_m = 0.0;

  friend bool operator==(const NodeAtDistance&, const NodeAtDistance&) = default;
};

// A node test for find_nearest, fixed at compile time.
template <typename Test>
concept NodeTest = requires(const Test& test, NodeIndex v) {
  { test(v) } -> std::convertible_to<bool>;
};

// In the main component and with at least one outgoing or incoming edge:
// where request points snap onto the graph.
struct RoutableNode {
  const MappedGraph& graph;
  bool operator()(NodeIndex v) const noexcept {
    return graph.in_main_component(v) && (!graph.out_edges(v).empty() || !graph.in_edges(v).empty());
  }
};

// In the main component, with at least one outgoing edge and none of them
// a motorway or trunk road or one of their links: where chargers snap.
struct LocalNode {
  const MappedGraph& graph;
  bool operator()(NodeIndex v) const noexcept;
};

// A node that is a key of `set` (anything with contains(NodeIndex)), such
// as the spine overlay's map from road-graph node to cluster.
template <typename Set>
struct MemberOf {
  const Set& set;
  bool operator()(NodeIndex v) const { return set.contains(v); }
};

// Distances from one query point, by the haversine formula, with the
// query's cosine computed once. Equal to common::haversine_m bit for bit.
class DistanceFrom {
 public:
  DistanceFrom(double lat, double lon) noexcept
      : phi_(lat * common::kDegToRad), lambda_(lon * common::kDegToRad), cos_phi_(std::cos(phi_)) {}

  double to(double lat, double lon) const noexcept {
    const double phi = lat * common::kDegToRad;
    const double lambda = lon * common::kDegToRad;
    const double sin_half_dphi = std::sin((phi - phi_) / 2.0);
    const double sin_half_dlambda = std::sin((lambda - lambda_) / 2.0);
    const double a =
        sin_half_dphi * sin_half_dphi + cos_phi_ * std::cos(phi) * (sin_half_dlambda * sin_half_dlambda);
    return common::kEarthDiameterM * std::asin(std::sqrt(a));
  }
  double to(NodePosition position) const noexcept { return to(position.lat, position.lon); }

 private:
  double phi_;
  double lambda_;
  double cos_phi_;
};

// One entry of the cell expansion queue: a cell and the lower bound on the
// distance of anything in it.
struct CellLb {
  double lb = 0.0;
  GridCell cell;
};

// Ordered by lb (total order of 64-bit floats), then row, then column.
bool cell_lb_after(const CellLb& a, const CellLb& b) noexcept;

// The best-first walk over grid cells around a query's home cell: a
// min-heap of cells by lower bound and the set of cells already opened.
// Made only when a lookup has to leave the home cell.
class CellExpansion {
 public:
  CellExpansion(const GridGeometry& grid, double lat, double lon, GridCell home);

  // Queues the four neighbours of `cell` (south, north, west, east) that lie
  // in the grid with a lower bound of at most `radius_m`.
  void push_neighbours(GridCell cell, double radius_m);
  std::optional<CellLb> pop();
  // Marks `cell` opened; false when it already was.
  bool open(GridCell cell);

 private:
  const GridGeometry& grid_;
  double lat_;
  double lon_;
  std::priority_queue<CellLb, std::vector<CellLb>, decltype(&cell_lb_after)> heap_{&cell_lb_after};
  std::unordered_set<std::uint64_t> opened_;
};

// Offers each node of `cell` that `accept` takes to `best`: it replaces the
// best when within `max_radius_m` and strictly nearer (the earlier of two
// equally distant nodes stays).
template <NodeTest Accept>
void scan_cell_nearest(const MappedGraph& graph, const Accept& accept, GridCell cell,
                       const DistanceFrom& query, double max_radius_m, std::optional<NodeAtDistance>& best) {
  graph.for_each_node_in_cell(grid_cell_index(graph.grid(), cell), [&](NodeIndex v) {
    if (!accept(v)) {
      return;
    }
    const double distance = query.to(graph.node_lat_lon(v));
    if (distance <= max_radius_m && (!best || distance < best->distance_m)) {
      best = NodeAtDistance{v, distance};
    }
  });
}

// The nearest node that `accept` takes within `max_radius_m` of (lat, lon),
// searching cells outward by lower bound; nothing when the point lies
// outside the grid. A match in the query's own cell nearer than that cell's
// border is returned without allocating.
template <NodeTest Accept>
std::optional<NodeAtDistance> find_nearest(const MappedGraph& graph, const Accept& accept, double lat,
                                           double lon, double max_radius_m) {
  const GridGeometry& grid = graph.grid();
  const auto home = grid_cell_of(grid, lat, lon);
  if (!home) {
    return std::nullopt;
  }
  const DistanceFrom query(lat, lon);
  const double boundary_m = dist_query_inside_cell_to_boundary_m(grid, *home, lat, lon);
  std::optional<NodeAtDistance> best;
  scan_cell_nearest(graph, accept, *home, query, max_radius_m, best);
  if (best && best->distance_m < boundary_m) {
    return best;
  }
  CellExpansion expansion(grid, lat, lon, *home);
  expansion.push_neighbours(*home, max_radius_m);
  while (const auto next = expansion.pop()) {
    if (next->lb > max_radius_m || (best && next->lb >= best->distance_m) || !expansion.open(next->cell)) {
      continue;
    }
    scan_cell_nearest(graph, accept, next->cell, query, max_radius_m, best);
    if (best && best->distance_m < boundary_m) {
      break;
    }
    expansion.push_neighbours(next->cell, max_radius_m);
  }
  return best;
}

// The routable node nearest to a point (find_nearest with RoutableNode).
inline std::optional<NodeAtDistance> find_nearest_routable(const MappedGraph& graph, double lat, double lon,
                                                           double max_radius_m) {
  return find_nearest(graph, RoutableNode{graph}, lat, lon, max_radius_m);
}

// Appends (v, distance) for each node v of `cell` in the main component
// with an outgoing edge, within `radius_m`.
void collect_cell_within(const MappedGraph& graph, GridCell cell, const DistanceFrom& query, double radius_m,
                         std::vector<NodeAtDistance>& found);

// Every node in the main component with at least one outgoing edge within
// `radius_m` of (lat, lon), nearest first; equally distant nodes keep the
// order in which the cells were opened. Empty outside the grid.
std::vector<NodeAtDistance> find_within(const MappedGraph& graph, double lat, double lon, double radius_m);

}  // namespace tarnvel_routing
