/*
 * Turns one simulated DriveState into the two protocol messages sent on each tick, both stamped
 * with the same wall-clock time given by the caller.
 */
#include "compute_node_sim/drive_updates.hpp"

namespace compute_node_sim {

navigation::GpsUpdate gps_update_from(const DriveState& state, std::int64_t unix_ms) {
  navigation::GpsUpdate update;
  update.mutable_position()->set_latitude(state.position.latitude);
  update.mutable_position()->set_longitude(state.position.longitude);
  update.set_speed_kmh(state.speed_kmh);
  update.set_direction_degrees(state.heading_degrees);
  update.set_timestamp(unix_ms);
  // Every simulated fix reports the same satellite count and accuracy.
  update.set_satellite_count(12);
  update.set_accuracy_meters(2.5);
  // DriveState keeps distance in metres and the message wants kilometres, so 2500 m becomes 2.5
  // km.
  update.set_distance_driven_km(state.distance_m / 1000.0);
  return update;
}

navigation::VehicleTelemetryUpdate telemetry_update_from(const DriveState& state, std::int64_t unix_ms) {
  navigation::VehicleTelemetryUpdate update;
  update.set_source_ok(true);
  update.set_received_at_unix_ms(unix_ms);
  update.set_soc_percent(state.soc_percent);
  update.set_odometer_km(state.odometer_fused_km);
  // Both odometer fields carry the same fused value.
  update.set_odometer_fused_km(state.odometer_fused_km);
  update.set_vehicle_speed_kmh(state.speed_kmh);
  update.set_ignition_on(true);
  return update;
}

}  // namespace compute_node_sim
