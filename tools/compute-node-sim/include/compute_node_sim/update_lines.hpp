#pragma once

#include <cstddef>
#include <string>

#include "compute_node_sim/timeline.hpp"
#include "navigation.pb.h"

namespace compute_node_sim {

// The line printed for each update sent, `elapsed_s` after the start, to
// `streams` open streams.
std::string gps_line(double elapsed_s, const navigation::GpsUpdate& update, std::size_t streams);
std::string telemetry_line(double elapsed_s, const navigation::VehicleTelemetryUpdate& update,
                           std::size_t streams);
std::string drop_line(double elapsed_s, const DropStreams& drop, std::size_t ended);

}  // namespace compute_node_sim
