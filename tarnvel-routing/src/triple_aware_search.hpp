#pragma once

#include <cstdint>
#include <optional>

#include "search_rules.hpp"

namespace tarnvel_routing::search {

// A* over (previous node's OSM id, node) states, for graphs that carry
// only node-triple restrictions.
RouteResult triple_aware_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                                std::uint64_t max_steps, std::optional<std::int64_t> approach);

// The scratch storage the calling thread keeps for its next search of
// this kind, in bytes.
std::size_t triple_aware_scratch_bytes();

}  // namespace tarnvel_routing::search
