#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/file_mapping.hpp"
#include "common/result.hpp"
#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/main_component.hpp"
#include "tarnvel_routing/reverse_adjacency.hpp"
#include "tarnvel_routing/search_edge.hpp"
#include "tarnvel_routing/spatial_grid.hpp"
#include "tarnvel_routing/string_pool.hpp"
#include "tarnvel_routing/turn_restrictions.hpp"

namespace tarnvel_routing {

// A run of edge indices, first … last − 1.
class EdgeRange {
 public:
  class iterator {
   public:
    using value_type = EdgeIndex;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(EdgeIndex edge) noexcept : edge_(edge) {}
    EdgeIndex operator*() const noexcept { return edge_; }
    iterator& operator++() noexcept {
      ++edge_;
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++edge_;
      return before;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    EdgeIndex edge_ = 0;
  };
  using value_type = EdgeIndex;
  using const_iterator = iterator;

  EdgeRange() = default;
  EdgeRange(EdgeIndex first, EdgeIndex last) noexcept : first_(first), last_(last) {}

  iterator begin() const noexcept { return iterator(first_); }
  iterator end() const noexcept { return iterator(last_); }
  std::uint32_t size() const noexcept { return last_ - first_; }
  bool empty() const noexcept { return first_ == last_; }

 private:
  EdgeIndex first_ = 0;
  EdgeIndex last_ = 0;
};
static_assert(std::forward_iterator<EdgeRange::iterator>);

// The road graph, read in place from its memory-mapped file. Never changes
// after `open`; any number of threads may read it at once.
//
// Indices read from the file (edge targets, first edges, cell entries,
// reverse-adjacency entries) are trusted as the builder wrote them, but
// every read stays inside the mapping whatever they hold: accessors take
// any index, and an index beyond the graph reads as a neutral value
// (position (0, 0), no edges, OSM id 0, not in the main component, an edge
// without attributes leading to kNoIndex). In a malformed file an edge
// target or reverse-adjacency entry may therefore name a node ≥
// node_count(); code that indexes its own arrays by them checks first.
// Checking them at open would cost a pass over all nodes and edges, which
// a current file must not need.
//
// A graph without nodes opens: it has no main component, and lookups find
// nothing.
class MappedGraph {
 public:
  // Maps the graph file and checks its header and base layout; loads the
  // turn restrictions and attaches or computes the reverse adjacency, the
  // main component and the string pools. Logs under "tarnvel_routing::graph".
  // Fails only for a file that cannot be read or whose header or length is
  // wrong; damaged optional sections cost a warning and a fallback.
  static common::Result<MappedGraph> open(const std::filesystem::path& path);
  // The same over bytes already in memory (tests, fuzzing); `name` stands
  // for the path in messages.
  static common::Result<MappedGraph> from_bytes(std::vector<std::byte> bytes, std::string name);

  MappedGraph(MappedGraph&&) noexcept = default;
  MappedGraph& operator=(MappedGraph&&) noexcept = default;
  MappedGraph(const MappedGraph&) = delete;
  MappedGraph& operator=(const MappedGraph&) = delete;
  ~MappedGraph() = default;

  std::uint32_t version() const noexcept { return version_; }
  std::uint32_t node_count() const noexcept { return node_count_; }
  std::uint32_t edge_count() const noexcept { return edge_count_; }
  const GridGeometry& grid() const noexcept { return grid_; }
  std::uint32_t long_length_count() const noexcept { return long_length_count_; }
  std::span<const std::byte> file_bytes() const noexcept { return {file_.data(), file_.size()}; }

  // --- nodes ---------------------------------------------------------------

  NodePosition node_lat_lon(NodeIndex n) const noexcept {
    if (n >= node_count_) {
      return {};
    }
    const std::uint64_t record = node_record(n);
    return {file_.read_unchecked<float>(record + graph_format::node::kLat),
            file_.read_unchecked<float>(record + graph_format::node::kLon)};
  }

