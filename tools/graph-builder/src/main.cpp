// orvex-graph-build: OpenStreetMap extract (+ elevation tiles) -> road graph file and charger file.

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "common/error.hpp"
#include "common/logging.hpp"
#include "graph_builder/graph_build.hpp"

namespace {

// Exit statuses: 1 when the build itself returns an error, 2 when the command line cannot be
// parsed.
constexpr int kExitBuildFailed = 1;
constexpr int kExitBadCommandLine = 2;

// Binds each command-line option straight into its BuildOptions field, and the --no-progress flag
// into a separate bool, so parsing fills them in place.
void add_options(CLI::App& app, graph_builder::BuildOptions& options, bool& no_progress) {
  app.add_option("input", options.input, "OpenStreetMap extract (.osm.pbf or .osm)")->required();
  app.add_option("-o,--output", options.output, "road graph file to write")->required();
  app.add_option(
      "--elevation", options.elevation_directory,
      "directory of SRTM .hgt tiles (N47E009.hgt, ...); edges get elevations where tiles cover them");
  app.add_option("--chargers", options.chargers_output,
                 "charger file (JSON) to write from the extract's amenity=charging_station objects");
  app.add_option("--boundaries", options.boundary_file,
                 "take national boundaries (admin_level=2 relations with their ways and nodes) from this "
                 "OSM file instead of the extract");
  app.add_option(
      "--default-country", options.default_country,
      "two-letter country code for roads outside every complete national boundary (default: none)");
  app.add_flag("--keep-closed-roads", options.keep_closed_roads,
               "keep roads closed to cars (access codes 5-7) instead of leaving them out");
  // The range check makes CLI11 reject sizes outside 0.0001 to 10 degrees at parse time;
  // capture_default_str shows the field's preset value in the help text.
  app.add_option("--cell-size", options.cell_size_deg, "side of a spatial-grid cell in degrees")
      ->capture_default_str()
      ->check(CLI::Range(0.0001f, 10.0f));
  app.add_flag("--no-progress", no_progress, "no progress display, only the summary");
}

// Called only after parsing succeeds, so help and parse-error output come before any logging is
// set up.
void install_logging() {
  // The graph reader's info lines are noise here; ORVEX_ROUTER_LOG still
  // chooses when it is set.
  common::logging::install(common::logging::filter_from_environment("warn"));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Builds a road graph file (and optionally a charger file) from an OpenStreetMap extract.\n"
      "Example: orvex-graph-build data/liechtenstein-2025-09-19.osm.pbf --output "
      "build/sample/liechtenstein.graph "
      "--elevation data/elevation --chargers build/sample/liechtenstein.chargers.json",
      "orvex-graph-build"};
  graph_builder::BuildOptions options;
  bool no_progress = false;
  add_options(app, options, no_progress);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help or the parse error and returns CLI11's status; a help request
    // carries exit code 0 and keeps it, while every real parse error becomes 2.
    const int status = app.exit(error);
    return error.get_exit_code() == 0 ? status : kExitBadCommandLine;
  }

  install_logging();
  // --no-progress picks the silent reporter; otherwise the standard-error reporter is used with
  // the graph build's style, leaving standard output for the summary alone.
  auto progress = no_progress ? common::Progress::silent()
                              : common::Progress::on_standard_error(graph_builder::kGraphBuildProgressStyle);
  // The result holds either the summary or an error; an error is printed for the terminal on
  // standard error and ends the run with status 1.
  const auto summary = graph_builder::build_graph(options, progress);
  if (!summary) {
    std::cerr << common::format_for_terminal(summary.error()) << '\n';
    return kExitBuildFailed;
  }
  std::cout << graph_builder::format_summary(*summary) << std::flush;
  return EXIT_SUCCESS;
}
