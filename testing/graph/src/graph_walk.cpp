/*
 * Exercises every accessor of a MappedGraph and counts what it reads, keeping at most 20 violation
 * messages. Walker::walk visits each node, then each edge, then the spatial grid cells, then
 * nearest and within lookups around the first nodes and two grid points, and finally reads one
 * index past the end of each table. Counters and messages build up in result_, which walk moves
 * out at the end; walk is rvalue-qualified, so a Walker is used for one walk only.
 */
#include "orvex_testing/graph_walk.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace tarnvel_routing {
namespace {

// Lookups run around only this many leading nodes, which bounds the cost on large graphs: 16 nodes
// × 3 radii × 3 checks = 144 lookups, plus those at the two grid points.
constexpr NodeIndex kLookupNodes = 16;

class Walker {
 public:
  explicit Walker(const MappedGraph& graph) : graph_(graph) {}

  GraphWalk walk() && {
    for (NodeIndex n = 0; n < graph_.node_count(); ++n) {
      walk_node(n);
    }
    for (EdgeIndex e = 0; e < graph_.edge_count(); ++e) {
      walk_edge(e);
    }
    walk_cells();
    walk_lookups();
    walk_beyond_the_graph();
    return std::move(result_);
  }

 private:
  template <typename... Args>
  void violation(fmt::format_string<Args...> text, Args&&... args) {
    // Messages past the twentieth are dropped silently, but every counter keeps counting.
    if (result_.violations.size() < 20) {
      result_.violations.push_back(fmt::format(text, std::forward<Args>(args)...));
    }
  }

  void check_label(std::optional<std::string_view> label) {
    if (!label) {
      return;
    }
    ++result_.labels;
    if (!common::is_valid_utf8(*label)) {
      violation("a label is not UTF-8");
    }
  }

  void walk_node(NodeIndex n) {
    // The values are discarded because only the read itself is exercised here.
    static_cast<void>(graph_.node_lat_lon(n));
    static_cast<void>(graph_.node_osm_id(n));
    // kMaxJunctionKind is the highest kind the graph format defines, so any larger value is
    // reported.
    if (graph_.node_junction_kind(n) > graph_format::node::kMaxJunctionKind) {
      violation("node {} has junction kind {}", n, graph_.node_junction_kind(n));
    }
    check_label(graph_.node_exit_ref_label_utf8(n));
    for (const EdgeIndex e : graph_.out_edges(n)) {
      ++result_.out_edges;
      // Every edge index that out_edges lists must be below edge_count.
      if (e >= graph_.edge_count()) {
        violation("out_edges({}) lists edge {}", n, e);
      }
    }
    for (const InEdge entry : graph_.in_edges(n)) {
      ++result_.in_edges;
      static_cast<void>(graph_.edge(entry.edge));
      static_cast<void>(graph_.node_osm_id(entry.tail));
    }
    // Asks for the incoming edge whose source has this node's own OSM id. The result is ignored,
    // because only the call path is exercised.
    static_cast<void>(graph_.incoming_edge_idx_from_source_osm(n, graph_.node_osm_id(n)));
    result_.main_component += graph_.in_main_component(n) ? 1u : 0u;
  }

  void walk_edge(EdgeIndex e) {
    const EdgeInfo edge = graph_.edge(e);
    check_label(graph_.ref_label_utf8(edge.ref_label));
    check_label(graph_.name_label_utf8(edge.name_label));
    check_label(graph_.dest_ref_label_utf8(edge.destination_label));
    check_label(graph_.dest_ref_label_utf8(edge.destination_ref_label));
    // Access values above 7 are reported as violations.
    if (edge.access > 7) {
      violation("edge {} has access {}", e, edge.access);
    }
    // The check is skipped for a graph without nodes, where any tail would compare as out of
    // range.
    if (graph_.node_count() > 0 && graph_.edge_tail(e) >= graph_.node_count()) {
      violation("edge {} has tail {}", e, graph_.edge_tail(e));
    }
    // Asks whether an edge forbids a turn onto itself; only the lookup is exercised.
    static_cast<void>(graph_.has_restriction_pair(e, e));
  }

