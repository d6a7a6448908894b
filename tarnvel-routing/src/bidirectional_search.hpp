#pragma once

#include <cstdint>

#include "search_rules.hpp"

namespace tarnvel_routing::search {

// Node-based A* from both ends at once, for graphs without turn
// restrictions. It stops once the best meeting cost is proven, or after a
// bounded number of expansions past the first meeting.
RouteResult bidirectional_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                                 std::uint64_t max_steps);

// The scratch storage the calling thread keeps for its next search of
// this kind, in bytes.
std::size_t bidirectional_scratch_bytes();

}  // namespace tarnvel_routing::search
