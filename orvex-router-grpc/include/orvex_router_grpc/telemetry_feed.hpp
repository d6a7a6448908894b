#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "orvex_router/telemetry.hpp"
#include "orvex_router_grpc/feed_clock.hpp"

namespace orvex_router {

// The waits and connection settings of the telemetry feed.
struct TelemetryFeedSettings {
  // Before the next attempt after a URL that does not parse or a connection
  // that could not be made.
  std::chrono::milliseconds retry_after_connect_failure{5000};
  // Before the next attempt after a failed call or an ended stream.
  std::chrono::milliseconds retry_after_stream_failure{3000};
  // How long one connection attempt may take before it counts as failed.
  std::chrono::milliseconds connect_timeout{20000};
  // Keep-alive pings on a connection with an open stream: one after this
  // much quiet, and the connection is dropped when the answer takes longer
  // than the time-out. A silent dead peer is noticed within their sum.
  std::chrono::milliseconds keepalive_time{15000};
  std::chrono::milliseconds keepalive_timeout{10000};
};

// The client of the compute node's two streams (GPS fixes and vehicle
// telemetry). Each stream has a task of its own, on its own thread, that
// connects, calls, applies every message to the shared telemetry cell, and
// reconnects after any failure, until the feed is destroyed. Destruction
// ends the open calls and the waits and joins both threads.
class TelemetryFeed {
 public:
  TelemetryFeed(std::string url, TelemetryChannel channel, std::shared_ptr<FeedClock> clock,
                const TelemetryFeedSettings& settings);

  // A reader side of the cell that the feed writes.
  const TelemetryHandle& handle() const noexcept { return handle_; }

 private:
  TelemetryHandle handle_;
  std::jthread gps_task_;
  std::jthread vehicle_task_;
};

// Creates a cell with an all-zero snapshot and starts both feed tasks on
// `url`. Returns at once: connecting happens in the background, and an
// unreachable or invalid URL only produces warnings. Keep the feed for as
// long as the cell should be updated.
[[nodiscard]] TelemetryFeed start_telemetry_subscriber(std::string url,
                                                       std::shared_ptr<FeedClock> clock = steady_feed_clock(),
                                                       const TelemetryFeedSettings& settings = {});

}  // namespace orvex_router
