/*
 * Turns SIGINT or SIGTERM into one call of a callback on a thread of its own, which waits with
 * sigwait. The destructor wakes that thread with SIGUSR1, joins it and restores the earlier signal
 * mask.
 */
#include "orvex_cli/interrupt_watcher.hpp"

#include <pthread.h>
#include <signal.h>

namespace orvex_cli {
namespace {

// SIGUSR1 ends the watching thread without an interrupt.
sigset_t watched_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  return signals;
}

}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> on_interrupt) {
  const sigset_t signals = watched_signals();
  // Threads started after this inherit the blocked set, so the signals wait for sigwait instead of
  // ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, &previous_mask_);
  thread_ = std::thread([signals, on_interrupt = std::move(on_interrupt)] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) == 0 && signal_number != SIGUSR1) {
      on_interrupt();
    }
  });
}

InterruptWatcher::~InterruptWatcher() {
  pthread_kill(thread_.native_handle(), SIGUSR1);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace orvex_cli
