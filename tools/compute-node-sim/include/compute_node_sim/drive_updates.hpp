#pragma once

#include <cstdint>

#include "compute_node_sim/route_drive.hpp"
#include "navigation.pb.h"

namespace compute_node_sim {

// The GPS fix of a driving state, stamped `unix_ms`.
navigation::GpsUpdate gps_update_from(const DriveState& state, std::int64_t unix_ms);

// The vehicle telemetry of a driving state, received at `unix_ms`: state of
// charge, fused odometer and speed, ignition on and a working source.
navigation::VehicleTelemetryUpdate telemetry_update_from(const DriveState& state, std::int64_t unix_ms);

}  // namespace compute_node_sim
