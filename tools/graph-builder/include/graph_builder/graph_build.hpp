#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "graph_builder/build_summary.hpp"

namespace graph_builder {

struct BuildOptions {
  std::filesystem::path input;                               // .osm.pbf or .osm
  std::filesystem::path output;                              // graph file
  std::optional<std::filesystem::path> elevation_directory;  // SRTM .hgt tiles
  std::optional<std::filesystem::path> chargers_output;      // charger JSON
  std::optional<std::filesystem::path> boundary_file;        // national boundaries from another file
  std::optional<std::string> default_country;                // for edges outside every boundary
  bool keep_closed_roads = false;
  float cell_size_deg = 0.01f;
};

// Builds the graph file (and the charger file when asked) from an extract,
// then opens the written graph through the reader to check it and to count
// its main component. Missing directories on the way to the outputs are
// created.
common::Result<BuildSummary> build_graph(const BuildOptions& options, common::Progress& progress);

// How the graph builder shows its progress: the phase name padded to 28
// characters, the item count (ways, nodes) beside the bar, and off a
// terminal a line at each quarter of a phase that runs longer than 5 s.
inline constexpr common::ProgressStyle kGraphBuildProgressStyle{
    .name_width = 28, .plain_steps = 4, .quiet_seconds = 5.0, .count = common::ProgressStyle::Count::items};

}  // namespace graph_builder
