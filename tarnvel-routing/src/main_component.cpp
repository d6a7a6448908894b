/*
 * Holds the main strongly connected component as a per-node bitset. The bits are either a span
 * over the mapped graph file or a vector the object owns, and member_count counts them with a
 * portable popcount. The section helpers look for the bitset right after the reverse adjacency
 * section and accept it only when the magic, node count and byte count all match. Otherwise
 * compute_main_component_from_mmap runs main_component_of over the mapped edges and the reverse
 * adjacency, logs the result and returns an owned bitset.
 */
#include "tarnvel_routing/main_component.hpp"

#include <chrono>
#include <utility>

#include "common/little_endian.hpp"

#include "graph_log.hpp"
#include "mapped_records.hpp"

namespace tarnvel_routing {

MainComponent::MainComponent(MainComponent&& other) noexcept
    : mapped_(other.mapped_),
      owned_bits_(std::move(other.owned_bits_)),
      bits_(std::exchange(other.bits_, {})) {}

MainComponent& MainComponent::operator=(MainComponent&& other) noexcept {
  if (this != &other) {
    mapped_ = other.mapped_;
    owned_bits_ = std::move(other.owned_bits_);
    bits_ = std::exchange(other.bits_, {});
  }
  return *this;
}

MainComponent MainComponent::mapped(std::span<const std::byte> bits) noexcept {
  MainComponent component;
  component.mapped_ = true;
  component.bits_ = bits;
  return component;
}

MainComponent MainComponent::owned(std::vector<std::byte> bits) noexcept {
  MainComponent component;
  component.owned_bits_ = std::move(bits);
  // The span views the owned vector, which is why the move operations must move the vector and the
  // span together.
  component.bits_ = component.owned_bits_;
  return component;
}

namespace {

// Per-byte counts of the set bits of a word (each byte 0 … 8), by halves
// and nibbles: plain arithmetic that needs no population-count instruction,
// which the baseline x86-64 target lacks (it would call a library routine
// per word), and that the compiler can vectorise.
std::uint64_t byte_bit_counts(std::uint64_t word) noexcept {
  // Each 2-bit pair becomes its own bit count, then each nibble, then each byte. For example, a
  // byte of 0xFF ends up as 8.
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  return (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}

// Set bits of `word_count` little-endian words at `words`.
std::uint64_t bit_count(const std::byte* words, std::size_t word_count) noexcept {
  // Byte lanes hold at most 31 × 8 = 248 before they are summed.
  constexpr std::size_t kBlockWords = 31;
  std::uint64_t total = 0;
  for (std::size_t first = 0; first < word_count; first += kBlockWords) {
    const std::size_t last = std::min(word_count, first + kBlockWords);
    std::uint64_t lanes = 0;
    for (std::size_t i = first; i < last; ++i) {
      lanes += byte_bit_counts(common::load_le<std::uint64_t>(words + i * 8));
    }
    // Widen the byte lanes to 16 bits before the horizontal sum: eight
    // lanes of up to 248 add up to more than a byte holds.
    const std::uint64_t pairs = (lanes & 0x00FF00FF00FF00FFu) + ((lanes >> 8) & 0x00FF00FF00FF00FFu);
    // The multiply sums the four 16-bit lanes into the top 16 bits, and the most it can reach, 8 ×
    // 248 = 1984, fits easily.
    total += (pairs * 0x0001000100010001u) >> 48;
  }
  return total;
}

}  // namespace

std::uint32_t MainComponent::member_count(std::uint32_t node_count) const noexcept {
  // Whole 64-bit words first, then the bits of the nodes after them.
  const std::size_t whole_words = std::min<std::size_t>(node_count / 64, bits_.size() / 8);
  auto count = static_cast<std::uint32_t>(bit_count(bits_.data(), whole_words));
  // Any node after the whole words is tested bit by bit.
  for (auto v = static_cast<NodeIndex>(whole_words * 64); v < node_count; ++v) {
    count += contains(v) ? 1u : 0u;
  }
  return count;
}

std::uint64_t main_component_section_position(std::uint64_t reverse_adjacency_offset,
                                              std::uint32_t node_count, std::uint32_t edge_count) noexcept {
  // The bitset section starts right where the reverse adjacency section ends.
  return saturating_add(reverse_adjacency_offset,
                        graph_format::reverse_adjacency_section_size(node_count, edge_count));
}

bool main_component_head_is_valid(const ByteView& file, std::uint64_t position,
                                  std::uint32_t node_count) noexcept {
  // The slice fails when the head would run past the end of the file.
  const auto head = file.slice(position, graph_format::kMainComponentHeadSize);
  // After the magic, the two 32-bit words must be the node count and then the byte count, as the
  // writer emits them.
  return head && graph_format::has_magic(*head, graph_format::kMainComponentMagic) &&
         file.read_unchecked<std::uint32_t>(position + 4) == node_count &&
         file.read_unchecked<std::uint32_t>(position + 8) ==
             graph_format::main_component_byte_count(node_count);
}

std::optional<std::span<const std::byte>> mccm_bitset_base_if_valid(const ByteView& file,
                                                                    std::uint64_t position,
                                                                    std::uint32_t node_count) noexcept {
  if (!main_component_head_is_valid(file, position, node_count)) {
    return std::nullopt;
  }
  // This can still fail when the bitset itself runs past the end of the file.
  return file.slice(position + graph_format::kMainComponentHeadSize,
                    graph_format::main_component_byte_count(node_count));
}

MainComponent compute_main_component_from_mmap(const ByteView& file, std::uint64_t edges_start,
                                               std::uint32_t node_count, std::uint32_t edge_count,
                                               std::uint32_t node_record_size, std::uint32_t edge_record_size,
                                               const ReverseCsr& reverse) {
  graph_log().info("Computing main strongly connected component...");
  const auto started = std::chrono::steady_clock::now();
  const auto run_starts = mapped_run_starts(file, node_count, edge_count, node_record_size);
  ComponentSearch found =
      main_component_of(run_starts, MappedTargets{file, edges_start, edge_record_size}, reverse);
  const double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The percentage is guarded so that zero nodes give 0 instead of dividing by zero.
  const double percent = node_count == 0 ? 0.0 : static_cast<double>(found.members) / node_count * 100.0;
  graph_log().info("Main SCC: {} nodes ({:.1f}%), fwd-reach={}, bwd-reach={}, computed in {:.1f}ms",
                   found.members, percent, found.forward_reach, found.backward_reach, elapsed_ms);
  return MainComponent::owned(std::move(found.bits));
}

}  // namespace tarnvel_routing
