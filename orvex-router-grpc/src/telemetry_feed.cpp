/*
 * Runs one GPS feed task and one vehicle-telemetry feed task that share one URL, clock and
 * settings and write into the same telemetry channel. Each task's body receives a stop token and
 * passes it to its feed loop.
 */
#include "orvex_router_grpc/telemetry_feed.hpp"

#include <utility>

#include "feed_loop.hpp"
#include "gps_feed.hpp"
#include "vehicle_telemetry_feed.hpp"

namespace orvex_router {

// The GPS task copies url, clock and writer, and the vehicle task moves from them. This works only
// because gps_task_ is initialised first. Members initialise in declaration order, so declaring
// vehicle_task_ first would leave the GPS task with moved-from values.
TelemetryFeed::TelemetryFeed(std::string url, TelemetryChannel channel, std::shared_ptr<FeedClock> clock,
                             const TelemetryFeedSettings& settings)
    : handle_(channel.handle),
      gps_task_([environment = FeedEnvironment{url, clock, settings}, writer = channel.writer](
                    const std::stop_token& stop) { run_gps_feed(environment, writer, stop); }),
      vehicle_task_([environment = FeedEnvironment{std::move(url), std::move(clock), settings},
                     writer = std::move(channel.writer)](const std::stop_token& stop) {
        run_vehicle_telemetry_feed(environment, writer, stop);
      }) {}

TelemetryFeed start_telemetry_subscriber(std::string url, std::shared_ptr<FeedClock> clock,
                                         const TelemetryFeedSettings& settings) {
  // A fresh channel is made for each subscriber: the feed keeps its handle, and both tasks share
  // its writer.
  return TelemetryFeed(std::move(url), make_telemetry_channel(), std::move(clock), settings);
}

}  // namespace orvex_router
