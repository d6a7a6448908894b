/*
 * Totals road segments overall and per highway class, then prints the totals as a short text
 * table. summarize_segments adds each segment to the overall totals and to its class's totals,
 * which are kept in a map keyed by class name. It then lists the classes by descending segment
 * count. format_segment_summary prints a headline of count, kilometres and kilowatt-hours,
 * followed by one aligned row per class.
 */
#include "orvex_cli/segment_summary.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "common/thousands.hpp"

namespace orvex_cli {
namespace {

void add_segment(ClassTotals& totals, const routing::RoadSegment& segment) {
  ++totals.count;
  totals.length_m += segment.length_m();
  totals.energy_wh += segment.energy_wh();
}

}  // namespace

SegmentSummary summarize_segments(const routing::GetRoadSegmentsResponse& response) {
  SegmentSummary summary;
  std::map<std::string, ClassTotals> by_class;
  for (const routing::RoadSegment& segment : response.segments()) {
    add_segment(summary.total, segment);
    // operator[] creates a zeroed entry the first time a class is seen. A segment with an empty
    // highway name gets a class with an empty name.
    ClassTotals& totals = by_class[segment.highway()];
    totals.highway = segment.highway();
    add_segment(totals, segment);
  }
  // The map yields classes in name order, and stable_sort keeps that order among classes with
  // equal counts, so ties print alphabetically.
  for (auto& [highway, totals] : by_class) summary.classes.push_back(std::move(totals));
  std::stable_sort(summary.classes.begin(), summary.classes.end(),
                   [](const ClassTotals& a, const ClassTotals& b) { return a.count > b.count; });
  return summary;
}

std::string format_segment_summary(const SegmentSummary& summary) {
  const ClassTotals& total = summary.total;
  // "segment" is singular only for a count of exactly 1. Lengths and energies are divided by 1000,
  // so 12,345 m prints as "12.3 km" and 780 Wh as "0.78 kWh".
  std::string text =
      fmt::format("{} segment{}, {:.1f} km, {:.2f} kWh\n", common::group_thousands(total.count),
                  total.count == 1 ? "" : "s", total.length_m / 1000.0, total.energy_wh / 1000.0);
  // With no segments, only the headline is printed.
  if (summary.classes.empty()) return text;
  // The first column is as wide as the longest class name, but never narrower than the five
  // letters of its "class" header.
  std::size_t name_width = std::string_view("class").size();
  for (const ClassTotals& totals : summary.classes) name_width = std::max(name_width, totals.highway.size());
  text += fmt::format("  {:<{}}  {:>9}  {:>10}  {:>10}\n", "class", name_width, "segments", "km", "kWh");
  for (const ClassTotals& totals : summary.classes) {
    text += fmt::format("  {:<{}}  {:>9}  {:>10.1f}  {:>10.2f}\n", totals.highway, name_width,
                        common::group_thousands(totals.count), totals.length_m / 1000.0,
                        totals.energy_wh / 1000.0);
  }
  return text;
}

}  // namespace orvex_cli
