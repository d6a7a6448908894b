#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <osmium/tags/taglist.hpp>

#include "graph_builder/max_speed.hpp"

namespace graph_builder {

// Which directions of a way may be driven, relative to its node order.
enum class TravelDirections : std::uint8_t { both, forward_only, backward_only };

// What differs between the two driving directions of a way.
struct DirectionalAttributes {
  SpeedKmh max_speed_kmh = 0;
  std::uint8_t lanes = 0;
  std::string destination;
  std::string destination_ref;

  friend bool operator==(const DirectionalAttributes&, const DirectionalAttributes&) = default;
};

// Everything the graph takes from the tags of a routable way.
struct RoadTags {
  std::uint8_t road_class = 0;  // 0 … 13
  TravelDirections directions = TravelDirections::both;
  std::uint8_t access = 0;  // 0 … 7, see access_code.hpp
  bool toll = false;
  bool tunnel = false;  // edge flag bit 1
  bool bridge = false;  // edge flag bit 2
  bool roundabout = false;
  std::string ref;
  std::string name;
  DirectionalAttributes forward;   // along the way's node order
  DirectionalAttributes backward;  // against it

  friend bool operator==(const RoadTags&, const RoadTags&) = default;
};

// Directions a way may be driven in: oneway=yes/true/1 and -1/reverse,
// implied one-way for roundabouts (junction=roundabout/circular), motorways
// and motorway links, overridden by oneway=no/false/0.
TravelDirections travel_directions_of(const osmium::TagList& tags, std::uint8_t road_class);

// A lanes tag value ("2") as a count; 0 when absent or not a whole number
// up to 255.
std::uint8_t parse_lane_count(const char* value);

// The road attributes of a way, or none when it is not a car road: no
// highway value among the road classes, or area=yes.
std::optional<RoadTags> read_road_tags(const osmium::TagList& tags);

}  // namespace graph_builder
