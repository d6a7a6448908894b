// Compares every search strategy with a plain Dijkstra over the same
// states on random small graphs, with the rules written out again here
// from their definition, and checks that each found path is drivable
// under those rules at the reported cost. The seed is fixed; set
// ORVEX_ORACLE_SEED to explore others.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "router_test_graph.hpp"
#include "tarnvel_routing/router.hpp"

namespace tarnvel_routing {
namespace {

constexpr double kUnreached = std::numeric_limits<double>::max();
using testing::TestGraph;

std::uint64_t oracle_seed() {
  const char* text = std::getenv("ORVEX_ORACLE_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 20261212u;
}

enum class Lists { none, pairs, triples };

TestGraph random_graph(std::mt19937_64& random, Lists lists) {
  TestGraph graph;
  const int node_count = std::uniform_int_distribution<int>(8, 40)(random);
  std::uniform_real_distribution<double> coordinate(0.0, 0.01);
  for (int i = 0; i < node_count; ++i) {
    graph.nodes.push_back({47.0 + coordinate(random), 9.5 + coordinate(random)});
  }
  std::uniform_int_distribution<int> pick_node(0, node_count - 1);
  std::uniform_int_distribution<int> out_degree(0, 4);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> pick_class(0, 14);
  std::uniform_real_distribution<double> detour(1.0, 1.6);
  for (NodeIndex from = 0; from < static_cast<NodeIndex>(node_count); ++from) {
    const int degree = out_degree(random);
    for (int k = 0; k < degree; ++k) {
      const auto to = static_cast<NodeIndex>(pick_node(random));
      testing::TestEdge edge{from, to};
      const int roll = percent(random);
      edge.access = roll < 75 ? 0 : static_cast<std::uint8_t>(1 + roll % 7);
      const int road_class = pick_class(random);
      edge.road_class =
          road_class == 14 ? "none" : kRoadClassNames[static_cast<std::size_t>(road_class)].data();
      edge.length_m = static_cast<float>(graph.great_circle_m(from, to) * detour(random));
      graph.edges.push_back(edge);
    }
  }
  if (lists == Lists::pairs) {
    // Pairs of an edge into a node and an edge out of it.
    for (std::size_t w = 0; w < graph.edges.size(); ++w) {
      for (std::size_t e = 0; e < graph.edges.size(); ++e) {
        if (graph.edges[w].to == graph.edges[e].from && percent(random) < 15) {
          graph.pairs.push_back({static_cast<EdgeIndex>(w), static_cast<EdgeIndex>(e)});
        }
      }
    }
    graph.pairs.push_back({0xFFFFFFF0u, 0xFFFFFFF1u});  // keeps the list non-empty
  }
  if (lists != Lists::none) {
    for (const auto& in : graph.edges) {
      for (const auto& out : graph.edges) {
        if (in.to == out.from && percent(random) < 15) {
          graph.triples.push_back(
              {TestGraph::osm_id(in.from), TestGraph::osm_id(in.to), TestGraph::osm_id(out.to)});
        }
      }
    }
    graph.triples.push_back({-1, -2, -3});
  }
  return graph;
}

// The search rules written out again from their definition, without the
// router's code: edge costs from the profile's compute_cost_inline on the
// decoded edge, restricted-access areas by walks over all edges (the end's
// over incoming ones), the admission table, restriction pairs and triples,
// the approach, and the turn-back rule with its own bearings.
class OracleRules {
 public:
  // A search state: a node and what the rules need to know about how it
  // was reached.
  struct State {
    NodeIndex node = 0;
    EdgeIndex incoming_edge = kNoIndex;        // turn-aware rules
    std::optional<std::int64_t> previous_osm;  // triple-aware rules
    auto operator<=>(const State&) const = default;
  };

  OracleRules(const MappedGraph& graph, const RoutingProfile& profile, Lists lists, NodeIndex start,
              NodeIndex end, std::optional<std::int64_t> approach)
      : graph_(graph),
        profile_(profile),
        lists_(lists),
        start_(start),
        approach_(lists == Lists::none ? std::nullopt : approach),
        start_area_(area(start, /*outgoing=*/true)),
        end_area_(area(end, /*outgoing=*/false)) {}

  State initial() const {
    State state{start_, kNoIndex, std::nullopt};
    if (lists_ == Lists::pairs && approach_) {
      state.incoming_edge = graph_.incoming_edge_idx_from_source_osm(start_, *approach_).value_or(kNoIndex);
    }
    if (lists_ == Lists::triples) {
      state.previous_osm = approach_;
    }
    return state;
  }

  State next(const State& state, EdgeIndex e) const {
    return State{graph_.edge(e).target, lists_ == Lists::pairs ? e : kNoIndex,
                 lists_ == Lists::triples ? std::optional(graph_.node_osm_id(state.node)) : std::nullopt};
  }

  // What taking edge e from `state` adds to the cost, or nothing when the
  // rules forbid it.
  std::optional<double> step(const State& state, EdgeIndex e) const {
    const EdgeInfo info = graph_.edge(e);
    const NodeIndex u = state.node;
    const NodeIndex v = info.target;
    const float cost =
        std::visit([&info](const auto& p) { return p.compute_cost_inline(profile_edge(info)); }, profile_);
    if (cost >= std::numeric_limits<float>::max() || forbidden_turn(state, e, v)) {
      return std::nullopt;
    }
    const bool terminus =
        start_area_.contains(u) || start_area_.contains(v) || end_area_.contains(u) || end_area_.contains(v);
    double penalty = 0.0;
    if (info.access >= 5 || (info.access == 4 && !terminus)) {
      return std::nullopt;
    }
    if (info.access >= 1 && info.access <= 3 && !terminus) {
      penalty = 9.0 * static_cast<double>(cost);
    }
    return static_cast<double>(cost) + penalty + turn_back(state, v);
  }

 private:
  std::int64_t osm(NodeIndex node) const { return graph_.node_osm_id(node); }

  // The nodes joined to `origin` by access 1 … 4 edges: reachable from it
  // (outgoing) or reaching it (incoming).
  std::set<NodeIndex> area(NodeIndex origin, bool outgoing) const {
    std::set<NodeIndex> nodes{origin};
    std::vector<NodeIndex> open{origin};
    while (!open.empty()) {
      const NodeIndex x = open.back();
      open.pop_back();
      for (EdgeIndex e = 0; e < graph_.edge_count(); ++e) {
        const EdgeInfo info = graph_.edge(e);
        const NodeIndex tail = graph_.edge_tail(e);
        const NodeIndex near = outgoing ? tail : info.target;
        const NodeIndex far = outgoing ? info.target : tail;
        if (near == x && info.access >= 1 && info.access <= 4 && nodes.insert(far).second) {
          open.push_back(far);
        }
      }
    }
    return nodes;
  }

  bool forbidden_turn(const State& state, EdgeIndex e, NodeIndex v) const {
    const NodeIndex u = state.node;
    if (lists_ == Lists::pairs) {
      if (state.incoming_edge == kNoIndex) {
        return approach_ && has_triples() && graph_.has_restriction_triple(*approach_, osm(u), osm(v));
      }
      return graph_.has_restriction_pair(state.incoming_edge, e) ||
             (has_triples() &&
              graph_.has_restriction_triple(osm(graph_.edge_tail(state.incoming_edge)), osm(u), osm(v)));
    }
    if (lists_ == Lists::triples) {
      return state.previous_osm && graph_.has_restriction_triple(*state.previous_osm, osm(u), osm(v));
    }
    return false;
  }

  bool has_triples() const { return !graph_.restriction_triples().empty(); }

  double bearing_deg(NodeIndex a, NodeIndex b) const {
    const auto from = graph_.node_lat_lon(a);
    const auto to = graph_.node_lat_lon(b);
    const double phi1 = static_cast<double>(from.lat) * common::kDegToRad;
    const double phi2 = static_cast<double>(to.lat) * common::kDegToRad;
    const double delta_lambda =
        (static_cast<double>(to.lon) - static_cast<double>(from.lon)) * common::kDegToRad;
    const double theta = std::atan2(
        std::sin(delta_lambda) * std::cos(phi2),
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(delta_lambda));
    return std::fmod(theta * 57.29577951308232 + 360.0, 360.0);
  }

  // 500 for a turn back of more than 150 degrees at a node with three or
  // more outgoing edges, when the incoming edge is known.
  double turn_back(const State& state, NodeIndex v) const {
    if (lists_ != Lists::pairs || state.incoming_edge == kNoIndex ||
        graph_.out_edges(state.node).size() < 3) {
      return 0.0;
    }
    double delta = std::fmod(
        std::abs(bearing_deg(graph_.edge_tail(state.incoming_edge), state.node) - bearing_deg(state.node, v)),
        360.0);
    if (delta > 180.0) {
      delta = 360.0 - delta;
    }
    return delta > 150.0 ? 500.0 : 0.0;
  }

  const MappedGraph& graph_;
  const RoutingProfile& profile_;
  Lists lists_;
  NodeIndex start_;
  std::optional<std::int64_t> approach_;
  std::set<NodeIndex> start_area_;
  std::set<NodeIndex> end_area_;
};

// The cheapest cost from start to end by a plain Dijkstra over the
// oracle's states.
double oracle_cost(const MappedGraph& graph, const OracleRules& rules, NodeIndex end) {
  using State = OracleRules::State;
  std::map<State, double> best;
  using Entry = std::pair<double, State>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  best[rules.initial()] = 0.0;
  queue.push({0.0, rules.initial()});
  while (!queue.empty()) {
    const auto [cost, state] = queue.top();
    queue.pop();
    if (cost > best[state]) {
      continue;
    }
    if (state.node == end) {
      return cost;
    }
    for (const EdgeIndex e : graph.out_edges(state.node)) {
      const auto added = rules.step(state, e);
      if (!added) {
        continue;
      }
      const State next = rules.next(state, e);
      const double candidate = cost + *added;
      const auto found = best.find(next);
      if (found == best.end() || candidate < found->second) {
        best[next] = candidate;
        queue.push({candidate, next});
      }
    }
  }
  return kUnreached;
}

// The cheapest way to drive exactly the found node path under the rules,
// over every choice of parallel edges; kUnreached when the rules allow no
// way along it (a forbidden turn, a closed edge, or no edge at all).
double cost_along(const MappedGraph& graph, const OracleRules& rules, const std::vector<NodeIndex>& nodes) {
  using State = OracleRules::State;
  std::map<State, double> reached{{rules.initial(), 0.0}};
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    std::map<State, double> following;
    for (const auto& [state, cost] : reached) {
      for (const EdgeIndex e : graph.out_edges(state.node)) {
        if (graph.edge(e).target != nodes[i + 1]) {
          continue;
        }
        if (const auto added = rules.step(state, e)) {
          const State next = rules.next(state, e);
          const auto found = following.find(next);
          if (found == following.end() || cost + *added < found->second) {
            following[next] = cost + *added;
          }
        }
      }
    }
    reached = std::move(following);
  }
  double cheapest = kUnreached;
  for (const auto& [state, cost] : reached) {
    cheapest = std::min(cheapest, cost);
  }
  return cheapest;
}

// Somewhere to come from at the start: mostly a node with an edge into it,
// sometimes one without (no incoming edge matches), sometimes none at all.
std::optional<std::int64_t> random_approach(const MappedGraph& graph, NodeIndex start,
                                            std::mt19937_64& random) {
  const int roll = std::uniform_int_distribution<int>(0, 9)(random);
  if (roll < 3) {
    return std::nullopt;
  }
  std::vector<NodeIndex> tails;
  for (const auto& incoming : graph.in_edges(start)) {
    tails.push_back(incoming.tail);
  }
  if (roll < 5 || tails.empty()) {
    return TestGraph::osm_id(std::uniform_int_distribution<NodeIndex>(0, graph.node_count() - 1)(random));
  }
  return graph.node_osm_id(tails[std::uniform_int_distribution<std::size_t>(0, tails.size() - 1)(random)]);
}

void compare_with_oracle(Lists lists, const RoutingProfile& profile) {
  const std::uint64_t seed = oracle_seed() + static_cast<std::uint64_t>(lists);
  std::mt19937_64 random(seed);
  int routes_found = 0;
  for (int round = 0; round < 40; ++round) {
    TestGraph fixture = random_graph(random, lists);
    const MappedGraph graph = fixture.build();
    std::uniform_int_distribution<NodeIndex> pick(0, graph.node_count() - 1);
    for (int query = 0; query < 25; ++query) {
      const NodeIndex start = pick(random);
      const NodeIndex end = pick(random);
      const std::optional<std::int64_t> approach = random_approach(graph, start, random);
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " " +
                   std::to_string(start) + " -> " + std::to_string(end) + " approach " +
                   (approach ? std::to_string(*approach) : "none"));
      const OracleRules rules(graph, profile, lists, start, end, approach);
      const double expected = oracle_cost(graph, rules, end);
      const RouteResult result = find_route_with_approach(graph, start, end, profile, 1'000'000, approach);
      if (expected >= kUnreached) {
        ASSERT_TRUE(std::holds_alternative<RouteFindError>(result));
        EXPECT_EQ(std::get<RouteFindError>(result), RouteFindError::no_route());
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<RoutePath>(result)) << std::get<RouteFindError>(result).message();
      const RoutePath& path = std::get<RoutePath>(result);
      EXPECT_NEAR(path.cost, expected, expected * 1e-9);
      ASSERT_FALSE(path.nodes.empty());
      EXPECT_EQ(path.nodes.front(), start);
      EXPECT_EQ(path.nodes.back(), end);
      // The path itself must be drivable under the rules, at the cost the
      // search reported.
      EXPECT_NEAR(cost_along(graph, rules, path.nodes), path.cost, expected * 1e-9)
          << ::testing::PrintToString(path.nodes);
      ++routes_found;
    }
  }
  // The random graphs must exercise real routes, not only failures.
  EXPECT_GT(routes_found, 200);
}

const RoutingProfile kEv = EvProfile::from_config(EvConfig{});
const RoutingProfile kCarFastest = CarProfile::with_builtin_tables("car", false);

TEST(RouterOracleTest, BidirectionalMatchesDijkstra) {
  compare_with_oracle(Lists::none, kEv);
  compare_with_oracle(Lists::none, kCarFastest);
}

TEST(RouterOracleTest, TurnAwareMatchesDijkstra) {
  compare_with_oracle(Lists::pairs, kEv);
  compare_with_oracle(Lists::pairs, kCarFastest);
}

TEST(RouterOracleTest, TripleAwareMatchesDijkstra) {
  compare_with_oracle(Lists::triples, kEv);
  compare_with_oracle(Lists::triples, kCarFastest);
}

}  // namespace
}  // namespace tarnvel_routing
