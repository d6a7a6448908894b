#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace spine_overlay {

// Cuts detours that come back to a node passed three or more positions
// earlier: the repeated node stays once, everything between goes. Each
// cut restarts the scan; a there-and-back over one edge is kept.
void remove_path_loops(std::vector<std::uint32_t>& path);

// Whether spine routes have their loops removed.
enum class LoopRemoval { enabled, disabled };

// The switch ORVEX_DISABLE_LOOP_REMOVAL as given by its value (null when
// the variable is not set): any valid text but "0", the empty text
// included, disables loop removal.
LoopRemoval loop_removal_switch(const char* value);
// The switch as the process environment holds it now. Read once, where the
// routing data is loaded, and passed down from there.
LoopRemoval loop_removal_from_environment();

// Loop removal as spine routes apply it: unless disabled, removes loops.
// Writes one informational line to `diagnostics` when it skips or when it
// removes nodes, formatted whole and written at once, so that lines of
// routes planned at the same time do not interleave.
void remove_path_loops_unless_disabled(std::vector<std::uint32_t>& path, LoopRemoval loop_removal,
                                       std::ostream& diagnostics);

}  // namespace spine_overlay
