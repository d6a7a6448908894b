#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarnvel_routing/adjacency_runs.hpp"
#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/reverse_adjacency.hpp"

namespace tarnvel_routing {

// Membership of the graph's main strongly connected component as a bitset:
// bit (i mod 8) of byte (i / 8), least significant bit first, for node i.
// The bits are borrowed from the graph file or owned (same layout).
// Move-only, like ReverseCsr.
class MainComponent {
 public:
  MainComponent() = default;
  MainComponent(MainComponent&& other) noexcept;
  MainComponent& operator=(MainComponent&& other) noexcept;
  MainComponent(const MainComponent&) = delete;
  MainComponent& operator=(const MainComponent&) = delete;
  ~MainComponent() = default;

  static MainComponent mapped(std::span<const std::byte> bits) noexcept;
  static MainComponent owned(std::vector<std::byte> bits) noexcept;

  bool is_mapped() const noexcept { return mapped_; }
  std::span<const std::byte> bits() const noexcept { return bits_; }

  // False for nodes beyond the bitset.
  bool contains(NodeIndex v) const noexcept {
    const std::size_t byte = v / 8;
    return byte < bits_.size() && (std::to_integer<unsigned>(bits_[byte]) >> (v % 8) & 1u) != 0;
  }
  // Members among nodes 0 … node_count − 1.
  std::uint32_t member_count(std::uint32_t node_count) const noexcept;

 private:
  bool mapped_ = false;
  std::vector<std::byte> owned_bits_;
  std::span<const std::byte> bits_;
};

// Position of the bitset section that follows the reverse adjacency at
// `reverse_adjacency_offset` (saturating at the largest 64-bit value).
std::uint64_t main_component_section_position(std::uint64_t reverse_adjacency_offset,
                                              std::uint32_t node_count, std::uint32_t edge_count) noexcept;

// True when the bitset section's 12-byte head at `position` lies in the file
// and carries the magic, the node count and the byte count of `node_count`.
bool main_component_head_is_valid(const ByteView& file, std::uint64_t position,
                                  std::uint32_t node_count) noexcept;

// The bits of the section at `position` when the head is valid and the bits
// lie in the file.
std::optional<std::span<const std::byte>> mccm_bitset_base_if_valid(const ByteView& file,
                                                                    std::uint64_t position,
                                                                    std::uint32_t node_count) noexcept;

// What one component computation found.
struct ComponentSearch {
  std::vector<std::byte> bits;  // membership, bitset layout as above
  std::uint32_t members = 0;
  std::uint32_t forward_reach = 0;
  std::uint32_t backward_reach = 0;
};

// The strongly connected component of the node with the largest
// out-degree (ties go to the highest index): nodes reached from it both
// forwards over the out-edge runs (`run_starts`, N + 1 non-decreasing
// entries) and backwards over the reverse adjacency. Edges and entries
// naming a node beyond N are ignored. A graph without nodes has no seed and
// an empty component.
template <typename TargetOf>
ComponentSearch main_component_of(std::span<const std::uint32_t> run_starts, const TargetOf& target_of,
                                  const ReverseCsr& reverse);

// Computes the main component of the graph file's records with `reverse` as
// its reverse adjacency, logging the start and the result.
MainComponent compute_main_component_from_mmap(const ByteView& file, std::uint64_t edges_start,
                                               std::uint32_t node_count, std::uint32_t edge_count,
                                               std::uint32_t node_record_size, std::uint32_t edge_record_size,
                                               const ReverseCsr& reverse);

// ---------------------------------------------------------------------------

namespace component_detail {

// The node with the largest run, the later one on ties.
inline NodeIndex seed_node(std::span<const std::uint32_t> run_starts) noexcept {
  NodeIndex seed = 0;
  std::uint32_t best_degree = 0;
  for (NodeIndex n = 0; n + 1 < run_starts.size(); ++n) {
    const std::uint32_t degree = run_starts[n + 1] - run_starts[n];
    if (degree >= best_degree) {
      best_degree = degree;
      seed = n;
    }
  }
  return seed;
}

// Breadth-first search from `seed`; `for_each_neighbour(u, visit)` calls
// visit(v) for every neighbour v of u. Returns the number of marked nodes.
template <typename ForEachNeighbour>
std::uint32_t breadth_first_mark(NodeIndex seed, std::vector<bool>& marked,
                                 const ForEachNeighbour& for_each_neighbour) {
  std::vector<NodeIndex> queue{seed};
  marked[seed] = true;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for_each_neighbour(queue[head], [&](NodeIndex v) {
      if (v < marked.size() && !marked[v]) {
        marked[v] = true;
        queue.push_back(v);
      }
    });
  }
  return static_cast<std::uint32_t>(queue.size());
}

}  // namespace component_detail

template <typename TargetOf>
ComponentSearch main_component_of(std::span<const std::uint32_t> run_starts, const TargetOf& target_of,
                                  const ReverseCsr& reverse) {
  const auto node_count = static_cast<std::uint32_t>(run_starts.size() - 1);
  ComponentSearch found;
  found.bits.assign(static_cast<std::size_t>(graph_format::main_component_byte_count(node_count)),
                    std::byte{0});
  if (node_count == 0) {
    return found;
  }
  const NodeIndex seed = component_detail::seed_node(run_starts);

  std::vector<bool> forward(node_count, false);
  found.forward_reach =
      component_detail::breadth_first_mark(seed, forward, [&](NodeIndex u, const auto& visit) {
        for (EdgeIndex e = run_starts[u]; e < run_starts[u + 1]; ++e) {
          visit(target_of(e));
        }
      });

  // The reverse adjacency's slices, made non-overlapping for the pass.
  const auto slices = monotone_run_starts(node_count, reverse.entry_count(), [&](NodeIndex v) {
    return v < reverse.node_count() ? reverse.offset(v) : reverse.entry_count();
  });
  std::vector<bool> backward(node_count, false);
  found.backward_reach =
      component_detail::breadth_first_mark(seed, backward, [&](NodeIndex v, const auto& visit) {
        for (std::uint32_t i = slices[v]; i < slices[v + 1]; ++i) {
          visit(reverse.entry(i).tail);
        }
      });

  for (NodeIndex v = 0; v < node_count; ++v) {
    if (forward[v] && backward[v]) {
      found.bits[v / 8] |= static_cast<std::byte>(1u << (v % 8));
      ++found.members;
    }
  }
  return found;
}

}  // namespace tarnvel_routing
