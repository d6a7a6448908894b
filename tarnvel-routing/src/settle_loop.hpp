#pragma once

#include <cstdint>

#include "tarnvel_routing/router.hpp"

namespace tarnvel_routing::search {

// The loop of the state-based searches: take the cheapest heap entry until
// one at the end is taken (the route), the heap runs dry (no route) or
// `max_steps` entries have been taken (the step budget). Every entry taken
// counts as a step, stale ones included. The search answers, for an entry:
// is_stale (a cheaper label exists), reaches_end, path_of (the node path
// that ends with it) and relax_from (push its successors).
template <typename Heap, typename Search>
RouteResult settle_until_end(Heap& queue, Search& search, std::uint64_t max_steps) {
  std::uint64_t steps = 0;
  while (true) {
    if (queue.empty()) {
      return RouteFindError::no_route();
    }
    if (steps == max_steps) {
      return RouteFindError::step_budget(max_steps);
    }
    const auto entry = queue.top();
    queue.pop();
    ++steps;
    if (search.is_stale(entry)) {
      continue;
    }
    if (search.reaches_end(entry)) {
      return RoutePath{search.path_of(entry), entry.g, steps};
    }
    search.relax_from(entry);
  }
}

}  // namespace tarnvel_routing::search
