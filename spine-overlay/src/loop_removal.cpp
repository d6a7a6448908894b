/*
 * Cuts loops out of a node path and reports on a diagnostics stream whether it did; a switch read
 * from the environment can turn the cutting off.
 */
#include "spine_overlay/loop_removal.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "common/utf8.hpp"

namespace spine_overlay {
namespace {

constexpr std::size_t kShortestLoop = 3;

// One scan from the start; true when it cut a loop.
bool cut_first_loop(std::vector<std::uint32_t>& path) {
  // Keeps each node's latest index. Example: in 1 2 3 4 2 5, node 2 returns at index 4 after index
  // 1, so indices 2 to 4 go and 1 2 5 remains.
  std::unordered_map<std::uint32_t, std::size_t> last_seen;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto [entry, first_visit] = last_seen.try_emplace(path[i], i);
    if (first_visit) {
      continue;
    }
    const std::size_t j = entry->second;
    if (i - j >= kShortestLoop) {
      path.erase(path.begin() + static_cast<std::ptrdiff_t>(j + 1),
                 path.begin() + static_cast<std::ptrdiff_t>(i + 1));
      return true;
    }
    // A return closer than three steps, such as 1 2 1, is kept, and later returns are measured
    // from this newer index.
    entry->second = i;
  }
  return false;
}

// One whole line, written at once.
void write_line(std::ostream& diagnostics, const std::string& line) {
  diagnostics.write(line.data(), static_cast<std::streamsize>(line.size()));
  diagnostics.flush();
}

}  // namespace

void remove_path_loops(std::vector<std::uint32_t>& path) {
  // A loop needs a node to return at least three steps later, so the path needs at least four
  // nodes.
  if (path.size() <= kShortestLoop) {
    return;
  }
  // Each cut shifts the indices, so every scan starts again from the front until one cuts nothing.
  while (cut_first_loop(path)) {
  }
}

LoopRemoval loop_removal_switch(const char* value) {
  if (value == nullptr) {
    return LoopRemoval::enabled;
  }
  const std::string_view text(value);
  // Unset, "0", or text that is not valid UTF-8 leaves removal on; any other value turns it off.
  return text != "0" && common::is_valid_utf8(text) ? LoopRemoval::disabled : LoopRemoval::enabled;
}

LoopRemoval loop_removal_from_environment() {
  return loop_removal_switch(std::getenv("ORVEX_DISABLE_LOOP_REMOVAL"));
}

void remove_path_loops_unless_disabled(std::vector<std::uint32_t>& path, LoopRemoval loop_removal,
                                       std::ostream& diagnostics) {
  if (loop_removal == LoopRemoval::disabled) {
    write_line(
        diagnostics,
        fmt::format("[spine-overlay] stitch::remove_path_loops SKIPPED via ORVEX_DISABLE_LOOP_REMOVAL ({} "
                    "nodes preserved)\n",
                    path.size()));
    return;
  }
  const std::size_t before = path.size();
  remove_path_loops(path);
  // A line is written only when at least one node was removed.
  if (path.size() < before) {
    write_line(
        diagnostics,
        fmt::format("[spine-overlay] stitch::remove_path_loops collapsed {} \u2192 {} nodes ({} removed)\n",
                    before, path.size(), before - path.size()));
  }
}

}  // namespace spine_overlay
