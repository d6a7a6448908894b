#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace common {

// How a program's progress display reads.
struct ProgressStyle {
  // What stands beside the bar and in the plain lines.
  enum class Count {
    items,          // the item count given to update(): "342,692", "(20,000 so far)"
    done_of_total,  // the units done of the phase's total: "12/40", "(12 of 40)"
  };

  // The phase name is padded to this width in front of the bar.
  std::size_t name_width = 24;
  // Off a terminal, a plain line at each 1/`plain_steps` of the work ...
  int plain_steps = 10;
  // ... once the phase has run longer than this.
  double quiet_seconds = 3.0;
  Count count = Count::done_of_total;
};

// Progress of a long run, phase by phase. On a terminal each phase redraws
// one line with a bar, the share done and a count, at most every 100 ms and
// once more when the work is complete; elsewhere (a log file, CI) a phase
// that runs longer than the style's quiet time writes a plain line at each
// step of its work. Every phase ends with one summary line
// "<name>: <summary> (<seconds> s)". Any call may come from any thread.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // `now` tells the time (tests pass a clock of their own).
  Progress(std::ostream& out, bool terminal, ProgressStyle style, Now now = Clock::now);
  // Writes nothing.
  static Progress silent();
  // Progress on standard error, drawn as a bar when it is a terminal.
  static Progress on_standard_error(ProgressStyle style);

  // Starts a phase of `total_units` work units (may be set later by update).
  void start_phase(std::string name, std::uint64_t total_units = 0);
  // Adds `units` of work done.
  void advance(std::uint64_t units);
  // Sets the work done of its total (bytes read of a file's size, nodes
  // processed) and the item count shown with Count::items.
  void update(std::uint64_t done, std::uint64_t total, std::uint64_t items);
  // Ends the phase with "<name>: <summary> (<seconds> s)".
  void finish_phase(std::string_view summary);

 private:
  Progress(std::ostream* out, bool terminal, ProgressStyle style, Now now);
  void report();
  void draw_bar(double share);
  void write_plain_line(double share);
  std::string count_beside_bar() const;
  std::string count_in_plain_line() const;
  double phase_seconds() const;

  std::ostream* out_;
  bool terminal_;
  ProgressStyle style_;
  Now now_;
  std::mutex mutex_;
  std::string phase_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t items_ = 0;
  Clock::time_point phase_start_;
  Clock::time_point last_draw_;
  int steps_reported_ = 0;
  bool bar_drawn_ = false;
};

}  // namespace common
