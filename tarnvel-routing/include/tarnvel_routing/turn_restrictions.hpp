#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace tarnvel_routing {

// Turning from edge `from_edge` into edge `to_edge` is forbidden.
struct RestrictionPair {
  EdgeIndex from_edge = 0;
  EdgeIndex to_edge = 0;

  friend auto operator<=>(const RestrictionPair&, const RestrictionPair&) = default;
};

// Driving from OSM node `from` through `via` on to `to` is forbidden.
struct RestrictionTriple {
  std::int64_t from = 0;
  std::int64_t via = 0;
  std::int64_t to = 0;

  friend auto operator<=>(const RestrictionTriple&, const RestrictionTriple&) = default;
};

// The restriction lists of a graph, each sorted ascending.
struct TurnRestrictions {
  std::vector<RestrictionPair> pairs;
  std::vector<RestrictionTriple> triples;
};

// Loads the turn-restriction payload of a version-3-or-later file. A payload
// that is misplaced or cut short loads what fits (possibly nothing) and logs
// a warning naming `file_name`; a disagreement with the header's counts is
// logged too. Never fails.
TurnRestrictions load_turn_restrictions(const ByteView& file, const graph_format::GraphHeader& header,
                                        std::uint64_t base_end, std::string_view file_name);

// Binary searches in sorted lists.
bool contains_pair(std::span<const RestrictionPair> sorted_pairs, RestrictionPair pair) noexcept;
bool contains_triple(std::span<const RestrictionTriple> sorted_triples, RestrictionTriple triple) noexcept;

}  // namespace tarnvel_routing
