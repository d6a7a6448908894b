#include "turn_aware_search.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "search_heap.hpp"
#include "settle_loop.hpp"
#include "stamped_array.hpp"

namespace tarnvel_routing::search {
namespace {

// The best cost of a state and the state it was reached from. A state
// (v, e) is stored under its incoming edge e, whose head is v; the start
// state without an incoming edge uses the extra slot at the end.
struct EdgeLabel {
  double cost = kUnreached;
  std::uint32_t pred_node = kNone;
  std::uint32_t pred_edge = kNone;
};

struct QueueEntry {
  double f;
  double g;
  std::uint32_t node;
  std::uint32_t edge;  // incoming edge, kNone at the start
};

// Min-heap on f; entries with equal f come out in the binary heap's own
// order (deterministic for a given graph and query), which is the cheapest
// to keep.
struct LaterEstimate {
  bool operator()(const QueueEntry& a, const QueueEntry& b) const { return a.f > b.f; }
};

// What the search keeps per thread between searches: the labels, the
// heap, and the initial bearing of every edge the search has turned onto
// or off (from its tail to its head, computed once per search).
struct ThreadStorage {
  StampedArray<EdgeLabel> labels;
  std::vector<QueueEntry> queue;
  StampedArray<double> bearings;
};

ThreadStorage& thread_storage() {
  thread_local ThreadStorage storage;
  return storage;
}

class TurnAwareSearch {
 public:
  TurnAwareSearch(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                  std::optional<std::int64_t> approach, ThreadStorage& storage)
      : rules_(rules),
        graph_(rules.graph()),
        start_(start),
        end_(end),
        approach_(approach),
        labels_(storage.labels),
        bearings_(storage.bearings),
        start_slot_(graph_.edge_count()),
        has_triples_(!graph_.restriction_triples().empty()),
        queue_(storage.queue) {
    labels_.reset(static_cast<std::size_t>(graph_.edge_count()) + 1);
    bearings_.reset(graph_.edge_count());
  }

  RouteResult run(std::uint64_t max_steps) {
    if (approach_) {
      initial_edge_ = graph_.incoming_edge_idx_from_source_osm(start_, *approach_).value_or(kNone);
    }
    // The start state's label keeps the tail of its incoming edge where
    // every other state keeps the node it was reached from: the same node,
    // which the turn rules read as the previous node.
    const std::uint32_t approach_tail = initial_edge_ == kNone ? kNone : graph_.edge_tail(initial_edge_);
    labels_.set(slot(initial_edge_), EdgeLabel{0.0, approach_tail, kNone});
    queue_.push({rules_.heuristic(start_, end_), 0.0, start_, initial_edge_});
    return settle_until_end(queue_, *this, max_steps);
  }

  // The steps of the settling loop.
  bool is_stale(const QueueEntry& entry) const {
    const EdgeLabel* label = labels_.find(slot(entry.edge));
    if (label == nullptr) {
      return entry.g > kUnreached;
    }
    return entry.g > label->cost + 1e-9;
  }

  bool reaches_end(const QueueEntry& entry) const { return entry.node == end_; }

  std::vector<std::uint32_t> path_of(const QueueEntry& entry) const { return path_to(entry.edge); }

  void relax_from(const QueueEntry& entry) {
    const std::uint32_t u = entry.node;
    const std::uint32_t incoming = entry.edge;
    // The previous node is the tail of the incoming edge: the node the
    // state was reached from, kept in its label (on a graph whose first
    // edges ascend, as the format requires, exactly what a binary search
    // over the first edges would find).
    const std::uint32_t previous =
        incoming == kNone ? kNone : labels_.get_or(incoming, EdgeLabel{}).pred_node;
    const EdgeRange out = graph_.out_edges(u);
    // Turning back costs extra at nodes with three or more outgoing edges.
    const bool turn_back_applies = incoming != kNone && out.size() >= 3;
    const double incoming_deg = turn_back_applies ? incoming_bearing(incoming, previous, u) : 0.0;
    const std::span<const RestrictionPair> forbidden = pairs_from(incoming);
    for (const std::uint32_t edge : out) {
      const SearchEdge info = graph_.search_edge(edge);
      const std::uint32_t v = info.target;
      const std::optional<float> cost = rules_.open_edge_cost(info);
      if (!cost || turn_is_forbidden(incoming, forbidden, previous, u, edge, v)) {
        continue;
      }
      const std::optional<double> penalty = rules_.access_penalty(u, v, info.access, *cost);
      if (!penalty) {
        continue;
      }
      const double turn =
          turn_back_applies ? turn_back_penalty_between(incoming_deg, edge_bearing(edge, u, v)) : 0.0;
      const double candidate = entry.g + static_cast<double>(*cost) + *penalty + turn;
      const EdgeLabel* label = labels_.find(edge);
      const bool accept = label != nullptr ? candidate < label->cost - 1e-12 : candidate < kUnreached;
      if (accept) {
        labels_.set(edge, EdgeLabel{candidate, u, incoming});
        queue_.push({candidate + rules_.heuristic(v, end_), candidate, v, edge});
      }
    }
  }

