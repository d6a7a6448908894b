#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace orvex_cli {

// Takes SIGINT and SIGTERM (Ctrl-C, kill) away from their default action and
// calls `on_interrupt` on a thread of its own when the first of them
// arrives. The signals are blocked in the constructing thread and taken
// with sigwait, so it must be made before any other thread starts (gRPC's
// included): every thread started later inherits the blocked signals.
// Destroying it, on the thread that made it, ends its thread and unblocks
// the signals there again.
class InterruptWatcher {
 public:
  explicit InterruptWatcher(std::function<void()> on_interrupt);
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;
  ~InterruptWatcher();

 private:
  sigset_t previous_mask_;
  std::thread thread_;
};

}  // namespace orvex_cli
