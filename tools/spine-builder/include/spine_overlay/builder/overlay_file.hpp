#pragma once

#include <filesystem>
#include <string>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "spine_overlay/builder/overlay_build.hpp"

namespace spine_overlay::builder {

// Builds the overlay of the graph file at `graph_path` and writes it to
// `output`: first to a temporary file beside it, renamed into place when
// complete, so that a stopped build never leaves a partial overlay under
// the real name. The written file is then opened against the graph as the
// server opens it.
common::Result<BuildStats> build_overlay_file(const std::filesystem::path& graph_path,
                                              const std::filesystem::path& output,
                                              const BuildOptions& options, common::Progress& progress);

// The build's figures, one per line.
std::string format_summary(const BuildStats& stats);

}  // namespace spine_overlay::builder
