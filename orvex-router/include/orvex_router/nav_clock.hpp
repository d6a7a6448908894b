#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvex_router::nav {

// A point in a session's time. Real sessions read the steady clock; tests
// drive a simulated clock that starts wherever they like.
using Instant = std::chrono::steady_clock::time_point;
// The deadline of a wait that only an event ends.
inline constexpr Instant kNoDeadline = Instant::max();

// A wake-up flag that one thread sleeps on and any thread raises. A raise
// stays pending until the sleeper clears it, so a raise that comes between
// the sleeper's last look at the world and its sleep is never lost.
class WakeSignal {
 public:
  void notify();
  void clear();
  bool pending() const;
  // Sleeps until the flag is raised.
  void wait();
  // Sleeps until the flag is raised or the steady clock reaches `deadline`.
  void wait_until(Instant deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable raised_;
  bool pending_ = false;
};

// Where a navigation session reads the time and sleeps until its next timer.
// A session announces its thread with attach before the thread starts and
// detach when it ends, so that a simulated clock knows whom it must wait for.
class NavClock {
 public:
  virtual ~NavClock() = default;

  virtual Instant now() const = 0;
  // Returns once `signal` is raised or now() has reached `deadline`, at once
  // when either holds already. The signal stays raised.
  virtual void wait_until(WakeSignal& signal, Instant deadline) = 0;
  virtual void attach(WakeSignal& /*signal*/) {}
  virtual void detach(WakeSignal& /*signal*/) {}
};

// The real time: the steady clock, and sleeps on the signal itself.
class SteadyNavClock final : public NavClock {
 public:
  Instant now() const override;
  void wait_until(WakeSignal& signal, Instant deadline) override;
};

std::shared_ptr<NavClock> steady_nav_clock();

}  // namespace orvex_router::nav
