#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orvex_router/trip_plan.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace orvex_router {

// The coordinates of every node of a path, in driving order.
std::vector<GeoPoint> build_polyline(const tarnvel_routing::MappedGraph& graph,
                                     std::span<const std::uint32_t> path);

// The posted maximum speed of the edge taken between each pair of
// consecutive nodes (the first outgoing edge joining them), 0 where there is
// none or no edge joins them. Empty for a path of fewer than two nodes.
std::vector<std::uint32_t> build_segment_speeds(std::span<const std::uint32_t> path,
                                                const tarnvel_routing::MappedGraph& graph);

// Elevation against distance along the path, from the edges that carry
// elevations. A stretch without elevations leaves a gap, bridged by a new
// sample at the start of the next edge with elevations only when the gap is
// at least 200 m.
std::vector<ProfileSample> build_elevation_profile(std::span<const std::uint32_t> path,
                                                   const tarnvel_routing::MappedGraph& graph);

// Smallest gap before an extra elevation sample, metres.
inline constexpr double kElevationSampleGapM = 200.0;

}  // namespace orvex_router
