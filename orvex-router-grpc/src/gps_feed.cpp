/*
 * Turns GPS updates from the compute node into GpsReadings and runs the generic feed loop with the
 * GPS stream description.
 */
#include "gps_feed.hpp"

namespace orvex_router {

GpsReading gps_reading_from(const navigation::GpsUpdate& update) {
  GpsReading reading;
  // An update without a position leaves reading.position as it was default-constructed. The other
  // fields are copied whether or not the position is present.
  if (update.has_position()) {
    reading.position = GpsReading::Position{update.position().latitude(), update.position().longitude()};
  }
  reading.speed_kmh = update.speed_kmh();
  reading.direction_degrees = update.direction_degrees();
  reading.altitude_meters = update.altitude_meters();
  reading.timestamp = update.timestamp();
  return reading;
}

GpsStream::Request GpsStream::request() {
  Request request;
  // A rate of 1.0 asks for one update per second. No subscriber name is set.
  request.set_update_rate_hz(1.0);
  return request;
}

void run_gps_feed(const FeedEnvironment& environment, const TelemetryWriter& writer,
                  const std::stop_token& stop) {
  run_feed<GpsStream>(environment, writer, stop);
}

}  // namespace orvex_router
