/*
 * Runs the whole overlay build in memory. It validates the options, resolves the main road
 * classes, clusters the main-road nodes and lists the cluster pairs. It then searches a route for
 * every pair in parallel, gathers the candidates while counting failures, and drops off-main
 * shortcuts. Finally it assembles the contents and counts the clusters outside the largest
 * strongly connected part. Each step needs the previous step's result, and any failing step
 * returns its error at once.
 */
#include "spine_overlay/builder/overlay_build.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "spine_overlay/builder/cluster_pairs.hpp"
#include "spine_overlay/builder/cluster_set.hpp"
#include "spine_overlay/builder/overlay_assembly.hpp"
#include "spine_overlay/builder/overlay_connectivity.hpp"
#include "spine_overlay/builder/parallel_for.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RouteFindError;

common::Status check_options(const BuildOptions& options) {
  if (!std::isfinite(options.cell_size_m) || options.cell_size_m <= 0.0) {
    return common::Error(
        fmt::format("cell size must be a positive number of metres, not {}", options.cell_size_m));
  }
  if (options.max_steps == 0) {
    return common::Error("the step limit must be at least 1");
  }
  // The range test is negated so that NaN, which fails every comparison, is rejected too; the
  // detour check below works the same way.
  if (!(options.off_main.max_off_main_share >= 0.0 && options.off_main.max_off_main_share <= 1.0)) {
    return common::Error("the off-main share must lie between 0 and 1");
  }
  if (!(options.off_main.detour_factor >= 1.0)) {
    return common::Error("the detour factor must be at least 1");
  }
  return {};
}

unsigned thread_count(unsigned requested) {
  // hardware_concurrency may report 0, so at least one thread is used.
  return requested > 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
}

std::vector<PairOutcome> search_pairs(const CandidateSearch& search, const std::vector<ClusterPair>& pairs,
                                      unsigned threads, common::Progress& progress) {
  progress.start_phase("candidate searches", pairs.size());
  // Each call writes only its own slot of the pre-sized vector, so outcomes stay in pair order
  // whatever the thread timing.
  std::vector<PairOutcome> outcomes(pairs.size());
  parallel_for(pairs.size(), threads, [&](std::size_t i) {
    outcomes[i] = search.connect(pairs[i]);
    progress.advance(1);
  });
  return outcomes;
}

// The candidates of all pairs in pair order, counting failures.
std::vector<FoundCandidate> gather(std::vector<PairOutcome> outcomes, BuildStats& stats) {
  std::vector<FoundCandidate> candidates;
  for (PairOutcome& outcome : outcomes) {
    if (outcome.failure) {
      // A failed pair counts as over the step limit when the search ran out of steps, and as
      // having no route otherwise.
      ++(outcome.failure->kind() == RouteFindError::Kind::step_budget ? stats.pairs_over_step_limit
                                                                      : stats.pairs_without_route);
    }
    // Each found candidate after the first of a pair counts as an alternative; 3 found add 2,
    // while 0 or 1 add nothing.
    stats.toll_free_alternatives += outcome.found.size() > 1 ? outcome.found.size() - 1 : 0;
    for (FoundCandidate& found : outcome.found) {
      candidates.push_back(std::move(found));
    }
  }
  return candidates;
}

}  // namespace

common::Result<BuiltOverlay> build_overlay(const MappedGraph& graph, const BuildOptions& options,
                                           common::Progress& progress) {
  if (auto checked = check_options(options); !checked.ok()) {
    return std::move(checked).error();
  }
  auto roads = MainRoads::from_class_names(options.main_classes);
  if (!roads.ok()) {
    return std::move(roads).error();
  }
  auto clusters = ClusterSet::collect(graph, *roads, options.cell_size_m, progress);
  if (!clusters.ok()) {
    return std::move(clusters).error();
  }
  BuildStats stats;
  stats.clusters = clusters->size();
  for (const Cluster& cluster : clusters->clusters()) {
    stats.main_road_nodes += cluster.members.size();
  }

  const std::vector<ClusterPair> pairs = cluster_pairs(graph, *roads, *clusters);
  stats.cluster_pairs = pairs.size();
  const CandidateSearch search(graph, *roads, *clusters, options.max_steps);
  std::vector<FoundCandidate> candidates =
      gather(search_pairs(search, pairs, thread_count(options.threads), progress), stats);
  // Runs on the full candidate list before stats.candidates is taken, so that count excludes the
  // dropped shortcuts.
  stats.off_main_shortcuts_dropped = drop_off_main_shortcuts(candidates, options.off_main);
  stats.candidates = candidates.size();
  progress.finish_phase(fmt::format("{} candidates for {} cluster pairs of {} clusters", stats.candidates,
                                    stats.cluster_pairs, stats.clusters));

  OverlayContents contents = assemble_overlay(graph, *clusters, std::move(candidates));
  // Measured on the assembled adjacency, so only candidates that survived shortcut dropping count
  // as links.
  stats.clusters_outside_largest_component = clusters_outside_largest_component(contents);
  return BuiltOverlay{std::move(contents), stats};
}

}  // namespace spine_overlay::builder
