#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "graph_builder/country_polygons.hpp"
#include "graph_builder/node_locations.hpp"
#include "graph_builder/road_ways.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace graph_builder {

using tarnvel_routing::EdgeIndex;
using tarnvel_routing::NodeIndex;

// One directed edge between two consecutive nodes of a road way.
struct NetworkEdge {
  NodeIndex from = 0;
  NodeIndex to = 0;
  std::uint32_t way = 0;  // index into RoadWays::ways()
  bool forward = true;    // along the way's node order
  float length_m = 0.0f;
};

// The road graph before it is written: every node of the road ways in
// locality order, and the edges grouped by tail in ascending tail order
// (within one tail in way order), so that an edge's position is its index
// in the file.
class RoadNetwork {
 public:
  std::uint32_t node_count() const noexcept { return static_cast<std::uint32_t>(osm_ids_.size()); }
  std::uint32_t edge_count() const noexcept { return static_cast<std::uint32_t>(edges_.size()); }

  std::int64_t osm_id(NodeIndex n) const noexcept { return osm_ids_[n]; }
  LonLat position(NodeIndex n) const noexcept { return positions_[n]; }
  std::span<const LonLat> positions() const noexcept { return positions_; }
  std::span<const NetworkEdge> edges() const noexcept { return edges_; }
  const NetworkEdge& edge(EdgeIndex e) const noexcept { return edges_[e]; }
  // First edge of node n; first_edge(n + 1) ends its run (n < N).
  EdgeIndex first_edge(NodeIndex n) const noexcept { return first_edge_[n]; }
  std::span<const NetworkEdge> out_edges(NodeIndex n) const noexcept {
    return std::span(edges_).subspan(first_edge_[n], first_edge_[n + 1] - first_edge_[n]);
  }
  std::optional<NodeIndex> node_of_osm_id(std::int64_t osm_id) const noexcept;

  // Way nodes missing from the extract (their segments are left out).
  std::size_t missing_way_nodes() const noexcept { return missing_way_nodes_; }

  friend common::Result<RoadNetwork> build_road_network(const RoadWays& roads,
                                                        const NodeLocations& locations);

 private:
  // Gives the nodes (sorted_osm_ids_ at `sorted_positions`) their indices
  // in locality order.
  void place_nodes(const std::vector<LonLat>& sorted_positions);

  std::vector<std::int64_t> osm_ids_;         // by node index
  std::vector<LonLat> positions_;             // by node index
  std::vector<std::int64_t> sorted_osm_ids_;  // for lookups
  std::vector<NodeIndex> node_of_sorted_;     // node index of sorted_osm_ids_[i]
  std::vector<NetworkEdge> edges_;
  std::vector<EdgeIndex> first_edge_;  // N + 1 entries
  std::size_t missing_way_nodes_ = 0;
};

// Makes the nodes (every node of a road way whose location is known) and
// the edges: for consecutive nodes a, b of a way, a → b unless the way is
// one-way against its node order and b → a unless it is one-way along it.
// A way node missing from the extract breaks the way there. Fails when the
// graph would exceed 2^32 − 1 nodes or edges.
common::Result<RoadNetwork> build_road_network(const RoadWays& roads, const NodeLocations& locations);

}  // namespace graph_builder
