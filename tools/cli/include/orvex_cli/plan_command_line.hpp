#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "orvex_cli/plan_request.hpp"

namespace orvex_cli {

// The `plan` subcommand of a command line: its options, their checks (a
// state of charge above 0 and at most 100, two-letter country codes,
// --simple only with the start and the destination), and the options read
// back after parsing with the via points and pins in the order given.
class PlanCommandLine {
 public:
  // Adds the subcommand to `app`; the object must outlive the parse.
  explicit PlanCommandLine(CLI::App& app);
  PlanCommandLine(const PlanCommandLine&) = delete;
  PlanCommandLine& operator=(const PlanCommandLine&) = delete;

  bool parsed() const { return command_->parsed(); }
  PlanOptions options() const;

 private:
  CLI::App* command_ = nullptr;
  CLI::Option* via_ = nullptr;
  CLI::Option* pin_ = nullptr;
  std::vector<std::string> via_points_;
  std::vector<std::string> pins_;
  PlanOptions options_;
};

}  // namespace orvex_cli
