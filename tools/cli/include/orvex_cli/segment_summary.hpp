#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "routing.pb.h"

namespace orvex_cli {

// Segments of one road class and what they add up to.
struct ClassTotals {
  std::string highway;
  std::size_t count = 0;
  double length_m = 0.0;
  double energy_wh = 0.0;
};

// What a GetRoadSegments answer holds: totals over all segments and per road
// class, the classes ordered by count (most first), then by name.
struct SegmentSummary {
  ClassTotals total;
  std::vector<ClassTotals> classes;
};

SegmentSummary summarize_segments(const routing::GetRoadSegmentsResponse& response);

// The summary as a few lines for people, for example
//   "1,234 segments, 87.3 km, 15.2 kWh" followed by a table by class.
std::string format_segment_summary(const SegmentSummary& summary);

}  // namespace orvex_cli
