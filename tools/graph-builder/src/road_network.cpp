/*
 * Turns the kept road ways into a directed graph. Road nodes with known locations become graph
 * nodes, numbered in Hilbert-curve order of their positions so nearby nodes get nearby indices;
 * each step between consecutive located nodes of a way gives one edge per allowed direction, with
 * its haversine length in metres. Edges are then grouped by tail node, so the edges leaving node n
 * run from first_edge_[n] up to first_edge_[n + 1].
 */
#include "graph_builder/road_network.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "common/haversine.hpp"
#include "graph_builder/node_ordering.hpp"

namespace graph_builder {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max() - 1;

// both allows each direction; only the opposite one-way value excludes one.
bool drives_forward(TravelDirections directions) { return directions != TravelDirections::backward_only; }
bool drives_backward(TravelDirections directions) { return directions != TravelDirections::forward_only; }

// Ids of the road nodes whose location is known, sorted.
std::vector<std::int64_t> located_road_nodes(const RoadWays& roads, const NodeLocations& locations) {
  std::vector<std::int64_t> ids(roads.all_refs().begin(), roads.all_refs().end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::erase_if(ids, [&](std::int64_t id) { return !locations.find(id).has_value(); });
  return ids;
}

// Sorts the edges by tail (keeping way order within a tail) and returns the
// run starts.
std::vector<EdgeIndex> group_by_tail(std::vector<NetworkEdge>& edges, std::uint32_t node_count) {
  // Counting sort by tail. Example: tails 0, 2, 0 with three nodes give counts [0, 2, 0, 1] and
  // prefix sums [0, 2, 2, 3], so node 0 owns edges 0 and 1, node 1 none and node 2 edge 2.
  std::vector<EdgeIndex> first_edge(std::size_t{node_count} + 1, 0);
  for (const NetworkEdge& edge : edges) {
    ++first_edge[edge.from + 1];
  }
  for (std::size_t n = 0; n < node_count; ++n) {
    first_edge[n + 1] += first_edge[n];
  }
  std::vector<NetworkEdge> grouped(edges.size());
  std::vector<EdgeIndex> cursor(first_edge.begin(), first_edge.end() - 1);
  for (const NetworkEdge& edge : edges) {
    grouped[cursor[edge.from]++] = edge;
  }
  edges = std::move(grouped);
  return first_edge;
}

}  // namespace

// Binary search over the sorted OSM ids, then node_of_sorted_ turns that sorted position into the
// node's curve-ordered index.
std::optional<NodeIndex> RoadNetwork::node_of_osm_id(std::int64_t osm_id) const noexcept {
  const auto it = std::lower_bound(sorted_osm_ids_.begin(), sorted_osm_ids_.end(), osm_id);
  if (it == sorted_osm_ids_.end() || *it != osm_id) {
    return std::nullopt;
  }
  return node_of_sorted_[static_cast<std::size_t>(it - sorted_osm_ids_.begin())];
}

void RoadNetwork::place_nodes(const std::vector<LonLat>& sorted_positions) {
  const std::vector<std::uint32_t> order = locality_order(sorted_positions);
  node_of_sorted_.assign(order.size(), 0);
  osm_ids_.reserve(order.size());
  positions_.reserve(order.size());
  for (NodeIndex n = 0; n < order.size(); ++n) {
    // order[n] is the sorted position placed at node n, so node_of_sorted_ is its inverse and
    // osm_ids_ and positions_ follow node order.
    node_of_sorted_[order[n]] = n;
    osm_ids_.push_back(sorted_osm_ids_[order[n]]);
    positions_.push_back(sorted_positions[order[n]]);
  }
}

common::Result<RoadNetwork> build_road_network(const RoadWays& roads, const NodeLocations& locations) {
  RoadNetwork network;
  network.sorted_osm_ids_ = located_road_nodes(roads, locations);
  if (network.sorted_osm_ids_.size() > kMaxCount) {
    return common::Error(
        fmt::format("{} road nodes are more than a graph can hold", network.sorted_osm_ids_.size()));
  }
  std::vector<LonLat> sorted_positions;
  sorted_positions.reserve(network.sorted_osm_ids_.size());
  for (const std::int64_t id : network.sorted_osm_ids_) {
    // Every id kept by located_road_nodes has a location, so find always has a value here.
    const osmium::Location location = *locations.find(id);
    sorted_positions.push_back(LonLat{location.lon(), location.lat()});
  }
  network.place_nodes(sorted_positions);

  std::vector<NetworkEdge> edges;
  for (std::uint32_t w = 0; w < roads.ways().size(); ++w) {
    const RoadWay& way = roads.ways()[w];
    std::optional<NodeIndex> previous;
    for (const std::int64_t ref : roads.refs_of(way)) {
      const auto current = network.node_of_osm_id(ref);
      if (!current) {
        ++network.missing_way_nodes_;
      } else if (previous && *previous != *current) {
        const LonLat a = network.positions_[*previous];
        const LonLat b = network.positions_[*current];
        const auto length = static_cast<float>(common::haversine_m(a.lat, a.lon, b.lat, b.lon));
        if (drives_forward(way.attributes.directions)) {
          edges.push_back(NetworkEdge{*previous, *current, w, true, length});
        }
        if (drives_backward(way.attributes.directions)) {
          edges.push_back(NetworkEdge{*current, *previous, w, false, length});
        }
      }
      previous = current;
    }
    // Checked after each way, so the build stops once the edges exceed kMaxCount rather than only
    // at the end.
    if (edges.size() > kMaxCount) {
      return common::Error(fmt::format("more than {} road edges are more than a graph can hold", kMaxCount));
    }
  }
  network.first_edge_ = group_by_tail(edges, network.node_count());
  network.edges_ = std::move(edges);
  return network;
}

}  // namespace graph_builder
