/*
 * Builds the overlay file contents from the clusters and the found candidates. Clusters keep their
 * order and member lists and take their representative's position. Candidates are grouped by
 * source cluster. Each candidate's index also serves as its portal index, and its source cluster's
 * adjacency gains a (target cluster, candidate index) entry.
 */
#include "spine_overlay/builder/overlay_assembly.hpp"

#include <algorithm>

namespace spine_overlay::builder {

OverlayContents assemble_overlay(const tarnvel_routing::MappedGraph& graph, const ClusterSet& clusters,
                                 std::vector<FoundCandidate> candidates) {
  // stable_sort groups candidates by source cluster while keeping their incoming order within each
  // group, so one cluster's candidates take consecutive indices.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const FoundCandidate& a, const FoundCandidate& b) {
                     return a.record.source_cluster < b.record.source_cluster;
                   });
  OverlayContents contents;
  contents.graph = {graph.node_count(), graph.edge_count()};
  contents.clusters.reserve(clusters.size());
  for (const Cluster& cluster : clusters.clusters()) {
    const auto at = graph.node_lat_lon(cluster.representative);
    contents.clusters.push_back({at.lat, at.lon, cluster.members, {}});
  }
  contents.portals.reserve(candidates.size());
  contents.candidates.reserve(candidates.size());
  for (FoundCandidate& found : candidates) {
    const auto index = static_cast<std::uint32_t>(contents.candidates.size());
    // Source and target portal both refer to the single portal pushed for this candidate, which
    // keeps portals and candidates index-aligned.
    found.record.source_portal = index;
    found.record.target_portal = index;
    contents.portals.push_back(found.portal);
    contents.candidates.push_back(found.record);
    contents.clusters[found.record.source_cluster].adjacency.push_back({found.record.target_cluster, index});
  }
  return contents;
}

}  // namespace spine_overlay::builder
