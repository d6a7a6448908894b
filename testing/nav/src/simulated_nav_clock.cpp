#include "orvex_testing/simulated_nav_clock.hpp"

#include <algorithm>

namespace orvex_testing {

// Lock order: the clock's mutex, then a signal's. A session thread never
// holds its signal's lock while it calls into the clock.

SimulatedNavClock::Instant SimulatedNavClock::now() const {
  const std::lock_guard lock(mutex_);
  return now_;
}

void SimulatedNavClock::wait_until(WakeSignal& signal, Instant deadline) {
  {
    const std::lock_guard lock(mutex_);
    if (signal.pending() || now_ >= deadline) {
      return;
    }
    Participant& participant = participants_[&signal];
    participant.sleeping = true;
    participant.deadline = deadline;
  }
  changed_.notify_all();
  signal.wait();
  {
    // Marked awake before the session clears its signal, so that settle
    // never sees it asleep with nothing raised while it is in fact running.
    const std::lock_guard lock(mutex_);
    participants_[&signal].sleeping = false;
  }
  changed_.notify_all();
}

void SimulatedNavClock::attach(WakeSignal& signal) {
  const std::lock_guard lock(mutex_);
  participants_[&signal] = Participant{};
}

void SimulatedNavClock::detach(WakeSignal& signal) {
  {
    const std::lock_guard lock(mutex_);
    participants_.erase(&signal);
  }
  changed_.notify_all();
}

void SimulatedNavClock::advance(std::chrono::steady_clock::duration duration) {
  std::unique_lock lock(mutex_);
  const Instant target = now_ + duration;
  while (true) {
    settle(lock);
    Instant next = target;
    for (const auto& [signal, participant] : participants_) {
      if (participant.sleeping) {
        next = std::min(next, participant.deadline);
      }
    }
    now_ = std::max(now_, next);
    wake_due();
    if (next >= target) {
      break;
    }
  }
  settle(lock);
}

void SimulatedNavClock::jump(std::chrono::steady_clock::duration duration) {
  std::unique_lock lock(mutex_);
  settle(lock);
  now_ += duration;
  wake_due();
  settle(lock);
}

void SimulatedNavClock::move_quietly(std::chrono::steady_clock::duration duration) {
  std::unique_lock lock(mutex_);
  settle(lock);
  now_ += duration;
}

void SimulatedNavClock::settle() {
  std::unique_lock lock(mutex_);
  settle(lock);
}

std::size_t SimulatedNavClock::attached() const {
  const std::lock_guard lock(mutex_);
  return participants_.size();
}

bool SimulatedNavClock::all_idle() const {
  return std::all_of(participants_.begin(), participants_.end(), [](const auto& entry) {
    const auto& [signal, participant] = entry;
    // Time only moves under this lock, and every move raises the signal of
    // each sleeper whose deadline it reaches (except move_quietly).
    return participant.sleeping && !signal->pending();
  });
}

void SimulatedNavClock::wake_due() {
  for (auto& [signal, participant] : participants_) {
    if (participant.sleeping && participant.deadline <= now_) {
      signal->notify();
    }
  }
}

void SimulatedNavClock::settle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return all_idle(); });
}

}  // namespace orvex_testing
