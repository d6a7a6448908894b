#include "tarnvel_routing/router.hpp"

#include <fmt/format.h>

#include "bidirectional_search.hpp"
#include "search_rules.hpp"
#include "triple_aware_search.hpp"
#include "turn_aware_search.hpp"

namespace tarnvel_routing {
namespace {

constexpr std::size_t kRestrictedAreaLimit = 10000;

bool is_restricted_but_passable(std::uint8_t access) { return access >= 1 && access <= 4; }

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
  RestrictedArea area{node};
  std::vector<std::uint32_t> stack{node};
  while (!stack.empty() && area.size() < kRestrictedAreaLimit) {
    const std::uint32_t u = stack.back();
    stack.pop_back();
    for (const std::uint32_t edge : graph.out_edges(u)) {
      const EdgeInfo info = graph.edge(edge);
      if (!is_restricted_but_passable(info.access) || !area.insert(info.target).second) {
        continue;
      }
      if (area.size() >= kRestrictedAreaLimit) {
        return area;
      }
      stack.push_back(info.target);
    }
  }
  return area;
}

bool edge_is_terminus(const RestrictedArea& start_area, const RestrictedArea& end_area, std::uint32_t tail,
                      std::uint32_t head) {
  return start_area.contains(tail) || start_area.contains(head) || end_area.contains(tail) ||
         end_area.contains(head);
}

RouteResult find_route_with_approach(const MappedGraph& graph, std::uint32_t start, std::uint32_t end,
                                     const RoutingProfile& profile, std::uint64_t max_steps,
                                     std::optional<std::int64_t> approach) {
  if (start >= graph.node_count() || end >= graph.node_count()) {
    return RouteFindError::no_route();
  }
  const search::SearchRules rules(graph, profile, start, end);
  if (!graph.restriction_pairs().empty()) {
    return search::turn_aware_search(rules, start, end, max_steps, approach);
  }
  if (graph.restriction_triples().empty()) {
    return search::bidirectional_search(rules, start, end, max_steps);
  }
  return search::triple_aware_search(rules, start, end, max_steps, approach);
}

}  // namespace tarnvel_routing
