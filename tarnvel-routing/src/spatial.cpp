/*
 * Finds graph nodes within a radius of a point by searching a grid, and tests whether a node is
 * local. find_within collects the query's home cell first. It then takes neighbouring cells from
 * CellExpansion in order of their lower-bound distance; CellExpansion queues only cells whose
 * nearest point lies within the radius and opens each cell once. A node is kept when it is in the
 * main component, has outgoing edges and lies within the radius, and the result is sorted nearest
 * first.
 */
#include "tarnvel_routing/spatial.hpp"

#include <algorithm>
#include <compare>

namespace tarnvel_routing {

// A node is local only when it is in the main component, has at least one outgoing edge and none
// of those edges is a motorway, a trunk or a link of either, so a node with no outgoing edges is
// rejected.
bool LocalNode::operator()(NodeIndex v) const noexcept {
  if (!graph.in_main_component(v)) {
    return false;
  }
  const EdgeRange out = graph.out_edges(v);
  return !out.empty() && std::none_of(out.begin(), out.end(), [&](EdgeIndex e) {
    const auto highway = graph.edge(e).highway;
    return highway == "motorway" || highway == "motorway_link" || highway == "trunk" ||
           highway == "trunk_link";
  });
}

// True when a comes after b: larger bound, then larger row, then larger column, so ties always
// resolve the same way; strong_order gives the doubles a total order.
bool cell_lb_after(const CellLb& a, const CellLb& b) noexcept {
  if (const auto order = std::strong_order(a.lb, b.lb); order != 0) {
    return order > 0;
  }
  if (a.cell.row != b.cell.row) {
    return a.cell.row > b.cell.row;
  }
  return a.cell.col > b.cell.col;
}

CellExpansion::CellExpansion(const GridGeometry& grid, double lat, double lon, GridCell home)
    : grid_(grid), lat_(lat), lon_(lon) {
  opened_.insert(grid_cell_index(grid_, home));
}

void CellExpansion::push_neighbours(GridCell cell, double radius_m) {
  const GridCell neighbours[] = {
      {cell.row - 1, cell.col}, {cell.row + 1, cell.col}, {cell.row, cell.col - 1}, {cell.row, cell.col + 1}};
  for (const GridCell& neighbour : neighbours) {
    if (!grid_contains(grid_, neighbour)) {
      continue;
    }
    const double lb = cell_lower_bound_m(grid_, neighbour, lat_, lon_);
    if (lb <= radius_m) {
      heap_.push({lb, neighbour});
    }
  }
}

std::optional<CellLb> CellExpansion::pop() {
  if (heap_.empty()) {
    return std::nullopt;
  }
  const CellLb top = heap_.top();
  heap_.pop();
  return top;
}

bool CellExpansion::open(GridCell cell) { return opened_.insert(grid_cell_index(grid_, cell)).second; }

void collect_cell_within(const MappedGraph& graph, GridCell cell, const DistanceFrom& query, double radius_m,
                         std::vector<NodeAtDistance>& found) {
  graph.for_each_node_in_cell(grid_cell_index(graph.grid(), cell), [&](NodeIndex v) {
    if (!graph.in_main_component(v) || graph.out_edges(v).empty()) {
      return;
    }
    const double distance = query.to(graph.node_lat_lon(v));
    if (distance <= radius_m) {
      found.push_back({v, distance});
    }
  });
}

std::vector<NodeAtDistance> find_within(const MappedGraph& graph, double lat, double lon, double radius_m) {
  const GridGeometry& grid = graph.grid();
  const auto home = grid_cell_of(grid, lat, lon);
  if (!home) {
    return {};
  }
  const DistanceFrom query(lat, lon);
  std::vector<NodeAtDistance> found;
  collect_cell_within(graph, *home, query, radius_m, found);
  CellExpansion expansion(grid, lat, lon, *home);
  expansion.push_neighbours(*home, radius_m);
  while (const auto next = expansion.pop()) {
    // A cell can be queued from several neighbours; open() returns false after the first time, so
    // its nodes are collected once.
    if (next->lb > radius_m || !expansion.open(next->cell)) {
      continue;
    }
    collect_cell_within(graph, next->cell, query, radius_m, found);
    expansion.push_neighbours(next->cell, radius_m);
  }
  // The stable sort keeps discovery order among equal distances.
  std::stable_sort(found.begin(), found.end(), [](const NodeAtDistance& a, const NodeAtDistance& b) {
    return a.distance_m < b.distance_m;
  });
  return found;
}

}  // namespace tarnvel_routing