 private:
  std::size_t slot(std::uint32_t edge) const { return edge == kNone ? start_slot_ : edge; }

  // The restriction pairs that start with `incoming` (sorted by their
  // second edge): where a turn after it may be forbidden.
  std::span<const RestrictionPair> pairs_from(std::uint32_t incoming) const {
    if (incoming == kNone) {
      return {};
    }
    const std::span<const RestrictionPair> pairs = graph_.restriction_pairs();
    const auto [first, last] = std::equal_range(
        pairs.begin(), pairs.end(), RestrictionPair{incoming, 0},
        [](const RestrictionPair& a, const RestrictionPair& b) { return a.from_edge < b.from_edge; });
    return {first, last};
  }

  // `forbidden` holds the restriction pairs that start with `incoming`.
  bool turn_is_forbidden(std::uint32_t incoming, std::span<const RestrictionPair> forbidden,
                         std::uint32_t previous, std::uint32_t u, std::uint32_t edge, std::uint32_t v) const {
    if (incoming == kNone) {
      return approach_ && u == start_ && has_triples_ &&
             graph_.has_restriction_triple(*approach_, graph_.node_osm_id(u), graph_.node_osm_id(v));
    }
    if (!forbidden.empty() && contains_pair(forbidden, RestrictionPair{incoming, edge})) {
      return true;
    }
    return has_triples_ && graph_.has_restriction_triple(graph_.node_osm_id(previous), graph_.node_osm_id(u),
                                                         graph_.node_osm_id(v));
  }

  // The initial bearing of `edge`, an outgoing edge of `tail` that leads to
  // `head`, remembered for the rest of the search.
  double edge_bearing(std::uint32_t edge, std::uint32_t tail, std::uint32_t head) const {
    if (const double* known = bearings_.find(edge)) {
      return *known;
    }
    const double bearing = initial_bearing_deg(graph_, tail, head);
    bearings_.set(edge, bearing);
    return bearing;
  }

  // The bearing of the turn-back rule's incoming leg, from the previous
  // node to u. Every state but the start state was reached over its
  // incoming edge from the previous node, so that is the edge's bearing;
  // the start state's edge comes from the graph's reverse adjacency and
  // is measured as it is.
  double incoming_bearing(std::uint32_t incoming, std::uint32_t previous, std::uint32_t u) const {
    if (incoming == initial_edge_) {
      return initial_bearing_deg(graph_, previous, u);
    }
    return edge_bearing(incoming, previous, u);
  }

  // Nodes from start to end, walking back from the end state to the start
  // state. A route may pass its start node again (to turn where the first
  // departure is forbidden): only the start state, the start node with the
  // initial incoming edge, ends the walk.
  std::vector<std::uint32_t> path_to(std::uint32_t final_edge) const {
    std::vector<std::uint32_t> nodes;
    std::uint32_t node = end_;
    std::uint32_t edge = final_edge;
    const std::size_t limit = static_cast<std::size_t>(graph_.edge_count()) + 1;
    while (!(node == start_ && edge == initial_edge_) && node != kNone && nodes.size() <= limit) {
      nodes.push_back(node);
      const EdgeLabel label = labels_.get_or(slot(edge), EdgeLabel{});
      node = label.pred_node;
      edge = label.pred_edge;
    }
    nodes.push_back(start_);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
  }

  const SearchRules& rules_;
  const MappedGraph& graph_;
  std::uint32_t start_;
  std::uint32_t end_;
  std::optional<std::int64_t> approach_;
  std::uint32_t initial_edge_ = kNone;  // the start state's incoming edge
  StampedArray<EdgeLabel>& labels_;
  StampedArray<double>& bearings_;
  std::size_t start_slot_;
  bool has_triples_;
  BorrowedHeap<QueueEntry, LaterEstimate> queue_;
};

}  // namespace

RouteResult turn_aware_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                              std::uint64_t max_steps, std::optional<std::int64_t> approach) {
  ThreadStorage& storage = thread_storage();
  RouteResult result = TurnAwareSearch(rules, start, end, approach, storage).run(max_steps);
  storage.labels.release_above(kKeptScratchBytes);
  storage.bearings.release_above(kKeptScratchBytes);
  release_above(storage.queue, kKeptScratchBytes);
  return result;
}

std::size_t turn_aware_scratch_bytes() {
  const ThreadStorage& storage = thread_storage();
  return storage.labels.page_bytes() + storage.queue.capacity() * sizeof(QueueEntry) +
         storage.bearings.page_bytes();
}

}  // namespace tarnvel_routing::search
