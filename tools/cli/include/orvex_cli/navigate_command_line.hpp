#pragma once

#include <CLI/CLI.hpp>

#include "orvex_cli/navigate_command.hpp"

namespace orvex_cli {

// The `navigate` subcommand of a command line: --plan-from, or --from and
// --to (with --soc), and --plain.
class NavigateCommandLine {
 public:
  // Adds the subcommand to `app`; the object must outlive the parse.
  explicit NavigateCommandLine(CLI::App& app);
  NavigateCommandLine(const NavigateCommandLine&) = delete;
  NavigateCommandLine& operator=(const NavigateCommandLine&) = delete;

  bool parsed() const { return command_->parsed(); }
  const NavigateOptions& options() const { return options_; }

 private:
  CLI::App* command_ = nullptr;
  NavigateOptions options_;
};

}  // namespace orvex_cli
