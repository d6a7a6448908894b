/*
 * Holds the incoming-edge index of the graph in one of two forms: a view over a section embedded
 * in the graph file, or an owned pair of byte buffers built from the forward edges. Readers go
 * through the offsets_ and entries_ spans in both forms; in the owned form those spans point into
 * the object's own vectors. An embedded section is handed out only after its magic, its node and
 * edge counts, and its last offset all match the header.
 */
#include "tarnvel_routing/reverse_adjacency.hpp"

#include <utility>

#include "mapped_records.hpp"

namespace tarnvel_routing {

// Copying the spans stays valid for owned data because moving a std::vector transfers its buffer.
// Exchanging them with empty spans stops the moved-from object from still viewing that data.
ReverseCsr::ReverseCsr(ReverseCsr&& other) noexcept
    : mapped_(other.mapped_),
      owned_offsets_(std::move(other.owned_offsets_)),
      owned_entries_(std::move(other.owned_entries_)),
      offsets_(std::exchange(other.offsets_, {})),
      entries_(std::exchange(other.entries_, {})) {}

ReverseCsr& ReverseCsr::operator=(ReverseCsr&& other) noexcept {
  if (this != &other) {
    mapped_ = other.mapped_;
    owned_offsets_ = std::move(other.owned_offsets_);
    owned_entries_ = std::move(other.owned_entries_);
    offsets_ = std::exchange(other.offsets_, {});
    entries_ = std::exchange(other.entries_, {});
  }
  return *this;
}

// A mapped index owns nothing, so the file's bytes must outlive it.
ReverseCsr ReverseCsr::mapped(std::span<const std::byte> offsets,
                              std::span<const std::byte> entries) noexcept {
  ReverseCsr csr;
  csr.mapped_ = true;
  csr.offsets_ = offsets;
  csr.entries_ = entries;
  return csr;
}

ReverseCsr ReverseCsr::owned(std::vector<std::byte> offsets, std::vector<std::byte> entries) noexcept {
  ReverseCsr csr;
  csr.owned_offsets_ = std::move(offsets);
  csr.owned_entries_ = std::move(entries);
  // The spans are set only after the vectors are moved into csr, so they point at csr's own
  // buffers.
  csr.offsets_ = csr.owned_offsets_;
  csr.entries_ = csr.owned_entries_;
  return csr;
}

std::optional<ReverseCsr> validate_embedded_rcsr(const ByteView& file, std::uint64_t offset,
                                                 std::uint32_t node_count,
                                                 std::uint32_t edge_count) noexcept {
  const auto head = file.slice(offset, graph_format::kReverseAdjacencyHeadSize);
  if (!head || !graph_format::has_magic(*head, graph_format::kReverseAdjacencyMagic) ||
      file.read_unchecked<std::uint32_t>(offset + 4) != node_count ||
      file.read_unchecked<std::uint32_t>(offset + 8) != edge_count) {
    return std::nullopt;
  }
  const auto section =
      file.slice(offset, graph_format::reverse_adjacency_section_size(node_count, edge_count));
  if (!section) {
    return std::nullopt;
  }
  // The offsets table has node_count + 1 four-byte entries; for example, 3 nodes give 16 bytes.
  // Its last entry must equal edge_count, or the section is rejected.
  const std::size_t offsets_size = (std::size_t{node_count} + 1) * 4;
  const auto offsets = section->subspan(graph_format::kReverseAdjacencyHeadSize, offsets_size);
  const auto entries = section->subspan(graph_format::kReverseAdjacencyHeadSize + offsets_size);
  if (common::load_le<std::uint32_t>(offsets.data() + offsets_size - 4) != edge_count) {
    return std::nullopt;
  }
  return ReverseCsr::mapped(offsets, entries);
}

ReverseCsr build_reverse_adjacency_from_mmap(const ByteView& file, std::uint64_t edges_start,
                                             std::uint32_t node_count, std::uint32_t edge_count,
                                             std::uint32_t node_record_size, std::uint32_t edge_record_size) {
  // Out-edge runs come from the node records and targets from the edge records;
  // build_reverse_adjacency combines them into the owned form.
  const auto run_starts = mapped_run_starts(file, node_count, edge_count, node_record_size);
  return build_reverse_adjacency(run_starts, MappedTargets{file, edges_start, edge_record_size});
}

}  // namespace tarnvel_routing
