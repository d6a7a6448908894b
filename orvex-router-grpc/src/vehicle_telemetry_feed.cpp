/*
 * Adapts the vehicle-telemetry stream to the generic feed loop. The request asks for a 1 Hz rate,
 * and each received update is copied into a VehicleReading and applied through the writer.
 */
#include "vehicle_telemetry_feed.hpp"

namespace orvex_router {

// Copies the fields one to one, with no conversion or range check, so proto defaults pass straight
// through.
VehicleReading vehicle_reading_from(const navigation::VehicleTelemetryUpdate& update) {
  VehicleReading reading;
  reading.soc_percent = update.soc_percent();
  reading.pack_voltage_v = update.pack_voltage_v();
  reading.pack_current_a = update.pack_current_a();
  reading.vehicle_speed_kmh = update.vehicle_speed_kmh();
  reading.instant_power_kw = update.instant_power_kw();
  reading.range_km = update.range_km();
  reading.odometer_km = update.odometer_km();
  reading.odometer_fused_km = update.odometer_fused_km();
  reading.trip_energy_kwh = update.trip_energy_kwh();
  reading.received_at_unix_ms = update.received_at_unix_ms();
  reading.ambient_outdoor_c = update.ambient_outdoor_c();
  reading.is_charging = update.is_charging();
  reading.ignition_on = update.ignition_on();
  reading.source_ok = update.source_ok();
  return reading;
}

VehicleTelemetryStream::Request VehicleTelemetryStream::request() {
  Request request;
  request.set_update_rate_hz(1.0);
  return request;
}

void run_vehicle_telemetry_feed(const FeedEnvironment& environment, const TelemetryWriter& writer,
                                const std::stop_token& stop) {
  // run_feed drives the stream through VehicleTelemetryStream's request, start and apply members.
  // This function only picks that stream type.
  run_feed<VehicleTelemetryStream>(environment, writer, stop);
}

}  // namespace orvex_router
