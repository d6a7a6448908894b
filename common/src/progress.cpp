/*
 * Tracks a phase's done and total units under one mutex and turns each advance or update into
 * output. That output is a redrawn bar on a terminal, occasional plain lines elsewhere, or nothing
 * when the stream pointer is null, as for silent(). start_phase resets every counter and timer, so
 * it comes before advance, update and finish_phase for that phase. finish_phase clears a drawn bar
 * with a carriage return and an erase-to-end-of-line sequence, then writes the summary line.
 */
#include "common/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "common/thousands.hpp"

namespace common {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, ProgressStyle style, Now now)
    : Progress(&out, terminal, style, std::move(now)) {}

Progress::Progress(std::ostream* out, bool terminal, ProgressStyle style, Now now)
    : out_(out), terminal_(terminal), style_(style), now_(std::move(now)) {}

Progress Progress::silent() { return Progress(nullptr, false, ProgressStyle{}, Clock::now); }

Progress Progress::on_standard_error(ProgressStyle style) {
  return Progress(std::cerr, isatty(STDERR_FILENO) == 1, style);
}

void Progress::start_phase(std::string name, std::uint64_t total_units) {
  const std::lock_guard lock(mutex_);
  phase_ = std::move(name);
  total_ = total_units;
  done_ = 0;
  items_ = 0;
  phase_start_ = now_();
  last_draw_ = {};
  steps_reported_ = 0;
  bar_drawn_ = false;
}

void Progress::advance(std::uint64_t units) {
  const std::lock_guard lock(mutex_);
  done_ += units;
  report();
}

void Progress::update(std::uint64_t done, std::uint64_t total, std::uint64_t items) {
  const std::lock_guard lock(mutex_);
  done_ = done;
  total_ = total;
  items_ = items;
  report();
}

void Progress::report() {
  if (out_ == nullptr) {
    return;
  }
  // A total of zero counts as complete, and overruns are clamped, so share always lies in [0, 1].
  const double share =
      total_ == 0 ? 1.0 : std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_));
  if (terminal_) {
    draw_bar(share);
  } else {
    write_plain_line(share);
  }
}

void Progress::draw_bar(double share) {
  const auto now = now_();
  // A share of 1.0 bypasses the rate limit, so the finished bar is always drawn; start_phase
  // resets last_draw_ so that the first report of a phase draws as well.
  if (now - last_draw_ < kRedrawInterval && share < 1.0) {
    return;
  }
  last_draw_ = now;
  const auto filled = static_cast<std::size_t>(share * kBarWidth);
  *out_ << fmt::format("\r{:<{}} [{}{}] {:3}%  {}", phase_, style_.name_width, std::string(filled, '#'),
                       std::string(static_cast<std::size_t>(kBarWidth) - filled, '.'),
                       static_cast<int>(share * 100.0), count_beside_bar())
        << std::flush;
  bar_drawn_ = true;
}

void Progress::write_plain_line(double share) {
  // With plain_steps 10 and 47 of 100 done, step is 4 and the line reads "40%". A line is written
  // only when step exceeds the last one reported and stays below plain_steps. So 100% is left to
  // the summary line, and a skipped step is never written late.
  const int step = static_cast<int>(share * style_.plain_steps);
  if (step > steps_reported_ && step < style_.plain_steps && phase_seconds() > style_.quiet_seconds) {
    steps_reported_ = step;
    *out_ << fmt::format("{}: {}% ({})\n", phase_, step * 100 / style_.plain_steps, count_in_plain_line())
          << std::flush;
  }
}

std::string Progress::count_beside_bar() const {
  if (style_.count == ProgressStyle::Count::items) {
    return group_thousands(items_);
  }
  return fmt::format("{}/{}", done_, total_);
}

std::string Progress::count_in_plain_line() const {
  if (style_.count == ProgressStyle::Count::items) {
    return group_thousands(items_) + " so far";
  }
  return fmt::format("{} of {}", done_, total_);
}

double Progress::phase_seconds() const {
  return std::chrono::duration<double>(now_() - phase_start_).count();
}

void Progress::finish_phase(std::string_view summary) {
  const std::lock_guard lock(mutex_);
  if (out_ == nullptr) {
    return;
  }
  if (terminal_ && bar_drawn_) {
    *out_ << "\r\033[K";
  }
  *out_ << fmt::format("{}: {} ({:.1f} s)\n", phase_, summary, phase_seconds()) << std::flush;
}

}  // namespace common
