#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace orvex_router {

// The waits of the telemetry feed between connection attempts. The server
// uses the steady clock; tests pass a simulated one and move its time on
// by hand.
class FeedClock {
 public:
  virtual ~FeedClock() = default;

  // Waits `duration`, or less when `stop` is requested meanwhile. False when
  // the wait ended because of `stop`.
  virtual bool wait_for(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

// Real waits on the steady clock, ended at once by a stop request.
class SteadyFeedClock final : public FeedClock {
 public:
  bool wait_for(std::chrono::milliseconds duration, std::stop_token stop) override;
};

std::shared_ptr<FeedClock> steady_feed_clock();

}  // namespace orvex_router
