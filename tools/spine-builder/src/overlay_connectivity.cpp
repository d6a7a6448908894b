/*
 * Counts the clusters that lie outside the largest strongly connected part of the cluster graph,
 * where each adjacency entry is a directed edge. It uses Kosaraju's method with explicit stacks. A
 * depth-first pass first records the finishing order. Walks over the reversed edges, started in
 * reverse finishing order, then mark one part each.
 */
#include "spine_overlay/builder/overlay_connectivity.hpp"

#include <algorithm>
#include <vector>

namespace spine_overlay::builder {
namespace {

// Marks a cluster not yet assigned to any part.
constexpr std::uint32_t kUnassigned = 0xFFFFFFFFu;

// Clusters in order of finishing a depth-first walk over the adjacency.
std::vector<std::uint32_t> finishing_order(const OverlayContents& contents) {
  const auto count = static_cast<std::uint32_t>(contents.clusters.size());
  std::vector<bool> seen(count, false);
  std::vector<std::uint32_t> order;
  order.reserve(count);
  std::vector<std::pair<std::uint32_t, std::size_t>> stack;  // cluster, next adjacency position
  for (std::uint32_t root = 0; root < count; ++root) {
    if (seen[root]) {
      continue;
    }
    seen[root] = true;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      // This is a reference into the top stack entry; next is advanced before any push that could
      // reallocate the stack.
      auto& [cluster, next] = stack.back();
      const auto& adjacency = contents.clusters[cluster].adjacency;
      // A cluster finishes, and enters order, only after every one of its adjacency entries has
      // been tried.
      if (next == adjacency.size()) {
        order.push_back(cluster);
        stack.pop_back();
        continue;
      }
      const std::uint32_t neighbour = adjacency[next++].neighbour_cluster;
      if (!seen[neighbour]) {
        seen[neighbour] = true;
        stack.push_back({neighbour, 0});
      }
    }
  }
  return order;
}

}  // namespace

std::uint32_t clusters_outside_largest_component(const OverlayContents& contents) {
  const auto count = static_cast<std::uint32_t>(contents.clusters.size());
  std::vector<std::vector<std::uint32_t>> reverse(count);
  for (std::uint32_t cluster = 0; cluster < count; ++cluster) {
    for (const AdjacencyPair& pair : contents.clusters[cluster].adjacency) {
      reverse[pair.neighbour_cluster].push_back(cluster);
    }
  }
  // Kosaraju: walk the reversed graph in reverse finishing order; each walk
  // collects one strongly connected part.
  const std::vector<std::uint32_t> order = finishing_order(contents);
  std::vector<std::uint32_t> component(count, kUnassigned);
  std::uint32_t largest = 0;
  std::vector<std::uint32_t> stack;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (component[*it] != kUnassigned) {
      continue;
    }
    std::uint32_t size = 0;
    // Each part is labelled with the index of the cluster its walk started from.
    component[*it] = *it;
    stack.push_back(*it);
    while (!stack.empty()) {
      const std::uint32_t cluster = stack.back();
      stack.pop_back();
      ++size;
      for (const std::uint32_t from : reverse[cluster]) {
        if (component[from] == kUnassigned) {
          component[from] = *it;
          stack.push_back(from);
        }
      }
    }
    largest = std::max(largest, size);
  }
  // For example, 10 clusters whose largest part holds 7 give 3; no clusters give 0.
  return count - largest;
}

}  // namespace spine_overlay::builder
