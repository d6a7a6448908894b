#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace spine_overlay {

// Which cluster a road-graph node belongs to. Built once from the overlay's
// member lists; a node listed in several clusters belongs to the last of
// them. Stored as one sorted array, eight bytes per member node.
class NodeClusterMap {
 public:
  struct Entry {
    std::uint32_t node = 0;
    std::uint32_t cluster = 0;
  };

  NodeClusterMap() = default;

  // Entries in assignment order; a later entry for the same node replaces
  // an earlier one.
  static NodeClusterMap from_assignments(std::vector<Entry> assignments);

  std::optional<std::uint32_t> find(std::uint32_t node) const noexcept;
  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  explicit NodeClusterMap(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  std::vector<Entry> entries_;  // sorted by node, one entry per node
};

}  // namespace spine_overlay
