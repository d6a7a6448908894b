#include "triple_aware_search.hpp"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace tarnvel_routing::search {
namespace {

struct State {
  std::optional<std::int64_t> previous_osm_id;
  std::uint32_t node;

  friend bool operator==(const State&, const State&) = default;
};

struct StateHash {
  std::size_t operator()(const State& state) const noexcept {
    const std::size_t id_hash =
        state.previous_osm_id ? std::hash<std::int64_t>{}(*state.previous_osm_id) : std::size_t{0x9e3779b9};
    return id_hash * 31u ^ std::hash<std::uint32_t>{}(state.node);
  }
};

struct StateLabel {
  double cost;
  std::optional<State> pred;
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
    return a.state.previous_osm_id < b.state.previous_osm_id;
  }
};

class TripleAwareSearch {
 public:
  TripleAwareSearch(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                    std::optional<std::int64_t> approach)
      : rules_(rules), graph_(rules.graph()), start_(start), end_(end), initial_{approach, start} {}

  RouteResult run(std::uint64_t max_steps) {
    labels_.emplace(initial_, StateLabel{0.0, std::nullopt});
    queue_.push({rules_.heuristic(start_, end_), 0.0, initial_});
    std::uint64_t steps = 0;
    while (true) {
      if (queue_.empty()) {
        return RouteFindError::no_route();
      }
      if (steps == max_steps) {
        return RouteFindError::step_budget(max_steps);
      }
      const QueueEntry entry = queue_.top();
      queue_.pop();
      ++steps;
      if (is_stale(entry)) {
        continue;
      }
      if (entry.state.node == end_) {
        return RoutePath{path_to(entry.state), entry.g, steps};
      }
      relax_from(entry);
    }
  }

 private:
  bool is_stale(const QueueEntry& entry) const {
    const auto found = labels_.find(entry.state);
    if (found == labels_.end()) {
      return entry.g > kUnreached;
    }
    return entry.g > found->second.cost + 1e-9;
  }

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
      if (entry.state.previous_osm_id &&
          graph_.has_restriction_triple(*entry.state.previous_osm_id, u_osm_id, graph_.node_osm_id(v))) {
        continue;
      }
      const std::optional<double> penalty = rules_.access_penalty(u, v, info.access, *cost);
      if (!penalty) {
        continue;
      }
      const double candidate = entry.g + static_cast<double>(*cost) + *penalty;
      const State next{u_osm_id, v};
      const auto found = labels_.find(next);
      const bool accept = found == labels_.end() ? candidate < kUnreached : candidate < found->second.cost - 1e-12;
      if (accept) {
        labels_.insert_or_assign(next, StateLabel{candidate, entry.state});
        queue_.push({candidate + rules_.heuristic(v, end_), candidate, next});
      }
    }
  }

  std::vector<std::uint32_t> path_to(State state) const {
    std::vector<std::uint32_t> nodes;
    while (!(state == initial_) && nodes.size() <= labels_.size()) {
      nodes.push_back(state.node);
      const auto found = labels_.find(state);
      if (found == labels_.end() || !found->second.pred) {
        break;
      }
      state = *found->second.pred;
    }
    nodes.push_back(start_);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
  }

  const SearchRules& rules_;
  const MappedGraph& graph_;
  std::uint32_t start_;
  std::uint32_t end_;
  State initial_;
  std::unordered_map<State, StateLabel, StateHash> labels_;
  std::priority_queue<QueueEntry, std::vector<QueueEntry>, LaterEntry> queue_;
};

}  // namespace

RouteResult triple_aware_search(const SearchRules& rules, std::uint32_t start, std::uint32_t end,
                                std::uint64_t max_steps, std::optional<std::int64_t> approach) {
  return TripleAwareSearch(rules, start, end, approach).run(max_steps);
}

}  // namespace tarnvel_routing::search
