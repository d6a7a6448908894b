#include "bidirectional_search.hpp"

#include <algorithm>
#include <vector>

#include "common/logging.hpp"
#include "search_heap.hpp"
#include "stamped_array.hpp"

namespace tarnvel_routing::search {
namespace {

constexpr std::uint64_t kPostMeetingExpansions = 1'200'000;

// One direction's label of a node: its distance, the neighbour it was
// reached from (towards this direction's origin), and whether it is settled.
struct NodeLabel {
  double dist = kUnreached;
  std::uint32_t pred = kNone;
  bool settled = false;
};

struct QueueEntry {
  double f;
  std::uint32_t node;
};

// Min-heap on f; entries with equal f come out in the binary heap's own
// order (deterministic for a given graph and query), which is the cheapest
// to keep.
struct LaterEstimate {
  bool operator()(const QueueEntry& a, const QueueEntry& b) const { return a.f > b.f; }
};

using Queue = BorrowedHeap<QueueEntry, LaterEstimate>;

// What one direction keeps per thread between searches.
struct DirectionStorage {
  StampedArray<NodeLabel> labels;
  std::vector<QueueEntry> queue;

  void release_above(std::size_t limit) {
    labels.release_above(limit);
    search::release_above(queue, limit);
  }
  std::size_t bytes() const { return labels.page_bytes() + queue.capacity() * sizeof(QueueEntry); }
};

// The search state of one direction.
struct Direction {
  StampedArray<NodeLabel>& labels;
  Queue queue;
  std::uint32_t origin;  // start for the forward search, end for the backward one
  std::uint32_t goal;

  NodeLabel label(std::uint32_t node) const { return labels.get_or(node, NodeLabel{}); }
  double top_estimate() const { return queue.empty() ? kUnreached : queue.top().f; }
};

// The storage of both directions, kept by each thread between searches.
struct ThreadStorage {
  DirectionStorage forward;
  DirectionStorage backward;
};

ThreadStorage& thread_storage() {
  thread_local ThreadStorage storage;
  return storage;
}

enum class LoopEnd { proven, exhausted, post_meeting_limit, queues_empty };

class BidirectionalSearch {
 public:
  BidirectionalSearch(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                      DirectionStorage& forward_storage, DirectionStorage& backward_storage)
      : rules_(rules),
        graph_(rules.graph()),
        start_(start),
        end_(end),
        forward_{forward_storage.labels, Queue(forward_storage.queue), start, end},
        backward_{backward_storage.labels, Queue(backward_storage.queue), end, start},
        log_(common::logging::logger("tarnvel_routing::router")) {
    forward_.labels.reset(graph_.node_count());
    backward_.labels.reset(graph_.node_count());
  }

  RouteResult run(std::uint64_t max_steps) {
    seed(forward_);
    seed(backward_);
    const LoopEnd ending = expand_until_done(max_steps);
    return finish(ending, max_steps);
  }

 private:
  void seed(Direction& direction) {
    direction.labels.set(direction.origin, NodeLabel{0.0, kNone, false});
    direction.queue.push({rules_.heuristic(direction.origin, direction.goal), direction.origin});
  }

  LoopEnd expand_until_done(std::uint64_t max_steps) {
    while (true) {
      if (forward_.queue.empty() && backward_.queue.empty()) {
        return LoopEnd::queues_empty;
      }
      if (steps_ >= max_steps) {
        log_->info("Route search hit step limit ({} steps)", max_steps);
        return LoopEnd::exhausted;
      }
      const double forward_top = forward_.top_estimate();
      const double backward_top = backward_.top_estimate();
      if (best_cost_ < kUnreached && best_cost_ <= forward_top && best_cost_ <= backward_top) {
        return LoopEnd::proven;
      }
      if (met_ && steps_ > first_meeting_steps_ + kPostMeetingExpansions) {
        log_->info("Bidirectional A*: stopping after {} post-meeting expansions (best cost {:.1f})",
                   kPostMeetingExpansions, best_cost_);
        return LoopEnd::post_meeting_limit;
      }
      if (expands_forward(forward_top, backward_top)) {
        expand(forward_, backward_, /*forward=*/true);
      } else {
        expand(backward_, forward_, /*forward=*/false);
      }
    }
  }

  // The forward side is expanded when the backward heap is empty or its top
  // is not below the forward top (equal estimates go forward), but never
  // when the forward heap is empty: an infinite estimate on the backward
  // top is not below the value that stands for an empty forward heap.
  bool expands_forward(double forward_top, double backward_top) const {
    if (forward_.queue.empty()) {
      return false;
    }
    return backward_.queue.empty() || backward_top >= forward_top;
  }

  void expand(Direction& here, const Direction& other, bool forward) {
    const QueueEntry entry = here.queue.top();
    here.queue.pop();
    ++steps_;
    const std::uint32_t x = entry.node;
    NodeLabel label = here.label(x);
    if (label.settled) {
      return;
    }
    label.settled = true;
    here.labels.set(x, label);
    const double other_dist = other.label(x).dist;
    if (other_dist < kUnreached) {
      const double meeting = forward ? label.dist + other_dist : other_dist + label.dist;
      if (meeting < best_cost_) {
        best_cost_ = meeting;
        meeting_node_ = x;
        if (!met_) {
          met_ = true;
          first_meeting_steps_ = steps_;
        }
      }
    }
    if (forward) {
      prefetch_heads(here, x);
      for (const std::uint32_t edge : graph_.out_edges(x)) {
        const SearchEdge info = graph_.search_edge(edge);
        relax(here, x, info.target, x, info.target, info);
      }
    } else {
      prefetch_tails(here, x);
      for (const auto& incoming : graph_.in_edges(x)) {
        const SearchEdge info = graph_.search_edge(incoming.edge);
        relax(here, x, incoming.tail, incoming.tail, x, info);
      }
    }
  }

