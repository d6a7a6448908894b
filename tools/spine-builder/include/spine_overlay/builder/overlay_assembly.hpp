#pragma once

#include <vector>

#include "spine_overlay/builder/candidate_search.hpp"
#include "spine_overlay/builder/cluster_set.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// The overlay file's contents: one cluster record per cluster at its
// representative's coordinate with its members; the candidates ordered by
// source cluster (their order in `candidates` otherwise kept), each with
// one portal record, its crossing edge, whose index both portal fields of
// the candidate name; and each cluster's adjacency listing its outgoing
// candidates in that order.
OverlayContents assemble_overlay(const tarnvel_routing::MappedGraph& graph, const ClusterSet& clusters,
                                 std::vector<FoundCandidate> candidates);

}  // namespace spine_overlay::builder
