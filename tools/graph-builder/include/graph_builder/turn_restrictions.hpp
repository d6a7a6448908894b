#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <osmium/osm/relation.hpp>

#include "graph_builder/road_network.hpp"
#include "graph_builder/road_ways.hpp"
#include "tarnvel_routing/turn_restrictions.hpp"

namespace graph_builder {

using tarnvel_routing::RestrictionPair;

// A turn restriction relation that applies to cars.
struct TurnRestriction {
  std::int64_t relation_id = 0;
  bool mandatory = false;  // only_* (else no_*)
  std::vector<std::int64_t> from_ways;
  std::vector<std::int64_t> to_ways;
  std::optional<std::int64_t> via_node;
  bool via_way = false;  // the via member is a way (or several)
};

// Reads a type=restriction relation. The kind comes from
// restriction:motorcar, else restriction:motor_vehicle, else restriction;
// none when it is not no_* or only_*, when except= names motorcar or
// motor_vehicle, or when the relation has no from or to way or no via.
std::optional<TurnRestriction> read_turn_restriction(const osmium::Relation& relation);

// What became of the restriction relations.
struct RestrictionStats {
  std::size_t relations = 0;  // car restrictions read
  std::size_t used = 0;       // resolved against the graph
  std::size_t via_way = 0;    // left out: via member is a way
  std::size_t unusable = 0;   // left out: ways or via node not in the graph, or not meeting at the via node
  std::size_t pairs = 0;
  std::vector<std::int64_t> unusable_ids;  // relation ids of the unusable ones
};

// Turns via-node restrictions into forbidden edge pairs. The from edges
// are the edges of a from way that arrive at the via node; the to edges
// the edges of a to way that leave it. no_* forbids every (from, to) pair;
// only_* forbids every (from, other) pair for the via node's other out
// edges, U-turns included. Via-way restrictions are counted and left out.
std::vector<RestrictionPair> resolve_turn_restrictions(const std::vector<TurnRestriction>& restrictions,
                                                       const RoadWays& roads, const RoadNetwork& network,
                                                       RestrictionStats& stats);

}  // namespace graph_builder
