/*
 * Formats one console line per simulator event. Each line starts with the elapsed seconds,
 * right-aligned in eight characters with one decimal, then a kind name padded to eleven characters
 * so the columns line up. For example, 1.5 s gives "     1.5 s  gps        ...".
 */
#include "compute_node_sim/update_lines.hpp"

#include <fmt/format.h>

namespace compute_node_sim {

std::string gps_line(double elapsed_s, const navigation::GpsUpdate& update, std::size_t streams) {
  const std::string position =
      update.has_position()
          ? fmt::format("{:.6f},{:.6f}", update.position().latitude(), update.position().longitude())
          : std::string("no fix");
  return fmt::format("{:8.1f} s  gps        {}  {:.1f} km/h  heading {:.0f}  -> {} stream(s)", elapsed_s,
                     position, update.speed_kmh(), update.direction_degrees(), streams);
}

std::string telemetry_line(double elapsed_s, const navigation::VehicleTelemetryUpdate& update,
                           std::size_t streams) {
  return fmt::format("{:8.1f} s  telemetry  SOC {:.2f} %  odometer {:.3f} km  {:.1f} km/h  -> {} stream(s)",
                     elapsed_s, update.soc_percent(), update.odometer_fused_km(), update.vehicle_speed_kmh(),
                     streams);
}

std::string drop_line(double elapsed_s, const DropStreams& drop, std::size_t ended) {
  // Both flags give "gps and telemetry" and gps alone gives "gps". Every other combination prints
  // "telemetry".
  const char* which = drop.gps && drop.telemetry ? "gps and telemetry" : (drop.gps ? "gps" : "telemetry");
  return fmt::format("{:8.1f} s  drop       {} streams: {} ended", elapsed_s, which, ended);
}

}  // namespace compute_node_sim
