/*
 * Finds a route by A* over states made of a node and the OSM id of the node before it, so that
 * restriction triples of previous, via and next OSM ids can forbid a turn. triple_aware_search
 * takes the calling thread's label map and heap storage and runs TripleAwareSearch through
 * settle_until_end. Afterwards it shrinks that storage to kKeptScratchBytes. Edge costs, access
 * penalties and estimates come from SearchRules, and the path is read back along the predecessor
 * states kept in the labels.
 */
#include "triple_aware_search.hpp"

#include <algorithm>
#include <vector>

#include "search_heap.hpp"
#include "settle_loop.hpp"
#include "stamped_array.hpp"
#include "stamped_hash_map.hpp"

namespace tarnvel_routing::search {
namespace {

// A search state: the OSM id of the node before (absent only at the start
// without an approach; then the id field holds 0) and the node.
struct State {
  std::int64_t previous_osm_id = 0;
  std::uint32_t node = kNone;
  bool has_previous = false;

  // An absent approach gives id 0 with has_previous false, which stays distinct from a real id 0
  // because == compares all three fields.
  static State make(std::optional<std::int64_t> previous_osm_id, std::uint32_t node) {
    return State{previous_osm_id.value_or(0), node, previous_osm_id.has_value()};
  }
  std::optional<std::int64_t> previous() const {
    return has_previous ? std::optional<std::int64_t>(previous_osm_id) : std::nullopt;
  }

  friend bool operator==(const State&, const State&) = default;
};

struct StateHash {
  std::size_t operator()(const State& state) const noexcept {
    // StampedHashMap masks the low bits of the hash, so both fields and the flag are folded in;
    // the node is shifted to make room for the flag.
    std::uint64_t mixed = static_cast<std::uint64_t>(state.previous_osm_id) * 0x9E3779B97F4A7C15u;
    mixed ^= (std::uint64_t{state.node} << 1 | (state.has_previous ? 1u : 0u)) * 0xC2B2AE3D27D4EB4Fu;
    mixed ^= mixed >> 29;
    return static_cast<std::size_t>(mixed * 0xBF58476D1CE4E5B9u >> 16);
  }
};

struct StateLabel {
  double cost = kUnreached;
  State pred{};
  bool has_pred = false;
};

struct QueueEntry {
  double f;
  double g;
  State state;
};

// f ascending; on equal f the larger node first, then the larger previous
// id, an absent id counting as smaller than every id.
struct LaterEntry {
  bool operator()(const QueueEntry& a, const QueueEntry& b) const {
    if (a.f != b.f) {
      return a.f > b.f;
    }
    if (a.state.node != b.state.node) {
      return a.state.node < b.state.node;
    }
    // std::optional orders an empty value before any id, which gives the rule for an absent id.
    return a.state.previous() < b.state.previous();
  }
};

using Labels = StampedHashMap<State, StateLabel, StateHash>;

// What the search keeps per thread between searches.
struct ThreadStorage {
  Labels labels;
  std::vector<QueueEntry> queue;
};

ThreadStorage& thread_storage() {
  thread_local ThreadStorage storage;
  return storage;
}

class TripleAwareSearch {
 public:
  TripleAwareSearch(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                    std::optional<std::int64_t> approach, Labels& labels,
                    std::vector<QueueEntry>& queue_storage)
      : rules_(rules),
        graph_(rules.graph()),
        start_(start),
        end_(end),
        initial_(State::make(approach, start)),
        labels_(labels),
        queue_(queue_storage) {
    labels_.reset();
  }

  RouteResult run(std::uint64_t max_steps) {
    labels_.insert_or_assign(initial_, StateLabel{0.0, State{}, false});
    queue_.push({rules_.heuristic(start_, end_), 0.0, initial_});
    return settle_until_end(queue_, *this, max_steps);
  }

  // The steps of the settling loop.
  bool is_stale(const QueueEntry& entry) const {
    const StateLabel* label = labels_.find(entry.state);
    if (label == nullptr) {
      return entry.g > kUnreached;
    }
    // Superseded entries stay in the heap; one is skipped when its g exceeds its state's label by
    // more than 1e-9, that is, when a cheaper cost was recorded after it was pushed.
    return entry.g > label->cost + 1e-9;
  }

  bool reaches_end(const QueueEntry& entry) const { return entry.state.node == end_; }

  std::vector<std::uint32_t> path_of(const QueueEntry& entry) const { return path_to(entry.state); }

  void relax_from(const QueueEntry& entry) {
    const std::uint32_t u = entry.state.node;
    const std::int64_t u_osm_id = graph_.node_osm_id(u);
    for (const std::uint32_t edge : graph_.out_edges(u)) {
      const SearchEdge info = graph_.search_edge(edge);
      const std::uint32_t v = info.target;
      const std::optional<float> cost = rules_.open_edge_cost(info);
      if (!cost) {
        continue;
      }
      // A start without an approach has no previous id and is never blocked by a triple.
      if (entry.state.has_previous &&
          graph_.has_restriction_triple(entry.state.previous_osm_id, u_osm_id, graph_.node_osm_id(v))) {
        continue;
      }
      const std::optional<double> penalty = rules_.access_penalty(u, v, info.access, *cost);
      if (!penalty) {
        continue;
      }
      const double candidate = entry.g + static_cast<double>(*cost) + *penalty;
      const State next{u_osm_id, v, true};
      const StateLabel* label = labels_.find(next);
      // Example: g 10, cost 3 and penalty 0.5 give 13.5; a state labelled 15 is relabelled and
      // pushed with f = 13.5 + estimate, and its old entry becomes stale.
      const bool accept = label == nullptr ? candidate < kUnreached : candidate < label->cost - 1e-12;
      if (accept) {
        labels_.insert_or_assign(next, StateLabel{candidate, entry.state, true});
        queue_.push({candidate + rules_.heuristic(v, end_), candidate, next});
      }
    }
  }

 private:
  // Nodes from start to end, walking back from the end state.
  std::vector<std::uint32_t> path_to(State state) const {
    std::vector<std::uint32_t> nodes;
    // The size cap ends the walk even if the chain never reaches the initial state. When start
    // equals end, the initial state is taken first, the loop does not run and the path is the
    // start alone.
    while (!(state == initial_) && nodes.size() <= labels_.size()) {
      nodes.push_back(state.node);
      const StateLabel* label = labels_.find(state);
      if (label == nullptr || !label->has_pred) {
        break;
      }
      state = label->pred;
    }
    // The loop stops before the initial state, so its node, start_, is appended here.
    nodes.push_back(start_);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
  }

  const SearchRules& rules_;
  const MappedGraph& graph_;
  std::uint32_t start_;
  std::uint32_t end_;
  State initial_;
  Labels& labels_;
  BorrowedHeap<QueueEntry, LaterEntry> queue_;
};

}  // namespace

RouteResult triple_aware_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                                std::uint64_t max_steps, std::optional<std::int64_t> approach) {
  ThreadStorage& storage = thread_storage();
  RouteResult result =
      TripleAwareSearch(rules, start, end, approach, storage.labels, storage.queue).run(max_steps);
  // The path is already copied into the result, so trimming the storage here bounds what this
  // thread keeps.
  storage.labels.release_above(kKeptScratchBytes);
  release_above(storage.queue, kKeptScratchBytes);
  return result;
}

std::size_t triple_aware_scratch_bytes() {
  const ThreadStorage& storage = thread_storage();
  return storage.labels.slot_bytes() + storage.queue.capacity() * sizeof(QueueEntry);
}

}  // namespace tarnvel_routing::search
