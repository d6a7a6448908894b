#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "common/little_endian.hpp"
#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace tarnvel_routing {

// One incoming edge of a node: the edge's tail and its index.
struct InEdge {
  NodeIndex tail = 0;
  EdgeIndex edge = 0;

  friend bool operator==(const InEdge&, const InEdge&) = default;
};

// A node's incoming edges, read from little-endian (tail, edge) entries.
class InEdgeRange {
 public:
  class Iterator {
   public:
    using value_type = InEdge;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const std::byte* entry) noexcept : entry_(entry) {}
    InEdge operator*() const noexcept {
      return {common::load_le<std::uint32_t>(entry_), common::load_le<std::uint32_t>(entry_ + 4)};
    }
    Iterator& operator++() noexcept {
      entry_ += graph_format::kReverseAdjacencyEntrySize;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const std::byte* entry_ = nullptr;
  };

  using value_type = InEdge;
  using const_iterator = Iterator;

  InEdgeRange() = default;
  explicit InEdgeRange(std::span<const std::byte> entries) noexcept : entries_(entries) {}

  Iterator begin() const noexcept { return Iterator(entries_.data()); }
  Iterator end() const noexcept { return Iterator(entries_.data() + entries_.size()); }
  std::size_t size() const noexcept { return entries_.size() / graph_format::kReverseAdjacencyEntrySize; }
  bool empty() const noexcept { return entries_.empty(); }

 private:
  std::span<const std::byte> entries_;
};
static_assert(std::forward_iterator<InEdgeRange::Iterator>);

// For every node the edges that arrive at it: an offset array of N + 1
// entries and an entry array of (tail, edge) pairs, both little-endian,
// either borrowed from the graph file or owned. Move-only: for the owned
// form the views point into the owned buffers, which a move hands over.
class ReverseCsr {
 public:
  ReverseCsr() = default;
  ReverseCsr(ReverseCsr&& other) noexcept;
  ReverseCsr& operator=(ReverseCsr&& other) noexcept;
  ReverseCsr(const ReverseCsr&) = delete;
  ReverseCsr& operator=(const ReverseCsr&) = delete;
  ~ReverseCsr() = default;

  // The file's section: `offsets` holds N + 1 entries, `entries` the pairs.
  static ReverseCsr mapped(std::span<const std::byte> offsets, std::span<const std::byte> entries) noexcept;
  // Owned arrays in the same little-endian layout.
  static ReverseCsr owned(std::vector<std::byte> offsets, std::vector<std::byte> entries) noexcept;

  bool is_mapped() const noexcept { return mapped_; }
  std::uint32_t node_count() const noexcept {
    return offsets_.empty() ? 0 : static_cast<std::uint32_t>(offsets_.size() / 4 - 1);
  }
  std::uint32_t entry_count() const noexcept {
    return static_cast<std::uint32_t>(entries_.size() / graph_format::kReverseAdjacencyEntrySize);
  }
  // The stored offset of node v (0 ≤ v ≤ node_count()).
  std::uint32_t offset(NodeIndex v) const noexcept {
    return common::load_le<std::uint32_t>(offsets_.data() + std::size_t{v} * 4);
  }

  // The section's little-endian offset and entry arrays.
  std::span<const std::byte> offset_bytes() const noexcept { return offsets_; }
  std::span<const std::byte> entry_bytes() const noexcept { return entries_; }

  // Entry i (i < entry_count()).
  InEdge entry(std::uint32_t i) const noexcept {
    return *InEdgeRange::Iterator(entries_.data() +
                                  std::size_t{i} * graph_format::kReverseAdjacencyEntrySize);
  }

  // Node v's entries in stored order; empty for v beyond the nodes. Offsets
  // that run backwards or past the entries are clamped.
  InEdgeRange in_edges(NodeIndex v) const noexcept {
    if (v >= node_count()) {
      return {};
    }
    const std::uint32_t end = std::min(offset(v + 1), entry_count());
    const std::uint32_t begin = std::min(offset(v), end);
    return InEdgeRange(entries_.subspan(std::size_t{begin} * graph_format::kReverseAdjacencyEntrySize,
                                        std::size_t{end - begin} * graph_format::kReverseAdjacencyEntrySize));
  }

 private:
  bool mapped_ = false;
  std::vector<std::byte> owned_offsets_;
  std::vector<std::byte> owned_entries_;
  std::span<const std::byte> offsets_;
  std::span<const std::byte> entries_;
};

// The file's reverse adjacency at `offset` when it is whole and matches
// the graph: head in the file, magic, node and edge counts, the section in
// the file, and offsets[N] = E.
std::optional<ReverseCsr> validate_embedded_rcsr(const ByteView& file, std::uint64_t offset,
                                                 std::uint32_t node_count, std::uint32_t edge_count) noexcept;

// Builds the reverse adjacency from forward runs (`run_starts`, N + 1
// non-decreasing entries, see `monotone_run_starts`) and the edge targets.
// Entries of a node are ordered by tail, then by edge index. Edges whose
// target is not a node are left out.
template <typename TargetOf>
ReverseCsr build_reverse_adjacency(std::span<const std::uint32_t> run_starts, const TargetOf& target_of) {
  const auto node_count = static_cast<std::uint32_t>(run_starts.size() - 1);
  std::vector<std::uint32_t> cursor(std::size_t{node_count} + 1, 0);
  for (NodeIndex u = 0; u < node_count; ++u) {
    for (EdgeIndex e = run_starts[u]; e < run_starts[u + 1]; ++e) {
      const NodeIndex v = target_of(e);
      if (v < node_count) {
        ++cursor[std::size_t{v} + 1];
      }
    }
  }
  std::vector<std::byte> offsets((std::size_t{node_count} + 1) * 4);
  for (NodeIndex v = 0; v < node_count; ++v) {
    cursor[v + 1] += cursor[v];
  }
  for (NodeIndex v = 0; v <= node_count; ++v) {
    common::store_le(offsets.data() + std::size_t{v} * 4, cursor[v]);
  }
  std::vector<std::byte> entries(std::size_t{cursor[node_count]} * graph_format::kReverseAdjacencyEntrySize);
  for (NodeIndex u = 0; u < node_count; ++u) {
    for (EdgeIndex e = run_starts[u]; e < run_starts[u + 1]; ++e) {
      const NodeIndex v = target_of(e);
      if (v < node_count) {
        std::byte* entry =
            entries.data() + std::size_t{cursor[v]++} * graph_format::kReverseAdjacencyEntrySize;
        common::store_le(entry, u);
        common::store_le(entry + 4, e);
      }
    }
  }
  return ReverseCsr::owned(std::move(offsets), std::move(entries));
}

// Builds the reverse adjacency of the graph file's node and edge records
// (nodes at the header's end, edges at `edges_start`); the caller has
// checked that the records lie in the file.
ReverseCsr build_reverse_adjacency_from_mmap(const ByteView& file, std::uint64_t edges_start,
                                             std::uint32_t node_count, std::uint32_t edge_count,
                                             std::uint32_t node_record_size, std::uint32_t edge_record_size);

}  // namespace tarnvel_routing
