#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <spdlog/logger.h>

#include "orvex_router/soc_forecast.hpp"
#include "orvex_router/trip_plan.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace orvex_router {

// The answer of a plan with charging stops: the joined route `path` with
// its OSM ids, the trip replayed with its stops, and the via waypoints.
// Legs run between start, stops and destination and carry no labels.
TripPlan continuation_response(const tarnvel_routing::MappedGraph& graph, std::span<const std::uint32_t> path,
                               std::vector<std::int64_t> osm_ids, SocForecastResult forecast,
                               std::vector<ViaWaypoint> via);

// One POLYLINE-CHECK line per charge stop of `plan`: the polyline point
// nearest to the station, and the one nearest to the node where the car
// leaves the road to charge (that of the committed stop with the
// station's id).
void log_polyline_checks(const tarnvel_routing::MappedGraph& graph, const TripPlan& plan,
                         std::span<const PlannedChargeStop> stops, spdlog::logger& log);

}  // namespace orvex_router
