#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "orvex_cli/server_options.hpp"

namespace orvex_cli {

// `navigate`: follows a plan with a navigation session, either a plan saved
// by `plan --save-plan` or one planned first from two points.
struct NavigateOptions {
  std::optional<std::string> plan_from;  // a saved plan
  std::optional<std::string> from;       // "LAT,LON", with `to`
  std::optional<std::string> to;
  std::optional<double> soc_percent;
  bool plain = false;  // one line per update even on a terminal
  bool stop = false;   // only stop the running session (anyone's)
};

// With `stop`, calls StopNavigation and returns. Otherwise runs the command
// until the session ends or the user interrupts it
// (Ctrl-C or SIGTERM): then StopNavigation ends the session, and the stream
// ends with it. On a terminal (`terminal`, unless `plain`) the view is
// redrawn in place; otherwise each update is one line. Returns the exit
// status: 0 when the session ended or was stopped, 1 when the plan cannot be
// had or a call fails ("Error: " and the cause chain on `err`).
int run_navigate(const ServerOptions& server, const NavigateOptions& options, bool terminal,
                 std::ostream& out, std::ostream& err);

}  // namespace orvex_cli
