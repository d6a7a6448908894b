#pragma once

#include <cstdint>
#include <vector>

namespace spine_overlay {

// Appends `next` to `path`. When `next` starts with the element `path`
// ends with (the junction of two pieces), that element is not repeated.
template <typename T>
void concat_path(std::vector<T>& path, const std::vector<T>& next) {
  if (next.empty()) {
    return;
  }
  if (path.empty()) {
    path = next;
    return;
  }
  const auto first = next.front() == path.back() ? next.begin() + 1 : next.begin();
  path.insert(path.end(), first, next.end());
}

// Node paths as indices or as 32-bit node numbers, and OSM id lists.
inline void concat_indices(std::vector<std::uint32_t>& path, const std::vector<std::uint32_t>& next) {
  concat_path(path, next);
}
inline void concat_u32(std::vector<std::uint32_t>& path, const std::vector<std::uint32_t>& next) {
  concat_path(path, next);
}
inline void concat_osm(std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& next) {
  concat_path(ids, next);
}

}  // namespace spine_overlay
