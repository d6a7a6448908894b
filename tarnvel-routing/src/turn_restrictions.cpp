/*
 * Loads a graph file's turn-restriction payload: a 32-bit count and fixed-size records of
 * edge-index pairs, then a 32-bit count and fixed-size records of 64-bit triples.
 * load_turn_restrictions checks the header's payload offset, reads the pairs and then the triples
 * through load_payload and load_triples, warns when the counts read differ from the header's, and
 * sorts both lists. A block that cannot be read is left empty, and loading continues without it.
 * contains_pair and contains_triple binary-search lists in the order that this sort produces.
 */
#include "tarnvel_routing/turn_restrictions.hpp"

#include <algorithm>
#include <optional>

#include "graph_log.hpp"

namespace tarnvel_routing {
namespace {

// The reads are unchecked, so the caller must first confirm that count times kRestrictionPairSize
// bytes from position lie in the file, as load_payload does. The from edge is at offset 0 of a
// record and the to edge at offset 4.
std::vector<RestrictionPair> read_pairs(const ByteView& file, std::uint64_t position, std::uint32_t count) {
  std::vector<RestrictionPair> pairs(count);
  for (RestrictionPair& pair : pairs) {
    pair.from_edge = file.read_unchecked<std::uint32_t>(position);
    pair.to_edge = file.read_unchecked<std::uint32_t>(position + 4);
    position += graph_format::kRestrictionPairSize;
  }
  return pairs;
}

// Same contract as read_pairs: the caller checks the bounds first. The three 64-bit values of a
// record are at offsets 0, 8 and 16.
std::vector<RestrictionTriple> read_triples(const ByteView& file, std::uint64_t position,
                                            std::uint32_t count) {
  std::vector<RestrictionTriple> triples(count);
  for (RestrictionTriple& triple : triples) {
    triple.from = file.read_unchecked<std::int64_t>(position);
    triple.via = file.read_unchecked<std::int64_t>(position + 8);
    triple.to = file.read_unchecked<std::int64_t>(position + 16);
    position += graph_format::kRestrictionTripleSize;
  }
  return triples;
}

// Reads the triples after the pairs; none when their count cannot be read
// or they do not fit in the file.
std::vector<RestrictionTriple> load_triples(const ByteView& file, std::uint64_t position,
                                            std::string_view file_name) {
  // An empty optional means the four count bytes lie outside the file, and then no triples load.
  const auto count = file.read<std::uint32_t>(position);
  if (!count) {
    return {};
  }
  position += 4;
  // Widening to 64 bits before the multiply stops a large count from wrapping the byte size in
  // 32-bit arithmetic.
  const std::uint64_t size = std::uint64_t{*count} * graph_format::kRestrictionTripleSize;
  if (!file.contains(position, size)) {
    graph_log().warn("V3 graph {}: restriction triples truncated at offset {} (expected {} bytes past count)",
                     file_name, position, size);
    return {};
  }
  return read_triples(file, position, *count);
}

// Reads the payload at a plausible offset: the pairs, then the triples.
TurnRestrictions load_payload(const ByteView& file, std::uint64_t position, std::string_view file_name) {
  TurnRestrictions loaded;
  // Without a readable pair count there is also no position for the triples, so both lists stay
  // empty.
  const auto pair_count = file.read<std::uint32_t>(position);
  if (!pair_count) {
    return loaded;
  }
  position += 4;
  const std::uint64_t pairs_size = std::uint64_t{*pair_count} * graph_format::kRestrictionPairSize;
  if (!file.contains(position, pairs_size)) {
    graph_log().warn("V3 graph {}: restriction pairs truncated at offset {} (expected {} bytes past count)",
                     file_name, position, pairs_size);
    return loaded;
  }
  loaded.pairs = read_pairs(file, position, *pair_count);
  // The triple count sits right after the last pair record. For example, three pairs whose count
  // is at p put the triple count at p + 4 + 3 × kRestrictionPairSize.
  loaded.triples = load_triples(file, position + pairs_size, file_name);
  return loaded;
}

}  // namespace

TurnRestrictions load_turn_restrictions(const ByteView& file, const graph_format::GraphHeader& header,
                                        std::uint64_t base_end, std::string_view file_name) {
  const std::uint64_t offset = header.restriction_payload_offset;
  // The payload must start at or after base_end and before the file's end; otherwise nothing is
  // loaded.
  if (offset < base_end || offset >= file.size()) {
    graph_log().warn(
        "V3 graph {}: restriction_payload_offset {} invalid (base_file_end={}, len={}); header lists {} "
        "pairs + "
        "{} triples — turn restrictions were NOT loaded (routing behaves like unrestricted)",
        file_name, offset, base_end, file.size(), header.restriction_pair_count,
        header.restriction_triple_count);
    return {};
  }
  TurnRestrictions loaded = load_payload(file, offset, file_name);
  // A mismatch only logs. Whatever was read is still returned, so a truncated triple block keeps
  // its pairs.
  if (loaded.pairs.size() != header.restriction_pair_count ||
      loaded.triples.size() != header.restriction_triple_count) {
    graph_log().warn(
        "V3 graph {}: restriction payload/header mismatch — loaded {} pairs + {} triples vs header {} + {} "
        "(file "
        "may be corrupt or from an incompatible writer)",
        file_name, loaded.pairs.size(), loaded.triples.size(), header.restriction_pair_count,
        header.restriction_triple_count);
  }
  // This sort is the precondition of contains_pair and contains_triple, which binary-search with
  // the element types' own ordering.
  std::sort(loaded.pairs.begin(), loaded.pairs.end());
  std::sort(loaded.triples.begin(), loaded.triples.end());
  return loaded;
}

// Returns false for an empty span. The span must be sorted in the same order that std::sort gave
// it on load.
bool contains_pair(std::span<const RestrictionPair> sorted_pairs, RestrictionPair pair) noexcept {
  return std::binary_search(sorted_pairs.begin(), sorted_pairs.end(), pair);
}

bool contains_triple(std::span<const RestrictionTriple> sorted_triples, RestrictionTriple triple) noexcept {
  return std::binary_search(sorted_triples.begin(), sorted_triples.end(), triple);
}

}  // namespace tarnvel_routing
