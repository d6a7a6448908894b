#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "orvex_router_grpc/feed_clock.hpp"

namespace orvex_router::testing {

// A feed clock whose time moves only when the test says so. Every wait is
// recorded; a waiting task goes on once the test has advanced the time past
// the end of its wait (or its stop is requested).
class SimulatedFeedClock final : public FeedClock {
 public:
  bool wait_for(std::chrono::milliseconds duration, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    const std::chrono::milliseconds wake_at = now_ + duration;
    requested_.push_back(duration);
    changed_.notify_all();
    return changed_.wait(lock, stop, [&] { return now_ >= wake_at; });
  }

  // The duration of the next wait not yet returned by this method, waiting
  // (in real time, up to `patience`) until a task asks for it; nullopt when
  // none comes.
  std::optional<std::chrono::milliseconds> next_wait(
      std::chrono::seconds patience = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, patience, [this] { return requested_.size() > returned_; })) {
      return std::nullopt;
    }
    return requested_[returned_++];
  }

  // Moves the simulated time on, releasing every wait that ends by then.
  void advance(std::chrono::milliseconds duration) {
    const std::lock_guard lock(mutex_);
    now_ += duration;
    changed_.notify_all();
  }

  // Every wait asked for so far, in order.
  std::vector<std::chrono::milliseconds> waits() {
    const std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::milliseconds now_{0};
  std::vector<std::chrono::milliseconds> requested_;
  std::size_t returned_ = 0;
};

}  // namespace orvex_router::testing
