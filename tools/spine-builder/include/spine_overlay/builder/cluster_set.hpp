#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "spine_overlay/builder/cell_grid.hpp"
#include "spine_overlay/builder/main_roads.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// The main-road nodes of one grid cell, the one among them that stands for
// the cell, and for a representative on a one-way carriageway its twin on
// the road back (see choose_representative and choose_twin).
struct Cluster {
  CellCoord cell;
  tarnvel_routing::NodeIndex representative = 0;
  std::optional<tarnvel_routing::NodeIndex> twin;
  std::vector<tarnvel_routing::NodeIndex> members;  // ascending

  // Where the cluster's candidates may start and end: the representative,
  // then the twin if there is one.
  std::vector<tarnvel_routing::NodeIndex> anchors() const {
    std::vector<tarnvel_routing::NodeIndex> nodes{representative};
    if (twin) {
      nodes.push_back(*twin);
    }
    return nodes;
  }
};

// The skeleton's clusters: the main-road nodes of the graph's main
// component grouped by grid cell, one cluster per cell that has any,
// ordered by cell (row, then column).
class ClusterSet {
 public:
  // Fails when the graph's main component has no main-road node.
  static common::Result<ClusterSet> collect(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                                            double cell_size_m, common::Progress& progress);

  const CellGrid& grid() const noexcept { return grid_; }
  std::span<const Cluster> clusters() const noexcept { return clusters_; }
  const Cluster& cluster(std::uint32_t index) const { return clusters_[index]; }
  std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(clusters_.size()); }

  std::optional<std::uint32_t> cluster_at(CellCoord cell) const;
  std::optional<std::uint32_t> cluster_at(tarnvel_routing::NodePosition position) const {
    return cluster_at(cell_of(position));
  }
  CellCoord cell_of(tarnvel_routing::NodePosition position) const noexcept {
    return grid_.cell_of(position.lat, position.lon);
  }

 private:
  ClusterSet(CellGrid grid, std::vector<Cluster> clusters) : grid_(grid), clusters_(std::move(clusters)) {}

  CellGrid grid_;
  std::vector<Cluster> clusters_;
};

}  // namespace spine_overlay::builder
