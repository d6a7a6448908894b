#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"

namespace tarnvel_routing {

// The cheapest path found by one search.
struct RoutePath {
  std::vector<std::uint32_t> nodes;  // start … end inclusive; [start] when start = end
  double cost = 0.0;                 // search cost, penalties included
  std::uint64_t steps = 0;           // heap pops, stale ones included
};

// Why a search found nothing.
class RouteFindError {
 public:
  enum class Kind { no_route, step_budget };

  static RouteFindError no_route() { return RouteFindError(Kind::no_route, 0); }
  static RouteFindError step_budget(std::uint64_t max_steps) {
    return RouteFindError(Kind::step_budget, max_steps);
  }

  Kind kind() const noexcept { return kind_; }
  std::uint64_t max_steps() const noexcept { return max_steps_; }
  // The text shown to users.
  std::string message() const;

  friend bool operator==(const RouteFindError&, const RouteFindError&) = default;

 private:
  RouteFindError(Kind kind, std::uint64_t max_steps) : kind_(kind), max_steps_(max_steps) {}
  Kind kind_;
  std::uint64_t max_steps_;
};

using RouteResult = std::variant<RoutePath, RouteFindError>;

// Nodes joined to a route's start or end by edges with access codes 1 … 4,
// where restricted roads may be used freely: at most 10000 nodes.
using RestrictedArea = std::unordered_set<std::uint32_t>;

// The start's area: the nodes reachable from `node` over such edges, so
// that a route may leave a gated area it starts in.
RestrictedArea private_island_from(const MappedGraph& graph, std::uint32_t node);
// The end's area: the nodes from which `node` is reachable over such edges
// (grown over incoming edges), so that a route may enter a gated area that
// holds its end, one-way roads included.
RestrictedArea private_island_to(const MappedGraph& graph, std::uint32_t node);

// Whether an edge from `tail` to `head` touches either restricted area.
bool edge_is_terminus(const RestrictedArea& start_area, const RestrictedArea& end_area, std::uint32_t tail,
                      std::uint32_t head);

// The cheapest path from `start` to `end` (both < node count) under the
// profile's costs, the access rules and the graph's turn restrictions,
// within `max_steps` heap pops. `approach` is the OSM id of the node the
// vehicle comes from when it reaches `start`, if known. The strategy is
// chosen by the restriction lists the graph carries: restriction pairs →
// the turn-aware search over (node, incoming edge) states; no lists → the
// bidirectional node search; triples only → the triple-aware search.
//
// Heap order: the turn-aware and bidirectional searches compare entries by
// their estimate f alone (a plain binary heap; entries with equal f leave
// in the heap's own order, which is deterministic for a given graph and
// query). The triple-aware search breaks ties by the larger node index,
// then the larger previous OSM id. Label arrays of the turn-aware and
// bidirectional searches, the triple-aware search's label map and every
// search's heap storage are kept per thread and reset in O(1) by
// generation stamps, so a short route costs what it visits; a node or edge
// index beyond the graph yields no route. Label arrays hold storage only
// for the index ranges searches touched, and a search that leaves more
// than a fixed amount of any one kind of storage behind gives it back
// (search_scratch_bytes_kept).
RouteResult find_route_with_approach(const MappedGraph& graph, std::uint32_t start, std::uint32_t end,
                                     const RoutingProfile& profile, std::uint64_t max_steps,
                                     std::optional<std::int64_t> approach);

// The scratch storage the calling thread keeps between searches, in bytes:
// bounded however large the searches it ran.
std::size_t search_scratch_bytes_kept();

}  // namespace tarnvel_routing
