/*
 * Reports the progress of build phases on a stream. start_phase resets the phase's clock and
 * drawing state, update reports how far the phase is, and finish_phase prints a one-line summary
 * with the elapsed time. On a terminal a bar is redrawn in place; elsewhere only occasional
 * percentage lines are written.
 */
#include "graph_builder/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "common/thousands.hpp"

namespace graph_builder {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kQuietQuarterAfterSeconds = 5.0;

}  // namespace

Progress::Progress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

Progress Progress::on_standard_error() { return Progress(std::cerr, isatty(STDERR_FILENO) == 1); }

void Progress::start_phase(std::string name) {
  phase_ = std::move(name);
  phase_start_ = Clock::now();
  // Resetting the last draw time to the clock's epoch lets the first update of each phase draw at
  // once.
  last_draw_ = {};
  quarters_reported_ = 0;
  bar_drawn_ = false;
}

void Progress::update(std::uint64_t done, std::uint64_t total, std::uint64_t items) {
  const double share =
      total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  if (terminal_) {
    const auto now = Clock::now();
    // Redraws at most every 100 ms, however often update is called.
    if (now - last_draw_ >= kRedrawInterval) {
      last_draw_ = now;
      draw_bar(share, items);
    }
    return;
  }
  const int quarter = static_cast<int>(share * 4.0);
  // Off a terminal, 25, 50 and 75 percent are each printed at most once, and only after the phase
  // has run more than 5 seconds; 100 percent is left to finish_phase.
  if (quarter > quarters_reported_ && quarter < 4 && phase_seconds() > kQuietQuarterAfterSeconds) {
    quarters_reported_ = quarter;
    out_ << fmt::format("{}: {}% ({} so far)\n", phase_, quarter * 25, common::group_thousands(items))
         << std::flush;
  }
}

void Progress::draw_bar(double share, std::uint64_t items) {
  const int filled = static_cast<int>(share * kBarWidth);
  out_ << fmt::format("\r{:<28} [{}{}] {:3}%  {}", phase_, std::string(static_cast<std::size_t>(filled), '#'),
                      std::string(static_cast<std::size_t>(kBarWidth - filled), '.'),
                      static_cast<int>(share * 100.0), common::group_thousands(items))
       << std::flush;
  bar_drawn_ = true;
}

double Progress::phase_seconds() const {
  return std::chrono::duration<double>(Clock::now() - phase_start_).count();
}

void Progress::finish_phase(std::string_view summary) {
  if (terminal_ && bar_drawn_) {
    // Clears the bar line so the summary replaces it.
    out_ << "\r\033[K";
  }
  out_ << fmt::format("{}: {} ({:.1f} s)\n", phase_, summary, phase_seconds()) << std::flush;
}

}  // namespace graph_builder
