#pragma once

// A small overlay used by the reader and writer tests.

#include <cstdint>

#include "spine_overlay/overlay_writer.hpp"

namespace spine_overlay::testing {

inline constexpr GraphCounts kSampleGraph{.node_count = 100, .edge_count = 250};

// Eight clusters in a row, each joined to the next both ways. Node 99 is a
// member of clusters 3 and 7. There are 25 member nodes, so the candidate
// table ends 4 bytes short of a multiple of 8 and the adjacency is padded.
// Cluster 7 also lists candidate 40, beyond the candidate table.
inline OverlayContents sample_contents() {
  OverlayContents contents;
  contents.graph = kSampleGraph;
  for (std::uint32_t i = 0; i < 8; ++i) {
    OverlayCluster cluster;
    cluster.latitude = 47.0F + 0.125F * static_cast<float>(i);
    cluster.longitude = 9.5F - 0.0625F * static_cast<float>(i);
    cluster.members = {10 * i, 10 * i + 1, 10 * i + 2};
    if (i > 0) {
      cluster.adjacency.push_back({.neighbour_cluster = i - 1, .candidate = 2 * i - 1});
    }
    if (i < 7) {
      cluster.adjacency.push_back({.neighbour_cluster = i + 1, .candidate = 2 * i});
    }
    contents.clusters.push_back(cluster);
  }
  contents.clusters[3].members.push_back(99);
  contents.clusters[7].members = {70, 71, 99};
  contents.clusters[7].adjacency.push_back({.neighbour_cluster = 0, .candidate = 40});
  contents.portals = {
      {.cluster = 0, .neighbour_cluster = 1, .edge = 17, .tail_node = 2, .head_node = 10},
      {.cluster = 1, .neighbour_cluster = 0, .edge = 18, .tail_node = 10, .head_node = 2},
  };
  for (std::uint32_t i = 0; i < 14; ++i) {
    contents.candidates.push_back(Candidate{
        .source_cluster = (i + 1) / 2,
        .target_cluster = i % 2 == 0 ? i / 2 + 1 : (i + 1) / 2 - 1,
        .entry_node = 10 * ((i + 1) / 2) + 2,
        .exit_node = 1000000 + i,
        .car_distance_cost = 1500.5F + static_cast<float>(i),
        .car_time_cost = 61.25F * static_cast<float>(i + 1),
        .ev_cost = 0.75F + static_cast<float>(i),
        .source_portal = i,
        .target_portal = 0xFFFFFFF0U + i,
        .toll_country_mask = (std::uint64_t{1} << 63) | (std::uint64_t{1} << (i % 40)),
    });
  }
  return contents;
}

// One cluster with one member and nothing else: no portals, no candidates,
// an empty adjacency list. The members end at byte 100, so the adjacency
// begins at 104.
inline OverlayContents single_cluster_contents() {
  OverlayContents contents;
  contents.graph = kSampleGraph;
  contents.clusters.push_back({.latitude = 46.5F, .longitude = 7.25F, .members = {42}, .adjacency = {}});
  return contents;
}

}  // namespace spine_overlay::testing
