#pragma once

#include <compare>
#include <cstdint>
#include <vector>

#include "spine_overlay/builder/cluster_set.hpp"
#include "spine_overlay/builder/main_roads.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// An ordered pair of clusters a candidate may connect.
struct ClusterPair {
  std::uint32_t source = 0;
  std::uint32_t target = 0;

  friend auto operator<=>(const ClusterPair&, const ClusterPair&) = default;
};

// The pairs worth a candidate search, each in both directions, sorted and
// without repeats: every two clusters in cells that touch at a side or a
// corner, and every two clusters joined by a main-road edge that jumps
// over the cells between them (a long bridge or tunnel without nodes).
std::vector<ClusterPair> cluster_pairs(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                                       const ClusterSet& clusters);

}  // namespace spine_overlay::builder
