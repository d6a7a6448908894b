/*
 * Turns a chain of overlay candidates into one road path. For each candidate it adds a leg to the
 * candidate's entry node and another on to its exit node, then a final leg to spine_end. Legs come
 * from LegSource, which goes through find_leg with an optional cache keyed in part by a profile
 * fingerprint. Each leg after the first is searched with an approach: the OSM id of the node the
 * previous leg arrived from. Leg nodes are concatenated and their costs and steps summed, and the
 * first failing leg ends stitching with its error.
 */
#include "spine_overlay/stitch.hpp"

#include <fmt/format.h>

#include "spine_overlay/leg_cache.hpp"
#include "spine_overlay/path_join.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutePath;
using tarnvel_routing::RoutingProfile;

// Adds a leg to the stitched route, joining its nodes at the shared junction.
void append_leg(RoutePath& stitched, const RoutePath& leg) {
  concat_u32(stitched.nodes, leg.nodes);
  stitched.cost += leg.cost;
  stitched.steps += leg.steps;
}

// The node a leg arrived from at its end, for the next leg's approach.
std::optional<std::int64_t> approach_after(const MappedGraph& graph,
                                           const std::optional<RoutePath>& previous) {
  // With no earlier leg, or one made of a single node, there is no arrival direction, so the
  // search runs without approach.
  if (!previous || previous->nodes.size() < 2) {
    return std::nullopt;
  }
  // The node just before the leg's last node, given as its OSM id.
  return graph.node_osm_id(previous->nodes[previous->nodes.size() - 2]);
}

// The legs of one stitched route: searched, or taken from the cache of
// legs when one is given.
class LegSource {
 public:
  LegSource(const MappedGraph& graph, const RoutingProfile& profile, LegCache* cache)
      : graph_(graph),
        profile_(profile),
        cache_(cache),
        fingerprint_(cache != nullptr ? profile_fingerprint(profile) : std::string()) {}

  const MappedGraph& graph() const { return graph_; }

  common::Result<RoutePath> leg(std::uint32_t from, std::uint32_t to, std::uint64_t max_steps,
                                std::optional<std::int64_t> approach) const {
    auto found = find_leg(cache_, fingerprint_, graph_, profile_, from, to, max_steps, approach);
    if (const auto* error = std::get_if<tarnvel_routing::RouteFindError>(&found)) {
      return route_err(*error);
    }
    return std::get<RoutePath>(std::move(found));
  }

 private:
  const MappedGraph& graph_;
  // Held by reference, so the graph and the profile must outlive the LegSource.
  const RoutingProfile& profile_;
  LegCache* cache_;
  std::string fingerprint_;
};

// Runs one leg and adds it to the stitched route; remembers it as the
// previous leg.
common::Status add_leg(const LegSource& legs, std::uint32_t from, std::uint32_t to, std::uint64_t max_steps,
                       RoutePath& stitched, std::optional<RoutePath>& previous) {
  auto leg = legs.leg(from, to, max_steps, approach_after(legs.graph(), previous));
  if (!leg.ok()) {
    return std::move(leg).error();
  }
  append_leg(stitched, *leg);
  // previous is replaced only after appending, so the next leg's approach comes from this one.
  previous = std::move(leg).value();
  return {};
}

}  // namespace

common::Error route_err(const tarnvel_routing::RouteFindError& error) {
  return common::Error(error.message());
}

// Searches directly, without the leg cache, and turns a search error into a common::Error carrying
// its message.
common::Result<RoutePath> route_leg(const MappedGraph& graph, const RoutingProfile& profile,
                                    std::uint32_t from, std::uint32_t to, std::uint64_t max_steps,
                                    std::optional<std::int64_t> approach) {
  auto found = tarnvel_routing::find_route_with_approach(graph, from, to, profile, max_steps, approach);
  if (const auto* error = std::get_if<tarnvel_routing::RouteFindError>(&found)) {
    return route_err(*error);
  }
  return std::get<RoutePath>(std::move(found));
}

common::Result<RoutePath> stitch_spine_route(const MappedGraph& graph, const SpineOverlay& overlay,
                                             const RoutingProfile& profile, std::uint32_t spine_start,
                                             std::uint32_t spine_end,
                                             const std::vector<std::uint32_t>& cluster_path,
                                             const std::vector<std::uint32_t>& candidate_path,
                                             std::uint64_t max_steps, LegCache* cache) {
  if (cluster_path.empty()) {
    return common::Error("empty cluster path");
  }
  // A path through n clusters crosses n - 1 candidates; for example, 3 clusters need 2 candidate
  // indices.
  if (cluster_path.size() != candidate_path.size() + 1) {
    return common::Error(fmt::format("cluster path length {} does not match {} hops", cluster_path.size(),
                                     candidate_path.size()));
  }
  const LegSource legs(graph, profile, cache);
  RoutePath stitched;
  // With a single cluster there are no hops, and the route is one leg with no approach.
  if (candidate_path.empty()) {
    auto leg = legs.leg(spine_start, spine_end, max_steps, std::nullopt);
    if (!leg.ok()) {
      return std::move(leg).error();
    }
    append_leg(stitched, *leg);
    return stitched;
  }
  std::optional<RoutePath> previous;
  std::uint32_t current = spine_start;
  for (const std::uint32_t index : candidate_path) {
    // An index the overlay does not hold ends stitching with an error.
    const std::optional<Candidate> candidate = overlay.candidate(index);
    if (!candidate) {
      return common::Error(fmt::format("invalid candidate index {}", index));
    }
    // Each candidate adds two legs. With 2 candidates the legs run start to entry 1, entry 1 to
    // exit 1, exit 1 to entry 2, and entry 2 to exit 2. The final leg below then goes from exit 2
    // to the end, five legs in all.
    for (const std::uint32_t target : {candidate->entry_node, candidate->exit_node}) {
      if (auto status = add_leg(legs, current, target, max_steps, stitched, previous); !status.ok()) {
        return std::move(status).error();
      }
      current = target;
    }
  }
  if (auto status = add_leg(legs, current, spine_end, max_steps, stitched, previous); !status.ok()) {
    return std::move(status).error();
  }
  return stitched;
}

}  // namespace spine_overlay