  // Starts fetching the labels the forward relaxation of x reads, so that
  // their cache misses overlap instead of following one another.
  void prefetch_heads(const Direction& here, std::uint32_t x) const {
    for (const std::uint32_t edge : graph_.out_edges(x)) {
      const std::uint32_t head = graph_.edge_target(edge);
      if (head < graph_.node_count()) {
        here.labels.prefetch(head);
      }
    }
  }

  // The same for the backward relaxation: the incoming edges' records and
  // their tails' labels.
  void prefetch_tails(const Direction& here, std::uint32_t x) const {
    for (const auto& incoming : graph_.in_edges(x)) {
      graph_.prefetch_edge(incoming.edge);
      if (incoming.tail < graph_.node_count()) {
        here.labels.prefetch(incoming.tail);
      }
    }
  }

  // Relaxes the edge tail → head, reached from `from` and leading to `to`
  // in this direction's sense.
  void relax(Direction& here, std::uint32_t from, std::uint32_t to, std::uint32_t tail, std::uint32_t head,
             const SearchEdge& info) {
    if (to >= graph_.node_count()) {
      return;  // a malformed file's edge leading nowhere
    }
    const std::optional<float> cost = rules_.open_edge_cost(info);
    if (!cost) {
      return;
    }
    const std::optional<double> penalty = rules_.access_penalty(tail, head, info.access, *cost);
    if (!penalty) {
      return;
    }
    const double candidate = here.label(from).dist + static_cast<double>(*cost) + *penalty;
    NodeLabel target = here.label(to);
    if (candidate < target.dist) {
      target.dist = candidate;
      target.pred = from;
      here.labels.set(to, target);
      here.queue.push({candidate + rules_.heuristic(to, here.goal), to});
    }
  }

  // The predecessor chain of `node` in one direction, `node` first; empty
  // when the chain breaks before reaching the direction's origin.
  std::vector<std::uint32_t> chain(const Direction& direction, std::uint32_t node) const {
    std::vector<std::uint32_t> nodes{node};
    const std::size_t limit = graph_.node_count();
    while (node != direction.origin) {
      node = direction.label(node).pred;
      if (node == kNone || nodes.size() > limit) {
        return {};
      }
      nodes.push_back(node);
    }
    return nodes;
  }

  RouteResult finish(LoopEnd ending, std::uint64_t max_steps) const {
    if (meeting_node_ != kNone && best_cost_ < kUnreached) {
      std::vector<std::uint32_t> nodes = chain(forward_, meeting_node_);
      std::reverse(nodes.begin(), nodes.end());
      std::vector<std::uint32_t> towards_end = backward_chain(meeting_node_);
      nodes.insert(nodes.end(), towards_end.begin() + 1, towards_end.end());
      if (nodes.empty() || nodes.front() != start_ || nodes.back() != end_) {
        return RouteFindError::no_route();
      }
      return RoutePath{std::move(nodes), best_cost_, steps_};
    }
    const double forward_end = forward_.label(end_).dist;
    if (forward_end < kUnreached) {
      log_->info("Forward search DID reach end node with cost={:.1f}, using forward-only path", forward_end);
      std::vector<std::uint32_t> nodes = chain(forward_, end_);
      if (nodes.empty()) {
        return RouteFindError::no_route();
      }
      std::reverse(nodes.begin(), nodes.end());
      return RoutePath{std::move(nodes), forward_end, steps_};
    }
    if (ending == LoopEnd::exhausted) {
      return RouteFindError::step_budget(max_steps);
    }
    return RouteFindError::no_route();
  }

  // The backward predecessor chain from `node` onwards until it ends.
  std::vector<std::uint32_t> backward_chain(std::uint32_t node) const {
    std::vector<std::uint32_t> nodes{node};
    const std::size_t limit = graph_.node_count();
    while (nodes.size() <= limit) {
      node = backward_.label(node).pred;
      if (node == kNone) {
        break;
      }
      nodes.push_back(node);
    }
    return nodes;
  }

  const SearchRules& rules_;
  const MappedGraph& graph_;
  std::uint32_t start_;
  std::uint32_t end_;
  Direction forward_;
  Direction backward_;
  std::shared_ptr<spdlog::logger> log_;
  std::uint64_t steps_ = 0;
  double best_cost_ = kUnreached;
  std::uint32_t meeting_node_ = kNone;
  bool met_ = false;
  std::uint64_t first_meeting_steps_ = 0;
};

}  // namespace

RouteResult bidirectional_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                                 std::uint64_t max_steps) {
  DirectionStorage& forward_storage = thread_storage().forward;
  DirectionStorage& backward_storage = thread_storage().backward;
  RouteResult result =
      BidirectionalSearch(rules, start, end, forward_storage, backward_storage).run(max_steps);
  forward_storage.release_above(kKeptScratchBytes);
  backward_storage.release_above(kKeptScratchBytes);
  return result;
}

std::size_t bidirectional_scratch_bytes() {
  return thread_storage().forward.bytes() + thread_storage().backward.bytes();
}

}  // namespace tarnvel_routing::search
