#include "orvex_router_grpc/feed_clock.hpp"

#include <condition_variable>
#include <mutex>

namespace orvex_router {

bool SteadyFeedClock::wait_for(std::chrono::milliseconds duration, std::stop_token stop) {
  // Nothing but a stop request ends the wait early (the condition variable
  // wakes on it); the predicate keeps spurious wake-ups from doing so.
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

std::shared_ptr<FeedClock> steady_feed_clock() { return std::make_shared<SteadyFeedClock>(); }

}  // namespace orvex_router
