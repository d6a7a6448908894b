#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnvel_routing {

// Start positions of per-node runs (out-edge runs of the node records, or
// slices of the reverse adjacency) made safe for whole-graph passes: entry
// n is where node n's run starts and entry N where the last run ends. The
// starts are made non-decreasing and capped at `entry_count`, so the runs
// never overlap and cover at most `entry_count` entries even when a
// malformed file stores starts out of order or beyond the end. For a
// well-formed file they are exactly the stored starts.
template <typename StartOf>
std::vector<std::uint32_t> monotone_run_starts(std::uint32_t node_count, std::uint32_t entry_count,
                                               const StartOf& start_of) {
  std::vector<std::uint32_t> starts(std::size_t{node_count} + 1);
  std::uint32_t floor = 0;
  for (std::uint32_t n = 0; n < node_count; ++n) {
    floor = std::clamp(static_cast<std::uint32_t>(start_of(n)), floor, entry_count);
    starts[n] = floor;
  }
  starts[node_count] = entry_count;
  return starts;
}

}  // namespace tarnvel_routing
