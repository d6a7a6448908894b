/*
 * Implements BuildProgress. start_phase resets the counters and the clock under the mutex. advance
 * adds units and turns the done/total share into output through report. finish_phase clears any
 * drawn bar and writes the summary with the elapsed seconds. A silent instance still counts but
 * writes nothing. On a terminal, report rewrites the bar in place; elsewhere it writes a line for
 * each new tenth once the phase has run longer than the quiet period.
 */
#include "spine_overlay/builder/build_progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

namespace spine_overlay::builder {
namespace {

constexpr int kBarWidth = 30;
// The bar is redrawn at most ten times a second, which keeps a busy advance from flooding the
// terminal.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kQuietSeconds = 3.0;

}  // namespace

BuildProgress::BuildProgress(std::ostream& out, bool terminal) : out_(&out), terminal_(terminal) {}

BuildProgress BuildProgress::silent() { return BuildProgress(nullptr, false); }

BuildProgress BuildProgress::on_standard_error() {
  // isatty returns 1 only when standard error is a terminal.
  return BuildProgress(std::cerr, isatty(STDERR_FILENO) == 1);
}

void BuildProgress::start_phase(std::string name, std::uint64_t total_units) {
  const std::lock_guard lock(mutex_);
  phase_ = std::move(name);
  total_ = total_units;
  done_ = 0;
  phase_start_ = Clock::now();
  // Resetting to the epoch makes the first advance of a phase always draw.
  last_draw_ = {};
  tenths_reported_ = 0;
  bar_drawn_ = false;
}

void BuildProgress::advance(std::uint64_t units) {
  const std::lock_guard lock(mutex_);
  done_ += units;
  if (out_ != nullptr) {
    // A phase with no units counts as complete. The share is capped at 1 so that overshooting
    // never overfills the bar.
    report(total_ == 0 ? 1.0 : std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_)));
  }
}

void BuildProgress::report(double share) {
  if (terminal_) {
    const auto now = Clock::now();
    // A draw at share 1.0 is never throttled, so the bar ends full.
    if (now - last_draw_ < kRedrawInterval && share < 1.0) {
      return;
    }
    last_draw_ = now;
    // Worked example: a share of 0.5 gives 15 '#' and 15 '.'.
    const auto filled = static_cast<std::size_t>(share * kBarWidth);
    *out_ << fmt::format("\r{:<24} [{}{}] {:3}%  {}/{}", phase_, std::string(filled, '#'),
                         std::string(static_cast<std::size_t>(kBarWidth) - filled, '.'),
                         static_cast<int>(share * 100.0), done_, total_)
          << std::flush;
    bar_drawn_ = true;
    return;
  }
  // A share of 0.37 gives tenth 3, written as 30%. Tenth 10 is left to finish_phase's summary. A
  // jump from tenth 1 to tenth 4 writes only 40%.
  const int tenth = static_cast<int>(share * 10.0);
  if (tenth > tenths_reported_ && tenth < 10 && phase_seconds() > kQuietSeconds) {
    tenths_reported_ = tenth;
    *out_ << fmt::format("{}: {}% ({} of {})\n", phase_, tenth * 10, done_, total_) << std::flush;
  }
}

double BuildProgress::phase_seconds() const {
  return std::chrono::duration<double>(Clock::now() - phase_start_).count();
}

void BuildProgress::finish_phase(std::string_view summary) {
  const std::lock_guard lock(mutex_);
  if (out_ == nullptr) {
    return;
  }
  // The carriage return and erase-line sequence make the summary replace the bar on the same line.
  if (terminal_ && bar_drawn_) {
    *out_ << "\r\033[K";
  }
  *out_ << fmt::format("{}: {} ({:.1f} s)\n", phase_, summary, phase_seconds()) << std::flush;
}

}  // namespace spine_overlay::builder
