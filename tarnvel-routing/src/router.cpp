/*
 * Runs a route search between two node ids and derives restricted areas around the endpoints. The
 * search variant depends on the graph's restrictions: any restriction pairs select turn-aware
 * search, no pairs and no triples select bidirectional search, and triples alone select
 * triple-aware search. A restricted area is grown by a depth-first walk over edges with access
 * codes 1 to 4. The walk goes forward along out-edges from the start and backward along in-edges
 * into the end, and stops at 10000 nodes.
 */
#include "tarnvel_routing/router.hpp"

#include <fmt/format.h>

#include "bidirectional_search.hpp"
#include "search_rules.hpp"
#include "triple_aware_search.hpp"
#include "turn_aware_search.hpp"

namespace tarnvel_routing {
namespace {

constexpr std::size_t kRestrictedAreaLimit = 10000;

// Codes 1 to 4 are restricted but passable. SearchRules::access_penalty treats 0 as open and 5 or
// above as closed.
bool is_restricted_but_passable(std::uint8_t access) { return access >= 1 && access <= 4; }

// A depth-first walk that grows a restricted area from one node.
class AreaWalk {
 public:
  // The origin is always in the area, even when none of its edges are restricted.
  explicit AreaWalk(std::uint32_t origin) : area_{origin}, stack_{origin} {}

  bool has_next() const { return !stack_.empty() && area_.size() < kRestrictedAreaLimit; }
  std::uint32_t next() {
    const std::uint32_t node = stack_.back();
    stack_.pop_back();
    return node;
  }
  // Takes in `node`, reached over an edge with the given access code;
  // false once the area is full.
  bool reach(std::uint8_t access, std::uint32_t node) {
    // Unrestricted edges and nodes already in the area return true so the walk goes on. Only new
    // nodes are pushed, so each node is expanded at most once.
    if (!is_restricted_but_passable(access) || !area_.insert(node).second) {
      return true;
    }
    // False when this insertion fills the area, so the caller stops with exactly
    // kRestrictedAreaLimit nodes.
    if (area_.size() >= kRestrictedAreaLimit) {
      return false;
    }
    stack_.push_back(node);
    return true;
  }
  RestrictedArea take() { return std::move(area_); }

 private:
  RestrictedArea area_;
  std::vector<std::uint32_t> stack_;
};

}  // namespace

std::string RouteFindError::message() const {
  if (kind_ == Kind::no_route) {
    return "No drivable route found between these points on the loaded map (disconnected network or "
           "impassable roads).";
  }
  return fmt::format(
      "Route search hit the step budget ({}). The trip may be too long for this limit\u2014try increasing "
      "MaxSteps or splitting into shorter legs.",
      max_steps_);
}

RestrictedArea private_island_from(const MappedGraph& graph, std::uint32_t node) {
  AreaWalk walk(node);
  while (walk.has_next()) {
    for (const std::uint32_t edge : graph.out_edges(walk.next())) {
      if (!walk.reach(graph.search_edge(edge).access, graph.edge_target(edge))) {
        return walk.take();
      }
    }
  }
  return walk.take();
}

// This mirrors private_island_from, but follows in-edges to their tails, collecting the restricted
// nodes that lead into `node`.
RestrictedArea private_island_to(const MappedGraph& graph, std::uint32_t node) {
  AreaWalk walk(node);
  while (walk.has_next()) {
    for (const auto& incoming : graph.in_edges(walk.next())) {
      if (!walk.reach(graph.search_edge(incoming.edge).access, incoming.tail)) {
        return walk.take();
      }
    }
  }
  return walk.take();
}

bool edge_is_terminus(const RestrictedArea& start_area, const RestrictedArea& end_area, std::uint32_t tail,
                      std::uint32_t head) {
  return start_area.contains(tail) || start_area.contains(head) || end_area.contains(tail) ||
         end_area.contains(head);
}

RouteResult find_route_with_approach(const MappedGraph& graph, std::uint32_t start, std::uint32_t end,
                                     const RoutingProfile& profile, std::uint64_t max_steps,
                                     std::optional<std::int64_t> approach) {
  // Out-of-range ids are reported as no route instead of being searched.
  if (start >= graph.node_count() || end >= graph.node_count()) {
    return RouteFindError::no_route();
  }
  // A single SearchRules serves whichever variant runs; it also sets up the thread's estimate memo
  // for this graph.
  const search::SearchRules rules(graph, profile, start, end);
  if (!graph.restriction_pairs().empty()) {
    return search::turn_aware_search(rules, start, end, max_steps, approach);
  }
  if (graph.restriction_triples().empty()) {
    return search::bidirectional_search(rules, start, end, max_steps);
  }
  return search::triple_aware_search(rules, start, end, max_steps, approach);
}

// Sums the scratch memory each search kind keeps on the calling thread between searches.
std::size_t search_scratch_bytes_kept() {
  return search::bidirectional_scratch_bytes() + search::turn_aware_scratch_bytes() +
         search::triple_aware_scratch_bytes() + search::estimate_scratch_bytes();
}

}  // namespace tarnvel_routing
