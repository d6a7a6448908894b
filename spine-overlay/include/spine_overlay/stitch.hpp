#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "spine_overlay/leg_cache.hpp"
#include "spine_overlay/overlay.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay {

// A route-search failure as an error value with exactly the search's text.
common::Error route_err(const tarnvel_routing::RouteFindError& error);

// The route search from `from` to `to`: its node path and search cost.
common::Result<tarnvel_routing::RoutePath> route_leg(const tarnvel_routing::MappedGraph& graph,
                                                     const tarnvel_routing::RoutingProfile& profile,
                                                     std::uint32_t from, std::uint32_t to,
                                                     std::uint64_t max_steps,
                                                     std::optional<std::int64_t> approach);

// Turns a macro route (clusters and the candidates between them) into one
// road-graph route from `spine_start` to `spine_end`: a leg to each
// candidate's entry node, the candidate's own leg to its exit node, and a
// last leg to the end. Each leg arrives from the previous leg's
// last-but-one node. The answer is the joined node path and the sum of the
// legs' search costs (and search steps); it is measured as a whole by
// whoever reports it. With a cache of legs, legs already searched (with the
// same ends, approach, step limit and profile) are taken from it and new
// ones are kept in it.
common::Result<tarnvel_routing::RoutePath> stitch_spine_route(
    const tarnvel_routing::MappedGraph& graph, const SpineOverlay& overlay,
    const tarnvel_routing::RoutingProfile& profile, std::uint32_t spine_start, std::uint32_t spine_end,
    const std::vector<std::uint32_t>& cluster_path, const std::vector<std::uint32_t>& candidate_path,
    std::uint64_t max_steps, LegCache* cache = nullptr);

}  // namespace spine_overlay
