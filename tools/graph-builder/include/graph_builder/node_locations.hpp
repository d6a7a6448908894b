#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <osmium/osm/location.hpp>

namespace graph_builder {

// Locations of the nodes the build needs (the nodes of road ways, boundary
// ways and charging-station ways), looked up by OSM id. Holds 16 bytes per
// wanted node and nothing for the rest of the extract.
class NodeLocations {
 public:
  NodeLocations() = default;
  // The ids wanted (any order, duplicates allowed).
  explicit NodeLocations(std::vector<std::int64_t> wanted_ids);

  bool wants(std::int64_t id) const noexcept { return position_of(id).has_value(); }
  // Records the location of a wanted node; other ids are ignored.
  void set(std::int64_t id, osmium::Location location) noexcept;
  // The location of a wanted node seen in the extract.
  std::optional<osmium::Location> find(std::int64_t id) const noexcept;

  std::size_t wanted_count() const noexcept { return ids_.size(); }
  std::size_t found_count() const noexcept { return found_; }

 private:
  std::optional<std::size_t> position_of(std::int64_t id) const noexcept;

  std::vector<std::int64_t> ids_;  // sorted, unique
  std::vector<osmium::Location> locations_;
  std::size_t found_ = 0;
};

}  // namespace graph_builder
