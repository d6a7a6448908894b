#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

#include "orvex_router/nav_clock.hpp"

namespace orvex_testing {

// Simulated time for navigation sessions: time moves only when the test
// moves it, and the test can wait until every session has caught up.
//
// A session counts as caught up (idle) when its thread sleeps in
// wait_until with its signal not raised and its deadline still ahead. A
// session that waits for room in a full queue, without deadline, is idle
// too: it waits for the client, not for time.
class SimulatedNavClock final : public orvex_router::nav::NavClock {
 public:
  using Instant = orvex_router::nav::Instant;
  using WakeSignal = orvex_router::nav::WakeSignal;

  Instant now() const override;
  void wait_until(WakeSignal& signal, Instant deadline) override;
  void attach(WakeSignal& signal) override;
  void detach(WakeSignal& signal) override;

  // Lets `duration` pass as real time would: deadline by deadline, each
  // session catching up at every one before time moves on.
  void advance(std::chrono::steady_clock::duration duration);
  // Moves time by `duration` in one step, as if every session thread had
  // been held up meanwhile, then lets them catch up.
  void jump(std::chrono::steady_clock::duration duration);
  // Moves time by `duration` without waking anyone: timers come due unseen
  // until something else (a stop, telemetry) wakes a session.
  void move_quietly(std::chrono::steady_clock::duration duration);
  // Waits until every attached session is idle.
  void settle();
  // Sessions whose thread has not ended yet.
  std::size_t attached() const;

 private:
  struct Participant {
    bool sleeping = false;
    Instant deadline = orvex_router::nav::kNoDeadline;
  };

  bool all_idle() const;  // with mutex_ held
  void wake_due();        // with mutex_ held
  void settle(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Instant now_{};
  std::map<WakeSignal*, Participant> participants_;
};

}  // namespace orvex_testing
