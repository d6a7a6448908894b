#include "spine_overlay/loop_removal.hpp"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "common/utf8.hpp"

namespace spine_overlay {
namespace {

constexpr std::size_t kShortestLoop = 3;

// One scan from the start; true when it cut a loop.
bool cut_first_loop(std::vector<std::uint32_t>& path) {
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
    entry->second = i;
  }
  return false;
}

// The switch is on when the variable is set to valid text other than "0".
bool loop_removal_disabled() {
  const char* value = std::getenv("ORVEX_DISABLE_LOOP_REMOVAL");
  if (value == nullptr) {
    return false;
  }
  const std::string_view text(value);
  return text != "0" && common::is_valid_utf8(text);
}

}  // namespace

void remove_path_loops(std::vector<std::uint32_t>& path) {
  if (path.size() <= kShortestLoop) {
    return;
  }
  while (cut_first_loop(path)) {
  }
}

void remove_path_loops_unless_disabled(std::vector<std::uint32_t>& path, std::ostream& diagnostics) {
  if (loop_removal_disabled()) {
    diagnostics << "[spine-overlay] stitch::remove_path_loops SKIPPED via ORVEX_DISABLE_LOOP_REMOVAL ("
                << path.size() << " nodes preserved)\n";
    return;
  }
  const std::size_t before = path.size();
  remove_path_loops(path);
  if (path.size() < before) {
    diagnostics << "[spine-overlay] stitch::remove_path_loops collapsed " << before << " \u2192 "
                << path.size() << " nodes (" << before - path.size() << " removed)\n";
  }
}

}  // namespace spine_overlay
