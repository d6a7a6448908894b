#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "spine_overlay/builder/main_roads.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// A node of the main road network and the rank of its best road
// (MainRoads::node_rank).
struct MainNode {
  tarnvel_routing::NodeIndex node = 0;
  std::uint8_t rank = 0;
};

// Whether a node lies on a two-way stretch of main road: it has a main
// edge to some node that has a main edge straight back. A route can leave
// such a node in either direction without first turning around.
bool on_two_way_main_road(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                          tarnvel_routing::NodeIndex node);

// The member a cluster's candidates start and end at. Only nodes of the
// cluster's most important road (the lowest level present, links
// included) qualify; among them a node on a two-way stretch beats one on a
// one-way carriageway, the road itself beats its links, and then the node
// nearest to the middle (mean coordinate) of all members wins, the lower
// index on a tie. `members` is not empty.
tarnvel_routing::NodeIndex choose_representative(const tarnvel_routing::MappedGraph& graph,
                                                 const MainRoads& roads, std::span<const MainNode> members);

// A second member for candidates to start and end at when the
// representative lies on a one-way carriageway: the member of the same
// road level nearest to the representative whose main road leads the other
// way (more than 90 degrees off), as a rule on the opposite carriageway.
// Routes between neighbours then need not turn round to reach the
// representative's carriageway. Nothing for a representative on a two-way
// stretch, or when no member leads the other way.
std::optional<tarnvel_routing::NodeIndex> choose_twin(const tarnvel_routing::MappedGraph& graph,
                                                      const MainRoads& roads,
                                                      std::span<const MainNode> members,
                                                      tarnvel_routing::NodeIndex representative);

}  // namespace spine_overlay::builder
