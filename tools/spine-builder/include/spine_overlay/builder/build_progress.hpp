#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace spine_overlay::builder {

// Progress of a long build, phase by phase. On a terminal each phase
// redraws one line with a bar and a count; elsewhere (a log file, CI) a
// phase that runs for more than a few seconds writes a plain line at every
// tenth of its work. Every phase ends with one summary line. `advance` may
// be called from several threads at once.
class BuildProgress {
 public:
  BuildProgress(std::ostream& out, bool terminal);
  // Writes nothing.
  static BuildProgress silent();
  // Progress on standard error, drawn as a bar when it is a terminal.
  static BuildProgress on_standard_error();

  void start_phase(std::string name, std::uint64_t total_units);
  void advance(std::uint64_t units);
  // Ends the phase with "<name>: <summary> (<seconds> s)".
  void finish_phase(std::string_view summary);

 private:
  using Clock = std::chrono::steady_clock;
  BuildProgress(std::ostream* out, bool terminal) : out_(out), terminal_(terminal) {}
  void report(double share);
  double phase_seconds() const;

  std::ostream* out_;
  bool terminal_;
  std::mutex mutex_;
  std::string phase_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  Clock::time_point phase_start_;
  Clock::time_point last_draw_;
  int tenths_reported_ = 0;
  bool bar_drawn_ = false;
};

}  // namespace spine_overlay::builder