  void walk_cells() {
    // Scans at most 2^20 = 1,048,576 cells, however many cells the grid declares.
    const std::uint64_t cells = std::min<std::uint64_t>(graph_.grid().cell_count(), 1u << 20);
    for (std::uint64_t k = 0; k < cells; ++k) {
      graph_.for_each_node_in_cell(k, [&](NodeIndex v) {
        ++result_.cell_entries;
        if (v >= graph_.node_count()) {
          violation("cell {} lists node {}", k, v);
        }
      });
    }
  }

  template <typename Accept>
  void check_nearest(const Accept& accept, double lat, double lon, double radius_m) {
    const auto nearest = find_nearest(graph_, accept, lat, lon, radius_m);
    if (!nearest) {
      return;
    }
    ++result_.lookups_found;
    // A hit must name a real node, pass the same filter and lie within the radius. The negated <=
    // also rejects a NaN distance.
    if (nearest->node >= graph_.node_count() || !accept(nearest->node) ||
        !(nearest->distance_m <= radius_m)) {
      violation("find_nearest returned node {} at {} m", nearest->node, nearest->distance_m);
    }
  }

  void check_within(double lat, double lon, double radius_m) {
    const auto found = find_within(graph_, lat, lon, radius_m);
    result_.lookups_found += found.empty() ? 0u : 1u;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].node >= graph_.node_count() || !(found[i].distance_m <= radius_m) ||
          (i > 0 && found[i - 1].distance_m > found[i].distance_m)) {
        violation("find_within returned node {} at {} m", found[i].node, found[i].distance_m);
      }
    }
  }

  void lookups_around(double lat, double lon) {
    // Radius 0 probes exact hits, 50 m a small neighbourhood and 5000 m a wide search. Each radius
    // runs both node filters and the unfiltered within query.
    for (const double radius_m : {0.0, 50.0, 5000.0}) {
      check_nearest(RoutableNode{graph_}, lat, lon, radius_m);
      check_nearest(LocalNode{graph_}, lat, lon, radius_m);
      check_within(lat, lon, radius_m);
    }
  }

  void walk_lookups() {
    for (NodeIndex n = 0; n < std::min(graph_.node_count(), kLookupNodes); ++n) {
      const NodePosition position = graph_.node_lat_lon(n);
      lookups_around(position.lat, position.lon);
    }
    const GridGeometry& grid = graph_.grid();
    // The grid's south-west corner comes first, then the centre of the first cell, half a cell
    // size in from that corner.
    lookups_around(grid.min_lat, grid.min_lon);
    lookups_around(static_cast<double>(grid.min_lat) + grid.cell_size_deg * 0.5,
                   static_cast<double>(grid.min_lon) + grid.cell_size_deg * 0.5);
  }

  void walk_beyond_the_graph() {
    // node_count and edge_count are the first indices past the end. Every read there, and a
    // position read at kNoIndex, must give empty or default values.
    const NodeIndex node = graph_.node_count();
    const EdgeIndex edge = graph_.edge_count();
    if (!graph_.out_edges(node).empty() || !graph_.in_edges(node).empty() || graph_.in_main_component(node) ||
        graph_.node_osm_id(node) != 0 || graph_.node_exit_ref_label_utf8(node) ||
        graph_.edge_tail(edge) != kNoIndex || graph_.edge(edge) != EdgeInfo{} ||
        graph_.node_lat_lon(kNoIndex) != NodePosition{}) {
      violation("an index beyond the graph reads as something");
    }
  }

  const MappedGraph& graph_;
  GraphWalk result_;
};

}  // namespace

// The Walker is a temporary, as the rvalue-qualified walk requires.
GraphWalk walk_graph(const MappedGraph& graph) { return Walker(graph).walk(); }

}  // namespace tarnvel_routing
