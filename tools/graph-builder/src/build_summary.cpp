/*
 * Renders a BuildSummary as a fixed-layout text report with one labelled line per figure. Large
 * counts get thousands grouping. Percentages are taken against the node or edge total. Indented
 * lines list unusable restrictions, elevation tiles that were not used, and the outcome of each
 * boundary.
 */
#include "graph_builder/build_summary.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/thousands.hpp"

namespace graph_builder {
namespace {

// Unusable restrictions named in the summary; more are only counted.
constexpr std::size_t kNamedRestrictions = 10;

// A zero total gives 0.0 rather than a division by zero, so an empty build prints 0.0%.
double percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

std::string unusable_restrictions(const RestrictionStats& stats) {
  const auto& ids = stats.unusable_ids;
  if (ids.empty()) {
    return {};
  }
  // At most kNamedRestrictions ids are named. With 13 unusable relations the line names the first
  // 10 and ends with " and 3 more".
  const std::size_t named = std::min(ids.size(), kNamedRestrictions);
  std::string line =
      fmt::format("  not in the graph: r{}",
                  fmt::join(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(named), ", r"));
  if (ids.size() > named) {
    line += fmt::format(" and {} more", ids.size() - named);
  }
  return line + "\n";
}

}  // namespace

std::string format_summary(const BuildSummary& summary) {
  std::string text;
  text += fmt::format("nodes:          {}\n", common::group_thousands(summary.nodes));
  text += fmt::format("edges:          {} ({} road ways; {} closed ways left out; {} way nodes missing)\n",
                      common::group_thousands(summary.edges), common::group_thousands(summary.road_ways),
                      common::group_thousands(summary.closed_ways_left_out),
                      common::group_thousands(summary.missing_way_nodes));
  text += fmt::format(
      "restrictions:   {} of {} used -> {} edge pairs ({} via-way left out, {} not in the graph)\n",
      summary.restrictions.used, summary.restrictions.relations, summary.restrictions.pairs,
      summary.restrictions.via_way, summary.restrictions.unusable);
  // This adds nothing when no restriction was unusable, so no line appears.
  text += unusable_restrictions(summary.restrictions);
  text += fmt::format("main component: {} nodes ({:.1f}%)\n",
                      common::group_thousands(summary.main_component_nodes),
                      percent(summary.main_component_nodes, summary.nodes));
  text +=
      fmt::format("elevation:      {:.1f}% of edges\n", percent(summary.edges_with_elevation, summary.edges));
  for (const std::string& problem : summary.elevation_problems) {
    text += fmt::format("  tile not used: {}\n", problem);
  }
  text +=
      fmt::format("country:        {:.1f}% of edges\n", percent(summary.edges_with_country, summary.edges));
  for (const BoundaryOutcome& boundary : summary.boundaries) {
    text += fmt::format("  {} (r{}): {}\n", boundary.code, boundary.relation_id,
                        boundary.used ? "used" : "not used, " + boundary.reason);
  }
  text += fmt::format("junctions:      {} nodes with a junction kind\n",
                      common::group_thousands(summary.nodes_with_junction_kind));
  text += fmt::format("chargers:       {}\n", summary.chargers);
  text += fmt::format("graph file:     {} bytes\n", common::group_thousands(summary.graph_bytes));
  text += fmt::format("time:           {:.1f} s\n", summary.seconds);
  return text;
}

}  // namespace graph_builder
