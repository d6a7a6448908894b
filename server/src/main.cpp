/*
 * Installs logging from the environment and parses the arguments after the program name. A parse
 * exit (help or a bad command line) prints its two texts and returns its own status. Otherwise run
 * serves, and it returns only on failure, which is printed for the terminal with status 1.
 */
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "args.hpp"
#include "common/logging.hpp"
#include "startup.hpp"

int main(int argc, char** argv) {
  common::logging::install(common::logging::filter_from_environment());

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto parsed = orvex_router_server::parse_args(arguments);
  if (const auto* exit = std::get_if<orvex_router_server::ParseExit>(&parsed)) {
    std::cout << exit->standard_output << std::flush;
    std::cerr << exit->standard_error << std::flush;
    return exit->exit_status;
  }

  const common::Status status = orvex_router_server::run(std::get<orvex_router_server::Args>(parsed));
  if (!status.ok()) {
    std::cerr << common::format_for_terminal(status.error()) << std::flush;
    return 1;
  }
  return 0;
}
