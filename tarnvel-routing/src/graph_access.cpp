/*
 * Reads per-node and per-edge facts out of the mapped graph file. It answers with 0, kNoIndex or
 * nullopt when an index is out of range or when the file's version or record size lacks the field.
 */
#include <algorithm>

#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {

std::uint8_t MappedGraph::node_junction_kind(NodeIndex n) const noexcept {
  if (n >= node_count_ || layout_.node_record_size < graph_format::kVersion6NodeSize) {
    return 0;
  }
  const auto kind = file_.read_unchecked<std::uint8_t>(node_record(n) + graph_format::node::kJunctionKind);
  // A stored kind above kMaxJunctionKind reads as 0, so an unknown value is never passed on.
  return kind <= graph_format::node::kMaxJunctionKind ? kind : 0;
}

std::optional<std::string_view> MappedGraph::node_exit_ref_label_utf8(NodeIndex n) const noexcept {
  if (n >= node_count_ || version_ < graph_format::kLabelPoolsSince) {
    return std::nullopt;
  }
  const auto label = file_.read_unchecked<std::uint32_t>(node_record(n) + graph_format::node::kExitRefLabel);
  return resolve_label(file_, exit_pool_, label);
}

NodeIndex MappedGraph::edge_tail(EdgeIndex e) const noexcept {
  if (e >= edge_count_ || node_count_ == 0) {
    return kNoIndex;
  }
  // The first node whose first edge lies beyond e, minus one.
  NodeIndex low = 0;
  // Upper-bound search: with first edges {0,2,2,5} and e=3, nodes 0 to 2 have a first edge ≤ 3, so
  // low ends at 3 and node 2 is the tail. Empty node 1 is skipped because it shares its first edge
  // with node 2.
  NodeIndex high = node_count_;
  while (low < high) {
    const NodeIndex middle = low + (high - low) / 2;
    if (capped_first_edge(middle) <= e) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // low is 0 only when node 0's first edge already lies beyond e; node 0 is returned then.
  return low == 0 ? 0 : low - 1;
}

std::optional<EdgeIndex> MappedGraph::incoming_edge_idx_from_source_osm(NodeIndex v,
                                                                        std::int64_t osm_id) const noexcept {
  for (const InEdge entry : in_edges(v)) {
    // Returns the first incoming edge whose tail has that OSM id.
    if (node_osm_id(entry.tail) == osm_id && entry.tail < node_count_) {
      return entry.edge;
    }
  }
  return std::nullopt;
}

}  // namespace tarnvel_routing
