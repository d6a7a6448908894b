#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace graph_builder {

// Progress of a long build, phase by phase. On a terminal each phase
// redraws one line with a bar, the share done and a count; elsewhere (a
// log file, CI) it writes one quiet line when a phase ends, plus a line per
// quarter for phases that run longer than a few seconds.
class Progress {
 public:
  Progress(std::ostream& out, bool terminal);
  // Progress on standard error, drawn when it is a terminal.
  static Progress on_standard_error();

  void start_phase(std::string name);
  // `done` of `total` work units (bytes read, nodes processed), `items` the
  // count shown beside the bar.
  void update(std::uint64_t done, std::uint64_t total, std::uint64_t items);
  // Ends the phase with a line "<name>: <summary> (<seconds> s)".
  void finish_phase(std::string_view summary);

 private:
  using Clock = std::chrono::steady_clock;
  void draw_bar(double share, std::uint64_t items);
  double phase_seconds() const;

  std::ostream& out_;
  bool terminal_;
  std::string phase_;
  Clock::time_point phase_start_;
  Clock::time_point last_draw_;
  int quarters_reported_ = 0;
  bool bar_drawn_ = false;
};

}  // namespace graph_builder
