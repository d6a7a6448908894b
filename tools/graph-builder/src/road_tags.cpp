/*
 * Reads the tags of an OpenStreetMap way into RoadTags when it is a road with a known class code.
 * read_road_tags rejects ways without highway or tagged area=yes, then fills the travel
 * directions, access code, flags, ref and name, and per-direction speed, lanes and destinations;
 * for these a direction-specific key such as maxspeed:forward is tried before the general key.
 */
#include "graph_builder/road_tags.hpp"

#include <charconv>

#include "graph_builder/access_code.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace graph_builder {
namespace {

// Road class codes whose ways are one-way when no oneway tag decides.
constexpr std::uint8_t kMotorway = 0;
constexpr std::uint8_t kMotorwayLink = 1;

bool has_value(const osmium::TagList& tags, const char* key, std::string_view value) {
  const char* found = tags.get_value_by_key(key);
  return found != nullptr && std::string_view(found) == value;
}

// A tag that is present with any value but "no".
bool is_set(const osmium::TagList& tags, const char* key) {
  const char* found = tags.get_value_by_key(key);
  return found != nullptr && std::string_view(found) != "no";
}

std::string text_of(const osmium::TagList& tags, const char* key) {
  const char* found = tags.get_value_by_key(key);
  return found != nullptr ? std::string(found) : std::string();
}

// The first of `keys` that is present, as text.
std::string first_text(const osmium::TagList& tags, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const char* found = tags.get_value_by_key(key); found != nullptr) {
      return found;
    }
  }
  return {};
}

// The first of `keys` whose value parses as a speed.
SpeedKmh first_speed(const osmium::TagList& tags, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const char* found = tags.get_value_by_key(key); found != nullptr) {
      if (const auto speed = parse_max_speed(found)) {
        return *speed;
      }
    }
  }
  return 0;
}

bool is_toll(const osmium::TagList& tags) {
  // A toll:motorcar tag decides on its own, even when it is "no" and toll=yes is also set.
  if (const char* motorcar = tags.get_value_by_key("toll:motorcar"); motorcar != nullptr) {
    return std::string_view(motorcar) == "yes";
  }
  return has_value(tags, "toll", "yes");
}

bool is_roundabout(const osmium::TagList& tags) {
  return has_value(tags, "junction", "roundabout") || has_value(tags, "junction", "circular");
}

// Lanes per direction: lanes:forward / lanes:backward when given; else the
// whole lanes count on a one-way road and half of it (rounded down, at
// least 1) on a two-way road.
void fill_lanes(const osmium::TagList& tags, RoadTags& road) {
  const std::uint8_t total = parse_lane_count(tags.get_value_by_key("lanes"));
  const bool one_way = road.directions != TravelDirections::both;
  // Example: lanes=3 on a two-way road gives 1 per direction, lanes=1 gives 1, and a one-way road
  // with lanes=4 gives 4 to both directions; no usable lanes tag gives 0.
  const std::uint8_t per_direction =
      one_way ? total : static_cast<std::uint8_t>(total >= 2 ? total / 2 : total);
  const std::uint8_t forward = parse_lane_count(tags.get_value_by_key("lanes:forward"));
  const std::uint8_t backward = parse_lane_count(tags.get_value_by_key("lanes:backward"));
  road.forward.lanes = forward != 0 ? forward : per_direction;
  road.backward.lanes = backward != 0 ? backward : per_direction;
}

}  // namespace

TravelDirections travel_directions_of(const osmium::TagList& tags, std::uint8_t road_class) {
  const char* oneway = tags.get_value_by_key("oneway");
  const std::string_view value = oneway != nullptr ? oneway : "";
  // Explicit oneway values win; an absent or unrecognised value falls through to the default
  // below.
  if (value == "yes" || value == "true" || value == "1") {
    return TravelDirections::forward_only;
  }
  if (value == "-1" || value == "reverse") {
    return TravelDirections::backward_only;
  }
  if (value == "no" || value == "false" || value == "0") {
    return TravelDirections::both;
  }
  // With no decisive oneway tag, roundabouts and the two motorway classes are one-way in the way's
  // direction.
  const bool implied = is_roundabout(tags) || road_class == kMotorway || road_class == kMotorwayLink;
  return implied ? TravelDirections::forward_only : TravelDirections::both;
}

std::uint8_t parse_lane_count(const char* value) {
  if (value == nullptr) {
    return 0;
  }
  const std::string_view text(value);
  unsigned count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // The whole text must be a number from 0 to 255, so values like "2;3", "2.5" or "300" give 0,
  // the same as no tag.
  if (error != std::errc{} || end != text.data() + text.size() || count > 255) {
    return 0;
  }
  return static_cast<std::uint8_t>(count);
}

std::optional<RoadTags> read_road_tags(const osmium::TagList& tags) {
  const char* highway = tags.get_value_by_key("highway");
  if (highway == nullptr || has_value(tags, "area", "yes")) {
    return std::nullopt;
  }
  const auto road_class = tarnvel_routing::road_class_code(highway);
  // Highway values without a road class code are not roads for the graph.
  if (!road_class) {
    return std::nullopt;
  }
  RoadTags road;
  road.road_class = *road_class;
  road.directions = travel_directions_of(tags, *road_class);
  road.access = access_code_of(tags);
  road.toll = is_toll(tags);
  road.tunnel = is_set(tags, "tunnel");
  road.bridge = is_set(tags, "bridge");
  road.roundabout = is_roundabout(tags);
  road.ref = text_of(tags, "ref");
  road.name = text_of(tags, "name");
  // A direction-specific speed that does not parse falls back to maxspeed, and 0 is left when
  // neither parses.
  road.forward.max_speed_kmh = first_speed(tags, {"maxspeed:forward", "maxspeed"});
  road.backward.max_speed_kmh = first_speed(tags, {"maxspeed:backward", "maxspeed"});
  fill_lanes(tags, road);
  road.forward.destination = first_text(tags, {"destination:forward", "destination"});
  road.backward.destination = first_text(tags, {"destination:backward", "destination"});
  road.forward.destination_ref = first_text(tags, {"destination:ref:forward", "destination:ref"});
  road.backward.destination_ref = first_text(tags, {"destination:ref:backward", "destination:ref"});
  return road;
}

}  // namespace graph_builder