  // Node n's out-edges: first_edge(n) … first_edge(n + 1) − 1, the last
  // node's up to E − 1. Starts beyond E are capped at E, and a run that
  // would end before it starts is empty.
  EdgeRange out_edges(NodeIndex n) const noexcept {
    if (n >= node_count_) {
      return {};
    }
    const EdgeIndex end = n + 1 < node_count_ ? capped_first_edge(n + 1) : edge_count_;
    const EdgeIndex begin = std::min(capped_first_edge(n), end);
    return {begin, end};
  }

  std::int64_t node_osm_id(NodeIndex n) const noexcept {
    if (n >= node_count_) {
      return 0;
    }
    return file_.read_unchecked<std::int64_t>(layout_.osm_ids + std::uint64_t{n} * 8);
  }

  // Junction kind code 0 … 8 of versions 6 and 7; 0 otherwise.
  std::uint8_t node_junction_kind(NodeIndex n) const noexcept;

  // The tail of edge e, by binary search over the first edges: the last
  // node whose first edge is at most e (node 0 when none is); kNoIndex for
  // e ≥ E.
  NodeIndex edge_tail(EdgeIndex e) const noexcept;

  // --- edges -------------------------------------------------------------

  EdgeInfo edge(EdgeIndex e) const noexcept {
    if (e >= edge_count_) {
      return {};
    }
    const std::uint64_t record = layout_.edges + std::uint64_t{e} * layout_.edge_record_size;
    return decode_edge_record(file_.data() + record, layout_.edge_record_size, version_,
                              [this](std::uint16_t index) { return long_length(index); });
  }

  // The fields of edge e that a route search reads; for e ≥ E, an edge
  // without attributes leading to kNoIndex, as edge(e) gives.
  SearchEdge search_edge(EdgeIndex e) const noexcept {
    if (e >= edge_count_) {
      return {};
    }
    const std::uint64_t record = layout_.edges + std::uint64_t{e} * layout_.edge_record_size;
    return decode_search_edge(file_.data() + record, version_,
                              [this](std::uint16_t index) { return long_length(index); });
  }

  // The head of edge e; kNoIndex for e ≥ E.
  NodeIndex edge_target(EdgeIndex e) const noexcept {
    if (e >= edge_count_) {
      return kNoIndex;
    }
    return file_.read_unchecked<std::uint32_t>(layout_.edges + std::uint64_t{e} * layout_.edge_record_size +
                                               graph_format::edge::kTarget);
  }

  // Asks the processor to fetch edge e's record ahead of a read (no effect
  // on results; any e is allowed).
  void prefetch_edge(EdgeIndex e) const noexcept {
    if (e < edge_count_) {
      __builtin_prefetch(file_.data() + layout_.edges + std::uint64_t{e} * layout_.edge_record_size);
    }
  }

  // --- labels --------------------------------------------------------------

  std::optional<std::string_view> ref_label_utf8(std::uint32_t label) const noexcept {
    return resolve_label(file_, ref_pool_, label);
  }
  std::optional<std::string_view> name_label_utf8(std::uint32_t label) const noexcept {
    return resolve_label(file_, name_pool_, label);
  }
  // Destinations and destination references share one pool.
  std::optional<std::string_view> dest_ref_label_utf8(std::uint32_t label) const noexcept {
    return resolve_label(file_, destination_pool_, label);
  }
  // The junction-exit label of node n (version 7 only).
  std::optional<std::string_view> node_exit_ref_label_utf8(NodeIndex n) const noexcept;

  bool has_ref_pool() const noexcept { return ref_pool_.present; }
  bool has_name_pool() const noexcept { return name_pool_.present; }
  bool has_destination_pool() const noexcept { return destination_pool_.present; }
  bool has_exit_pool() const noexcept { return exit_pool_.present; }

  // --- connectivity ------------------------------------------------------

