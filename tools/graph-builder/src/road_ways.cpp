/*
 * Keeps the ways that are roads, storing their node ids in one shared vector and their attributes
 * with ref, name and destination texts replaced by interned label ids. Each kept way records where
 * its node ids start and how many there are, and an id index lets restrictions find a way by OSM
 * id.
 */
#include "graph_builder/road_ways.hpp"

#include "graph_builder/access_code.hpp"

namespace graph_builder {
namespace {

DirectionFields intern_direction(const DirectionalAttributes& direction, LabelPools& labels) {
  // Destinations and destination refs share the destination pool, so equal texts get the same id.
  return DirectionFields{direction.max_speed_kmh, direction.lanes,
                         labels.intern(LabelPool::destination, direction.destination),
                         labels.intern(LabelPool::destination, direction.destination_ref)};
}

WayAttributes intern_attributes(const RoadTags& road, LabelPools& labels) {
  WayAttributes attributes;
  attributes.road_class = road.road_class;
  attributes.directions = road.directions;
  attributes.access = road.access;
  attributes.toll = road.toll;
  attributes.tunnel = road.tunnel;
  attributes.bridge = road.bridge;
  attributes.roundabout = road.roundabout;
  attributes.ref_label = labels.intern(LabelPool::road_ref, road.ref);
  attributes.name_label = labels.intern(LabelPool::street_name, road.name);
  attributes.forward = intern_direction(road.forward, labels);
  attributes.backward = intern_direction(road.backward, labels);
  return attributes;
}

}  // namespace

bool RoadWays::add(const osmium::Way& way, LabelPools& labels) {
  const auto road = read_road_tags(way.tags());
  // Non-roads and ways with fewer than two nodes are dropped without being counted.
  if (!road || way.nodes().size() < 2) {
    return false;
  }
  // Access codes from kFirstClosed up are closed to cars; these are counted and dropped unless
  // keep_closed_roads is set.
  if (road->access >= access::kFirstClosed && !options_.keep_closed_roads) {
    ++closed_left_out_;
    return false;
  }
  RoadWay kept;
  kept.osm_id = way.id();
  kept.first_ref = node_refs_.size();
  kept.ref_count = static_cast<std::uint32_t>(way.nodes().size());
  kept.attributes = intern_attributes(*road, labels);
  for (const osmium::NodeRef& ref : way.nodes()) {
    node_refs_.push_back(ref.ref());
  }
  index_of_id_.emplace(kept.osm_id, static_cast<std::uint32_t>(ways_.size()));
  ways_.push_back(kept);
  return true;
}

std::optional<std::uint32_t> RoadWays::find(std::int64_t osm_id) const {
  const auto it = index_of_id_.find(osm_id);
  if (it == index_of_id_.end()) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace graph_builder
