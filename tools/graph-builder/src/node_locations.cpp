/*
 * Holds locations only for a fixed set of wanted node ids: the constructor sorts and deduplicates
 * the ids, each lookup binary-searches them, and the matching slot of a parallel vector holds the
 * location.
 */
#include "graph_builder/node_locations.hpp"

#include <algorithm>

namespace graph_builder {

NodeLocations::NodeLocations(std::vector<std::int64_t> wanted_ids) : ids_(std::move(wanted_ids)) {
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  ids_.shrink_to_fit();
  locations_.resize(ids_.size());
}

std::optional<std::size_t> NodeLocations::position_of(std::int64_t id) const noexcept {
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (it == ids_.end() || *it != id) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(it - ids_.begin());
}

// Ids outside the wanted set and invalid locations are ignored; found_ counts each id once, even
// when it is set again.
void NodeLocations::set(std::int64_t id, osmium::Location location) noexcept {
  const auto position = position_of(id);
  if (!position || !location.valid()) {
    return;
  }
  if (!locations_[*position].valid()) {
    ++found_;
  }
  locations_[*position] = location;
}

std::optional<osmium::Location> NodeLocations::find(std::int64_t id) const noexcept {
  const auto position = position_of(id);
  if (!position || !locations_[*position].valid()) {
    return std::nullopt;
  }
  return locations_[*position];
}

}  // namespace graph_builder
