#pragma once

#include <ostream>
#include <stop_token>
#include <vector>

#include "compute_node_sim/compute_node_server.hpp"
#include "compute_node_sim/route_drive.hpp"
#include "compute_node_sim/timeline.hpp"

namespace compute_node_sim {

// Sends the timeline's events at their times, printing one line per event.
// Returns at a stop event or when `stop` is requested; after the last event
// without a stop event it keeps serving until then.
void replay_timeline(ComputeNodeServer& node, const std::vector<TimelineEvent>& timeline,
                     const std::stop_token& stop, std::ostream& out);

// Drives the route: `rate_hz` times a second a GPS fix and a vehicle
// telemetry update, printing one line each. Once arrived the vehicle stays
// parked at the end. Returns when `stop` is requested.
void drive_route(ComputeNodeServer& node, const RouteLine& route, const DrivePlan& plan, double rate_hz,
                 const std::stop_token& stop, std::ostream& out);

}  // namespace compute_node_sim
