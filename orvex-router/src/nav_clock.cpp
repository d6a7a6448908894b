/*
 * WakeSignal is a latched flag guarded by a mutex. notify sets it and wakes waiters, and it stays
 * set until clear, so a notify before a wait is never lost.
 */
#include "orvex_router/nav_clock.hpp"

namespace orvex_router::nav {

void WakeSignal::notify() {
  {
    const std::lock_guard lock(mutex_);
    pending_ = true;
  }
  raised_.notify_all();
}

void WakeSignal::clear() {
  const std::lock_guard lock(mutex_);
  pending_ = false;
}

bool WakeSignal::pending() const {
  const std::lock_guard lock(mutex_);
  return pending_;
}

// The wait returns when the flag is set but leaves it set, so callers clear it before checking for
// work.
void WakeSignal::wait() {
  std::unique_lock lock(mutex_);
  raised_.wait(lock, [this] { return pending_; });
}

void WakeSignal::wait_until(Instant deadline) {
  std::unique_lock lock(mutex_);
  // kNoDeadline means wait with no timeout.
  if (deadline == kNoDeadline) {
    raised_.wait(lock, [this] { return pending_; });
    return;
  }
  raised_.wait_until(lock, deadline, [this] { return pending_; });
}

Instant SteadyNavClock::now() const { return std::chrono::steady_clock::now(); }

void SteadyNavClock::wait_until(WakeSignal& signal, Instant deadline) { signal.wait_until(deadline); }

std::shared_ptr<NavClock> steady_nav_clock() { return std::make_shared<SteadyNavClock>(); }

}  // namespace orvex_router::nav
