/*
 * Groups main-road nodes into clusters, one for each occupied grid cell. collect finds every node
 * with a main-road rank and fits a grid to the box around those nodes. It then sorts the nodes by
 * cell and node index and cuts the sorted run into one Cluster per cell, each with a chosen
 * representative and an optional twin. The clusters therefore come out in ascending cell order,
 * and cluster_at's binary search depends on that. A cluster's index is its position in this order.
 */
#include "spine_overlay/builder/cluster_set.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "spine_overlay/builder/representative.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

// Progress is reported in steps of 65536 nodes rather than node by node.
constexpr std::uint64_t kProgressStride = 1u << 16;

std::vector<MainNode> main_road_nodes(const MappedGraph& graph, const MainRoads& roads,
                                      common::Progress& progress) {
  progress.start_phase("main-road nodes", graph.node_count());
  std::vector<MainNode> found;
  for (NodeIndex node = 0; node < graph.node_count(); ++node) {
    if (const auto rank = roads.node_rank(graph, node)) {
      found.push_back({node, *rank});
    }
    if ((node + 1) % kProgressStride == 0) {
      progress.advance(kProgressStride);
    }
  }
  // Adds the remainder so the phase total equals node_count; for example, 200000 nodes give three
  // strides (196608) and then 3392.
  progress.advance(graph.node_count() % kProgressStride);
  progress.finish_phase(fmt::format("{} of {} nodes", found.size(), graph.node_count()));
  return found;
}

// nodes must be non-empty because the box starts at the first node; collect calls this only after
// checking that.
GeoBox box_around(const MappedGraph& graph, std::span<const MainNode> nodes) {
  const auto first = graph.node_lat_lon(nodes.front().node);
  GeoBox box{first.lat, first.lon, first.lat, first.lon};
  for (const MainNode& node : nodes) {
    const auto at = graph.node_lat_lon(node.node);
    box.south = std::min(box.south, static_cast<double>(at.lat));
    box.north = std::max(box.north, static_cast<double>(at.lat));
    box.west = std::min(box.west, static_cast<double>(at.lon));
    box.east = std::max(box.east, static_cast<double>(at.lon));
  }
  return box;
}

struct PlacedNode {
  CellCoord cell;
  MainNode node;
};

Cluster make_cluster(const MappedGraph& graph, const MainRoads& roads, std::span<const PlacedNode> placed,
                     std::vector<MainNode>& scratch) {
  scratch.clear();
  // The cell is taken from the first placed node, since the caller passes a run whose nodes all
  // share one cell.
  Cluster cluster{placed.front().cell, 0, std::nullopt, {}};
  cluster.members.reserve(placed.size());
  for (const PlacedNode& p : placed) {
    scratch.push_back(p.node);
    cluster.members.push_back(p.node.node);
  }
  // scratch carries the members together with their ranks for the choosers; it is reused between
  // clusters, which is why it is cleared first.
  cluster.representative = choose_representative(graph, roads, scratch);
  cluster.twin = choose_twin(graph, roads, scratch, cluster.representative);
  return cluster;
}

}  // namespace

common::Result<ClusterSet> ClusterSet::collect(const MappedGraph& graph, const MainRoads& roads,
                                               double cell_size_m, common::Progress& progress) {
  const std::vector<MainNode> nodes = main_road_nodes(graph, roads, progress);
  if (nodes.empty()) {
    return common::Error("the graph's main component has no main-road node (classes too narrow?)");
  }
  const CellGrid grid(box_around(graph, nodes), cell_size_m);
  std::vector<PlacedNode> placed;
  placed.reserve(nodes.size());
  for (const MainNode& node : nodes) {
    const auto at = graph.node_lat_lon(node.node);
    placed.push_back({grid.cell_of(at.lat, at.lon), node});
  }
  // Sorting by cell puts each cell's nodes into one contiguous run, and the node index tiebreak
  // fixes the member order.
  std::sort(placed.begin(), placed.end(), [](const PlacedNode& a, const PlacedNode& b) {
    return a.cell != b.cell ? a.cell < b.cell : a.node.node < b.node.node;
  });

  std::vector<Cluster> clusters;
  std::vector<MainNode> scratch;
  for (auto begin = placed.begin(); begin != placed.end();) {
    // end is the first node in another cell, so [begin, end) is exactly one cell's run and is
    // never empty.
    const auto end =
        std::find_if(begin, placed.end(), [&](const PlacedNode& p) { return p.cell != begin->cell; });
    clusters.push_back(make_cluster(graph, roads, std::span(begin, end), scratch));
    begin = end;
  }
  return ClusterSet(grid, std::move(clusters));
}

// Binary search by cell, valid because collect stored the clusters in ascending cell order with
// one cluster per cell.
std::optional<std::uint32_t> ClusterSet::cluster_at(CellCoord cell) const {
  const auto found = std::lower_bound(clusters_.begin(), clusters_.end(), cell,
                                      [](const Cluster& cluster, CellCoord c) { return cluster.cell < c; });
  if (found == clusters_.end() || found->cell != cell) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(found - clusters_.begin());
}

}  // namespace spine_overlay::builder
