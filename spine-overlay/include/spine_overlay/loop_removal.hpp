#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace spine_overlay {

// Cuts detours that come back to a node passed three or more positions
// earlier: the repeated node stays once, everything between goes. Each
// cut restarts the scan; a there-and-back over one edge is kept.
void remove_path_loops(std::vector<std::uint32_t>& path);

// Loop removal as spine routes apply it, under the switch
// ORVEX_DISABLE_LOOP_REMOVAL (read on every call): set to anything but
// "0", the path is kept as it is. Writes one informational line to
// `diagnostics` when it skips or when it removes nodes.
void remove_path_loops_unless_disabled(std::vector<std::uint32_t>& path, std::ostream& diagnostics);

}  // namespace spine_overlay
