#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "graph_builder/build_summary.hpp"
#include "graph_builder/progress.hpp"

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
common::Result<BuildSummary> build_graph(const BuildOptions& options, Progress& progress);

}  // namespace graph_builder
