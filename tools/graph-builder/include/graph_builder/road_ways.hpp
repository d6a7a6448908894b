#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <osmium/osm/way.hpp>

#include "graph_builder/label_pools.hpp"
#include "graph_builder/road_tags.hpp"

namespace graph_builder {

// The attributes of one driving direction of a way, labels interned.
struct DirectionFields {
  SpeedKmh max_speed_kmh = 0;
  std::uint8_t lanes = 0;
  std::uint32_t destination_label = 0;
  std::uint32_t destination_ref_label = 0;
};

// A road way's attributes as its edges take them.
struct WayAttributes {
  std::uint8_t road_class = 0;
  TravelDirections directions = TravelDirections::both;
  std::uint8_t access = 0;
  bool toll = false;
  bool tunnel = false;
  bool bridge = false;
  bool roundabout = false;
  std::uint32_t ref_label = 0;
  std::uint32_t name_label = 0;
  DirectionFields forward;
  DirectionFields backward;
};

// One road way: its OSM id, its node ids (a slice of the shared list) and
// its attributes.
struct RoadWay {
  std::int64_t osm_id = 0;
  std::uint64_t first_ref = 0;
  std::uint32_t ref_count = 0;
  WayAttributes attributes;
};

struct RoadWayOptions {
  // Roads closed to cars (access codes 5 … 7) are left out unless kept:
  // the main component and the snapping lookups do not look at access, so a
  // closed road in the graph can become a snapping target no route reaches.
  bool keep_closed_roads = false;
};

// The car roads of an extract, collected way by way.
class RoadWays {
 public:
  explicit RoadWays(RoadWayOptions options = {}) : options_(options) {}

  // Keeps `way` when it is a car road; returns whether it was kept.
  bool add(const osmium::Way& way, LabelPools& labels);

  std::span<const RoadWay> ways() const noexcept { return ways_; }
  std::span<const std::int64_t> refs_of(const RoadWay& way) const noexcept {
    return std::span(node_refs_).subspan(way.first_ref, way.ref_count);
  }
  // Every node id of every kept way, in way order (with repeats).
  std::span<const std::int64_t> all_refs() const noexcept { return node_refs_; }
  // Index of a kept way by OSM id.
  std::optional<std::uint32_t> find(std::int64_t osm_id) const;
  std::size_t closed_ways_left_out() const noexcept { return closed_left_out_; }

 private:
  RoadWayOptions options_;
  std::vector<RoadWay> ways_;
  std::vector<std::int64_t> node_refs_;
  std::unordered_map<std::int64_t, std::uint32_t> index_of_id_;
  std::size_t closed_left_out_ = 0;
};

}  // namespace graph_builder
