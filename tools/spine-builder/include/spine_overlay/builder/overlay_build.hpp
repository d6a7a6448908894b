#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "spine_overlay/builder/candidate_filter.hpp"
#include "spine_overlay/builder/candidate_search.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// The builder's parameters (see the README for how to choose them).
struct BuildOptions {
  // Side of a grid cell: one cluster per cell with main roads.
  double cell_size_m = 3000.0;
  // The main road network, most important class first; links included.
  std::vector<std::string> main_classes = {"motorway", "trunk", "primary"};
  // Step limit of every candidate route search.
  std::uint64_t max_steps = 1'000'000;
  OffMainRule off_main;
  // Threads for the candidate searches; 0 = one per processor core.
  unsigned threads = 0;
};

// What a build found, for the summary line and for tuning.
struct BuildStats {
  std::uint64_t main_road_nodes = 0;
  std::uint32_t clusters = 0;
  std::uint64_t cluster_pairs = 0;
  std::uint64_t pairs_without_route = 0;  // no drivable route
  std::uint64_t pairs_over_step_limit = 0;
  std::uint64_t toll_free_alternatives = 0;
  std::uint64_t off_main_shortcuts_dropped = 0;
  std::uint64_t candidates = 0;
  std::uint32_t clusters_outside_largest_component = 0;
};

struct BuiltOverlay {
  OverlayContents contents;
  BuildStats stats;
};

// How the overlay builder shows its progress: the phase name padded to 24
// characters, the work units done of the phase's total beside the bar, and
// off a terminal a line at each tenth of a phase that runs longer than 3 s.
inline constexpr common::ProgressStyle kOverlayBuildProgressStyle{
    .name_width = 24,
    .plain_steps = 10,
    .quiet_seconds = 3.0,
    .count = common::ProgressStyle::Count::done_of_total};

// Builds the spine overlay of a road graph: clusters of main-road nodes by
// grid cell, candidates between neighbouring clusters from route searches.
common::Result<BuiltOverlay> build_overlay(const tarnvel_routing::MappedGraph& graph,
                                           const BuildOptions& options, common::Progress& progress);

}  // namespace spine_overlay::builder