  // Node v's incoming edges as (tail, edge), ordered by tail, then edge
  // index, when built at open; in file order when embedded.
  InEdgeRange in_edges(NodeIndex v) const noexcept { return reverse_.in_edges(v); }
  bool in_main_component(NodeIndex v) const noexcept {
    return v < node_count_ && main_component_.contains(v);
  }

  // The edge of the first incoming entry of v whose tail has OSM id `osm_id`.
  std::optional<EdgeIndex> incoming_edge_idx_from_source_osm(NodeIndex v, std::int64_t osm_id) const noexcept;

  bool reverse_adjacency_is_mapped() const noexcept { return reverse_.is_mapped(); }
  bool main_component_is_mapped() const noexcept { return main_component_.is_mapped(); }

  // --- turn restrictions ---------------------------------------------------

  std::span<const RestrictionPair> restriction_pairs() const noexcept { return restrictions_.pairs; }
  std::span<const RestrictionTriple> restriction_triples() const noexcept { return restrictions_.triples; }
  bool has_restriction_pair(EdgeIndex from_edge, EdgeIndex to_edge) const noexcept {
    return contains_pair(restrictions_.pairs, {from_edge, to_edge});
  }
  bool has_restriction_triple(std::int64_t from, std::int64_t via, std::int64_t to) const noexcept {
    return contains_triple(restrictions_.triples, {from, via, to});
  }

  // --- spatial grid ----------------------------------------------------------

  // Calls visit(node) for each entry of cell `cell_index` in list order.
  // Offsets beyond N are capped and a slice that runs backwards is empty;
  // entries naming no node are skipped.
  template <typename Visit>
  void for_each_node_in_cell(std::uint64_t cell_index, const Visit& visit) const {
    if (cell_index >= grid_.cell_count()) {
      return;
    }
    const std::uint64_t entry = layout_.cell_offsets + cell_index * 4;
    const std::uint32_t end = std::min(file_.read_unchecked<std::uint32_t>(entry + 4), node_count_);
    const std::uint32_t begin = std::min(file_.read_unchecked<std::uint32_t>(entry), end);
    for (std::uint32_t i = begin; i < end; ++i) {
      const NodeIndex node = file_.read_unchecked<std::uint32_t>(layout_.cell_nodes + std::uint64_t{i} * 4);
      if (node < node_count_) {
        visit(node);
      }
    }
  }

 private:
  using Storage = std::variant<common::FileMapping, std::vector<std::byte>>;

  MappedGraph() = default;
  static common::Result<MappedGraph> open_storage(Storage storage, std::string name);
  void attach_reverse_adjacency(const graph_format::GraphHeader& header);
  void attach_main_component(const graph_format::GraphHeader& header, std::string_view name);
  void attach_string_pools(const graph_format::GraphHeader& header);

  std::uint64_t node_record(NodeIndex n) const noexcept {
    return layout_.nodes + std::uint64_t{n} * layout_.node_record_size;
  }
  EdgeIndex capped_first_edge(NodeIndex n) const noexcept {
    return std::min(file_.read_unchecked<std::uint32_t>(node_record(n) + graph_format::node::kFirstEdge),
                    edge_count_);
  }
  float long_length(std::uint16_t index) const noexcept {
    return index < long_length_count_
               ? file_.read_unchecked<float>(layout_.long_lengths + std::uint64_t{index} * 4)
               : 0.0f;
  }

  StringPool ref_pool_;
  StringPool name_pool_;
  StringPool destination_pool_;
  StringPool exit_pool_;
  TurnRestrictions restrictions_;
  ReverseCsr reverse_;
  MainComponent main_component_;
  Storage storage_;
  ByteView file_;  // the whole file, inside `storage_`
  graph_format::BaseLayout layout_;
  std::uint32_t node_count_ = 0;
  std::uint32_t edge_count_ = 0;
  GridGeometry grid_;
  std::uint32_t long_length_count_ = 0;
  std::uint32_t version_ = 0;
};

}  // namespace tarnvel_routing
