// orvex-cli: a command-line client of orvex-router-server for people and scripts.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "orvex_cli/navigate_command_line.hpp"
#include "orvex_cli/plan_command.hpp"
#include "orvex_cli/plan_command_line.hpp"
#include "orvex_cli/segments_command.hpp"

namespace {

// Status for a command-line error whose own exit code is not zero.
constexpr int kExitBadCommandLine = 2;

void add_server_options(CLI::App& app, orvex_cli::ServerOptions& server, double& timeout_s) {
  app.add_option("--server", server.address, "server address, HOST:PORT")
      ->envname("ORVEX_ROUTER_SERVER")
      ->capture_default_str();
  // Read as seconds in a double and turned into milliseconds only after parsing; it must be
  // positive.
  app.add_option("--timeout", timeout_s, "seconds to wait for the answer")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
}

CLI::App* add_segments_command(CLI::App& app, orvex_cli::SegmentsOptions& options) {
  CLI::App* command = app.add_subcommand(
      "segments", "road segments inside a box: a summary by road class, and GeoJSON on request");
  auto* box = command->add_option("--box", options.box, "box corners MIN_LAT,MIN_LON,MAX_LAT,MAX_LON");
  auto* around = command->add_option("--around", options.around, "centre LAT,LON of a box one map tile wide");
  // At most one of the two ways of giving the box; the callback below asks for at least one, so
  // exactly one is given.
  box->excludes(around);
  command->add_option("--zoom", options.zoom, "map zoom level sent with the request (it caps the count)")
      ->capture_default_str()
      ->check(CLI::Range(0, 22));
  command->add_option("--geojson", options.geojson_path,
                      "write the segments as GeoJSON to this file ('-' for standard output; the summary then "
                      "goes to standard error)");
  // Runs after the subcommand's options are parsed; the RequiredError it throws is caught and
  // reported by the parse below like any other error.
  command->callback([box, around] {
    if (box->count() == 0 && around->count() == 0) throw CLI::RequiredError("--box or --around");
  });
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Command-line client of orvex-router-server.\n"
      "Examples: orvex-cli segments --box 47.13,9.50,47.15,9.53 --geojson roads.geojson\n"
      "          orvex-cli plan --from 47.1410,9.5215 --to 47.0480,9.5050 --svg trip.svg\n"
      "          orvex-cli navigate --plan-from trip.json",
      "orvex-cli"};
  app.require_subcommand(1);
  orvex_cli::ServerOptions server;
  double timeout_s = 30.0;
  add_server_options(app, server, timeout_s);
  orvex_cli::SegmentsOptions segments;
  CLI::App* segments_command = add_segments_command(app, segments);
  orvex_cli::PlanCommandLine plan(app);
  orvex_cli::NavigateCommandLine navigate(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the error message and returns the error's exit
    // code; a zero code is kept, and any other becomes 2.
    const int status = app.exit(error);
    return error.get_exit_code() == 0 ? status : kExitBadCommandLine;
  }
  // For example --timeout 2.5 gives 2500 ms; any fraction of a millisecond is dropped by the cast.
  server.timeout = std::chrono::milliseconds(static_cast<long long>(timeout_s * 1000.0));

  // With one subcommand required, one of these branches handles it; the final failure status is
  // reached only if none matched.
  if (segments_command->parsed()) return orvex_cli::run_segments(server, segments, std::cout, std::cerr);
  if (plan.parsed()) {
    // The plan request is built from the wall-clock time now, in Unix milliseconds.
    const std::int64_t now_unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
    return orvex_cli::run_plan(server, plan.options(), now_unix_ms, std::cout, std::cerr);
  }
  if (navigate.parsed()) {
    // Live redrawing is possible only when standard output is a terminal; run_navigate also
    // honours --plain.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return orvex_cli::run_navigate(server, navigate.options(), terminal, std::cout, std::cerr);
  }
  return EXIT_FAILURE;
}
