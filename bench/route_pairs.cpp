// Routes random pairs of routable nodes of a graph file with the default
// electric-car profile and prints one line per pair: start, end, outcome
// ("ok", "no_route" or "step_budget"), search cost and node count. Two runs
// with the same seed on builds of different revisions can be compared line
// by line to see which routes a change of the search rules moves.
//
//   route_pairs GRAPH [PAIRS] [SEED]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "common/error.hpp"
#include "tarnvel_routing/config.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace {

using tarnvel_routing::MappedGraph;

constexpr std::uint64_t kMaxSteps = 2'000'000;

std::vector<std::uint32_t> routable_nodes(const MappedGraph& graph) {
  std::vector<std::uint32_t> nodes;
  for (std::uint32_t node = 0; node < graph.node_count(); ++node) {
    if (graph.in_main_component(node) && !graph.out_edges(node).empty()) {
      nodes.push_back(node);
    }
  }
  return nodes;
}

std::string outcome(const tarnvel_routing::RouteResult& result) {
  if (const auto* path = std::get_if<tarnvel_routing::RoutePath>(&result)) {
    return fmt::format("ok {:.6f} {}", path->cost, path->nodes.size());
  }
  const auto& error = std::get<tarnvel_routing::RouteFindError>(result);
  return error.kind() == tarnvel_routing::RouteFindError::Kind::no_route ? "no_route - -" : "step_budget - -";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fputs("usage: route_pairs GRAPH [PAIRS] [SEED]\n", stderr);
    return 2;
  }
  const std::uint64_t pairs = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20260101;
  auto graph = MappedGraph::open(argv[1]);
  if (!graph.ok()) {
    std::fputs(("Error: " + common::to_string(graph.error()) + "\n").c_str(), stderr);
    return 1;
  }
  const std::vector<std::uint32_t> nodes = routable_nodes(*graph);
  if (nodes.empty()) {
    std::fputs("Error: the graph has no routable node\n", stderr);
    return 1;
  }
  const tarnvel_routing::RoutingProfile profile =
      tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{});
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
  for (std::uint64_t i = 0; i < pairs; ++i) {
    const std::uint32_t start = nodes[pick(random)];
    const std::uint32_t end = nodes[pick(random)];
    const auto result =
        tarnvel_routing::find_route_with_approach(*graph, start, end, profile, kMaxSteps, std::nullopt);
    fmt::print("{} {} {}\n", start, end, outcome(result));
  }
  return 0;
}
