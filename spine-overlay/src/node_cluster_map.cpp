#include "spine_overlay/node_cluster_map.hpp"

#include <algorithm>
#include <iterator>

namespace spine_overlay {

NodeClusterMap NodeClusterMap::from_assignments(std::vector<Entry> assignments) {
  // A stable sort keeps each node's assignments in their original order, so
  // the last one of every run of equal nodes is the one that wins.
  std::stable_sort(assignments.begin(), assignments.end(),
                   [](const Entry& a, const Entry& b) { return a.node < b.node; });
  std::vector<Entry> entries;
  for (auto it = assignments.begin(); it != assignments.end();) {
    const auto run_end =
        std::find_if(it, assignments.end(), [&](const Entry& e) { return e.node != it->node; });
    entries.push_back(*std::prev(run_end));
    it = run_end;
  }
  return NodeClusterMap(std::move(entries));
}

std::optional<std::uint32_t> NodeClusterMap::find(std::uint32_t node) const noexcept {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), node,
                                   [](const Entry& entry, std::uint32_t key) { return entry.node < key; });
  if (it == entries_.end() || it->node != node) {
    return std::nullopt;
  }
  return it->cluster;
}

}  // namespace spine_overlay
