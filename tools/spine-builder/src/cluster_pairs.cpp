/*
 * Lists the ordered cluster pairs whose routes are searched. Each cluster is paired with every
 * occupied cell of the eight cells around its own. It is also paired, in both directions, with any
 * farther cluster that one of its members reaches by a single main-road edge. The result is sorted
 * and deduplicated, so a pair found in several ways appears once.
 */
#include "spine_overlay/builder/cluster_pairs.hpp"

#include <algorithm>

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;

// Pairs are added only with this cluster as the source; the reverse pair arises when the neighbour
// is itself the source.
void add_neighbour_pairs(const ClusterSet& clusters, std::uint32_t source, std::vector<ClusterPair>& pairs) {
  const CellCoord cell = clusters.cluster(source).cell;
  for (std::int64_t dr = -1; dr <= 1; ++dr) {
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) {
        continue;
      }
      if (const auto target = clusters.cluster_at(CellCoord{cell.row + dr, cell.col + dc})) {
        pairs.push_back({source, *target});
      }
    }
  }
}

// Pairs for main-road edges from this cluster's members into a cell that
// is neither its own nor a neighbour.
void add_long_edge_pairs(const MappedGraph& graph, const MainRoads& roads, const ClusterSet& clusters,
                         std::uint32_t source, std::vector<ClusterPair>& pairs) {
  const CellCoord cell = clusters.cluster(source).cell;
  for (const auto node : clusters.cluster(source).members) {
    for (const auto e : graph.out_edges(node)) {
      const auto edge = graph.edge(e);
      // Edge targets at or beyond node_count are skipped before their position is looked up.
      if (!roads.is_main_edge(edge) || edge.target >= graph.node_count()) {
        continue;
      }
      const CellCoord far = clusters.cell_of(graph.node_lat_lon(edge.target));
      if (far == cell || are_neighbour_cells(far, cell)) {
        continue;
      }
      if (const auto target = clusters.cluster_at(far)) {
        pairs.push_back({source, *target});
        // Both directions are added, so a one-way long edge still yields a pair back towards this
        // cluster.
        pairs.push_back({*target, source});
      }
    }
  }
}

}  // namespace

std::vector<ClusterPair> cluster_pairs(const MappedGraph& graph, const MainRoads& roads,
                                       const ClusterSet& clusters) {
  std::vector<ClusterPair> pairs;
  for (std::uint32_t source = 0; source < clusters.size(); ++source) {
    add_neighbour_pairs(clusters, source, pairs);
    add_long_edge_pairs(graph, roads, clusters, source, pairs);
  }
  // Sorting lets std::unique drop the repeats, for example a long-edge pair found again from the
  // far cluster's side.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

}  // namespace spine_overlay::builder
