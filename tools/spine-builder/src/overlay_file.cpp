/*
 * Builds an overlay for a graph file and writes it to disk. It opens the mapped graph, runs
 * build_overlay, and writes the contents to the output path with ".partial" appended. It then
 * renames that file onto the output and reopens the result against the same graph before reporting
 * success. Failures return their error, with context naming the file for the open, build and
 * reopen steps. format_summary renders the build statistics one labelled line each.
 */
#include "spine_overlay/builder/overlay_file.hpp"

#include <system_error>

#include <fmt/format.h>

#include "spine_overlay/overlay.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {
namespace {

common::Status move_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) {
    return common::Error("rename " + from.string() + " to " + to.string(), common::Error(error.message()));
  }
  return {};
}

}  // namespace

common::Result<BuildStats> build_overlay_file(const std::filesystem::path& graph_path,
                                              const std::filesystem::path& output,
                                              const BuildOptions& options, common::Progress& progress) {
  auto graph = tarnvel_routing::MappedGraph::open(graph_path);
  if (!graph.ok()) {
    return std::move(graph).error().with_context("open graph " + graph_path.string());
  }
  auto built = build_overlay(*graph, options, progress);
  if (!built.ok()) {
    return std::move(built).error().with_context("build spine overlay for " + graph_path.string());
  }
  progress.start_phase("writing", 1);
  // Writing to a side file and renaming it afterwards means the output path receives the file only
  // after the write has succeeded.
  const std::filesystem::path partial = output.string() + ".partial";
  if (auto written = OverlayWriter(std::move(built->contents)).write(partial); !written.ok()) {
    return std::move(written).error();
  }
  if (auto moved = move_into_place(partial, output); !moved.ok()) {
    return std::move(moved).error();
  }
  // Reopening checks that the written file loads against this graph; the opened overlay itself is
  // not kept.
  if (auto reopened = SpineOverlay::open(output, *graph); !reopened.ok()) {
    return std::move(reopened).error().with_context("reopen spine overlay " + output.string());
  }
  progress.finish_phase(output.string());
  return built->stats;
}

std::string format_summary(const BuildStats& stats) {
  return fmt::format(
      "main-road nodes: {}\n"
      "clusters: {}\n"
      "cluster pairs searched: {}\n"
      "pairs without route: {}\n"
      "pairs over the step limit: {}\n"
      "off-main shortcuts dropped: {}\n"
      "toll-free alternatives: {}\n"
      "candidates: {}\n"
      "clusters outside the largest connected part: {}\n",
      stats.main_road_nodes, stats.clusters, stats.cluster_pairs, stats.pairs_without_route,
      stats.pairs_over_step_limit, stats.off_main_shortcuts_dropped, stats.toll_free_alternatives,
      stats.candidates, stats.clusters_outside_largest_component);
}

}  // namespace spine_overlay::builder
