// orvex-spine-build: road graph file -> spine overlay file.

#include <cstdlib>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "common/error.hpp"
#include "common/logging.hpp"
#include "spine_overlay/builder/overlay_file.hpp"

namespace {

using spine_overlay::builder::BuildOptions;

// Command-line entry point. It parses the graph path, the output path and the build settings,
// converts the cell side from km to metres, and runs build_overlay_file with either a silent or a
// standard-error progress display. A build failure prints the error to standard error and exits
// with 1. A bad command line exits with 2, while help exits with CLI11's own status. On success
// the summary is printed to standard output.
constexpr int kExitBuildFailed = 1;
constexpr int kExitBadCommandLine = 2;

struct CommandLine {
  std::string graph;
  std::string output;
  // Cell side in km; main converts it to metres after parsing.
  double cell_km = 3.0;
  BuildOptions options;
  bool no_progress = false;
};

void add_options(CLI::App& app, CommandLine& line) {
  BuildOptions& options = line.options;
  app.add_option("graph", line.graph, "road graph file")->required()->check(CLI::ExistingFile);
  app.add_option("-o,--output", line.output, "spine overlay file to write")->required();
  // The range check allows 0.05 to 1000 km, which is 50 m to 1000 km once main multiplies by 1000.
  app.add_option("--cell-km", line.cell_km, "side of a grid cell in km: one cluster per cell with main roads")
      ->capture_default_str()
      ->check(CLI::Range(0.05, 1000.0));
  // delimiter(',') splits one value such as "motorway,trunk" into list entries, and the order
  // given sets their ranking.
  app.add_option("--classes", options.main_classes,
                 "main road classes, most important first, comma-separated (links are included)")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("--max-steps", options.max_steps, "step limit of each candidate route search")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--max-off-main-share", options.off_main.max_off_main_share,
                 "share of a candidate's path off the main roads above which it counts as a shortcut")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0));
  app.add_option(
         "--detour-factor", options.off_main.detour_factor,
         "drop a shortcut when a main-road detour over a third cluster costs at most this many times as "
         "much")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 1000.0));
  // 0 is passed through unchanged; the build's thread_count turns it into one thread per hardware
  // thread.
  app.add_option("--threads", options.threads, "threads for the route searches (0: one per core)")
      ->capture_default_str();
  app.add_flag("--no-progress", line.no_progress, "no progress display, only the summary");
}

void install_logging() {
  // The graph reader's info lines are noise here; ORVEX_ROUTER_LOG still
  // chooses when it is set.
  common::logging::install(common::logging::filter_from_environment("warn"));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Builds the spine overlay (clusters of main-road nodes and the candidates between them) for a road "
      "graph "
      "file.\nExample: orvex-spine-build build/sample/liechtenstein.graph --output "
      "build/sample/liechtenstein.overlay",
      "orvex-spine-build"};
  CommandLine line;
  add_options(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    // A ParseError with exit code 0, such as a help request, keeps the status from app.exit; every
    // real parse error maps to 2.
    return error.get_exit_code() == 0 ? status : kExitBadCommandLine;
  }
  // Converted only after parsing so the value from the command line is used; for example, 2.5 km
  // becomes 2500 m.
  line.options.cell_size_m = line.cell_km * 1000.0;

  install_logging();
  auto progress =
      line.no_progress
          ? common::Progress::silent()
          : common::Progress::on_standard_error(spine_overlay::builder::kOverlayBuildProgressStyle);
  const auto stats =
      spine_overlay::builder::build_overlay_file(line.graph, line.output, line.options, progress);
  if (!stats.ok()) {
    std::cerr << common::format_for_terminal(stats.error()) << '\n';
    return kExitBuildFailed;
  }
  std::cout << spine_overlay::builder::format_summary(*stats) << std::flush;
  return EXIT_SUCCESS;
}
