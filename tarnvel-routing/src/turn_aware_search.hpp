#pragma once

#include <cstdint>
#include <optional>

#include "search_rules.hpp"

namespace tarnvel_routing::search {

// A* over (node, incoming edge) states: honours restriction pairs and
// triples, the approach to the start and the turn-back penalty.
RouteResult turn_aware_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                              std::uint64_t max_steps, std::optional<std::int64_t> approach);

// The scratch storage the calling thread keeps for its next search of
// this kind, in bytes.
std::size_t turn_aware_scratch_bytes();

}  // namespace tarnvel_routing::search
