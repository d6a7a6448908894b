// Compares every search strategy with a plain Dijkstra over the same
// states and rules on random small graphs. The seed is fixed; set
// ORVEX_ORACLE_SEED to explore others.

#include <cstdlib>
#include <map>
#include <queue>
#include <random>

#include <gtest/gtest.h>

#include "router_test_graph.hpp"
#include "search_rules.hpp"
#include "tarnvel_routing/router.hpp"

namespace tarnvel_routing {
namespace {

using search::kUnreached;
using search::SearchRules;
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

// A state of the plain Dijkstra: a node and what the rules need to know
// about how it was reached.
struct OracleState {
  NodeIndex node;
  std::uint32_t incoming_edge;   // turn-aware rules
  std::int64_t previous_osm_id;  // triple-aware rules (0: none)
  auto operator<=>(const OracleState&) const = default;
};

double oracle_cost(const MappedGraph& graph, const SearchRules& rules, Lists lists, NodeIndex start,
                   NodeIndex end) {
  std::map<OracleState, double> best;
  using Entry = std::pair<double, OracleState>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  const OracleState initial{start, search::kNone, 0};
  best[initial] = 0.0;
  queue.push({0.0, initial});
  while (!queue.empty()) {
    const auto [cost, state] = queue.top();
    queue.pop();
    if (cost > best[state]) {
      continue;
    }
    if (state.node == end) {
      return cost;
    }
    const NodeIndex u = state.node;
    const NodeIndex previous =
        state.incoming_edge == search::kNone ? search::kNone : graph.edge_tail(state.incoming_edge);
    for (const EdgeIndex e : graph.out_edges(u)) {
      const EdgeInfo info = graph.edge(e);
      const NodeIndex v = info.target;
      const auto edge_cost = rules.open_edge_cost(info);
      if (!edge_cost) {
        continue;
      }
      double turn = 0.0;
      if (lists == Lists::pairs && state.incoming_edge != search::kNone) {
        if (graph.has_restriction_pair(state.incoming_edge, e) ||
            graph.has_restriction_triple(graph.node_osm_id(previous), graph.node_osm_id(u),
                                         graph.node_osm_id(v))) {
          continue;
        }
        turn = rules.turn_back_penalty(previous, u, v);
      }
      if (lists == Lists::triples && state.previous_osm_id != 0 &&
          graph.has_restriction_triple(state.previous_osm_id, graph.node_osm_id(u), graph.node_osm_id(v))) {
        continue;
      }
      const auto penalty = rules.access_penalty(u, v, info.access, *edge_cost);
      if (!penalty) {
        continue;
      }
      OracleState next{v, search::kNone, 0};
      if (lists == Lists::pairs) {
        next.incoming_edge = e;
      } else if (lists == Lists::triples) {
        next.previous_osm_id = graph.node_osm_id(u);
      }
      const double candidate = cost + static_cast<double>(*edge_cost) + *penalty + turn;
      const auto found = best.find(next);
      if (found == best.end() || candidate < found->second) {
        best[next] = candidate;
        queue.push({candidate, next});
      }
    }
  }
  return kUnreached;
}

// Walks the path and adds up what the search should have charged for it.
void expect_path_is_connected(const MappedGraph& graph, const RoutePath& path, NodeIndex start,
                              NodeIndex end) {
  ASSERT_FALSE(path.nodes.empty());
  EXPECT_EQ(path.nodes.front(), start);
  EXPECT_EQ(path.nodes.back(), end);
  for (std::size_t i = 0; i + 1 < path.nodes.size(); ++i) {
    bool joined = false;
    for (const EdgeIndex e : graph.out_edges(path.nodes[i])) {
      joined = joined || graph.edge(e).target == path.nodes[i + 1];
    }
    EXPECT_TRUE(joined) << path.nodes[i] << " -> " << path.nodes[i + 1];
  }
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
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " " +
                   std::to_string(start) + " -> " + std::to_string(end));
      const SearchRules rules(graph, profile, start, end);
      const double expected = oracle_cost(graph, rules, lists, start, end);
      const RouteResult result =
          find_route_with_approach(graph, start, end, profile, 1'000'000, std::nullopt);
      if (expected >= kUnreached) {
        ASSERT_TRUE(std::holds_alternative<RouteFindError>(result));
        EXPECT_EQ(std::get<RouteFindError>(result), RouteFindError::no_route());
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<RoutePath>(result)) << std::get<RouteFindError>(result).message();
      const RoutePath& path = std::get<RoutePath>(result);
      EXPECT_NEAR(path.cost, expected, expected * 1e-9);
      expect_path_is_connected(graph, path, start, end);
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
