/*
 * Tests that summarize_segments adds up road segments into a grand total and a total for each
 * highway class, sorted by segment count and then by name. It also tests that
 * format_segment_summary prints those totals as a header line and an aligned table.
 */
#include "orvex_cli/segment_summary.hpp"

#include <gtest/gtest.h>

namespace orvex_cli {
namespace {

// Builds a response from (highway, length in metres, energy in Wh) triples and leaves every other
// segment field unset.
routing::GetRoadSegmentsResponse response_of(
    std::initializer_list<std::tuple<const char*, double, double>> segments) {
  routing::GetRoadSegmentsResponse response;
  for (const auto& [highway, length_m, energy_wh] : segments) {
    routing::RoadSegment* segment = response.add_segments();
    segment->set_highway(highway);
    segment->set_length_m(length_m);
    segment->set_energy_wh(energy_wh);
  }
  return response;
}

// Totals: 100 + 1000 + 50 + 10 + 500 + 1 = 1661 m and 20 + 150 − 5 + 1 + 70 + 0.5 = 236.5 Wh.
// "primary" and "residential" have two segments each and come first.
TEST(SegmentSummaryTest, TotalsPerClassMostCommonFirstThenByName) {
  const SegmentSummary summary = summarize_segments(response_of({
      {"residential", 100.0, 20.0},
      {"primary", 1000.0, 150.0},
      {"residential", 50.0, -5.0},
      {"track", 10.0, 1.0},
      {"primary", 500.0, 70.0},
      {"footway", 1.0, 0.5},
  }));
  EXPECT_EQ(summary.total.count, 6U);
  EXPECT_DOUBLE_EQ(summary.total.length_m, 1661.0);
  EXPECT_DOUBLE_EQ(summary.total.energy_wh, 236.5);
  ASSERT_EQ(summary.classes.size(), 4U);
  EXPECT_EQ(summary.classes[0].highway, "primary");
  EXPECT_EQ(summary.classes[0].count, 2U);
  EXPECT_DOUBLE_EQ(summary.classes[0].length_m, 1500.0);
  EXPECT_DOUBLE_EQ(summary.classes[0].energy_wh, 220.0);
  EXPECT_EQ(summary.classes[1].highway, "residential");
  // The negative 5 Wh is subtracted (20 − 5 = 15), so recovered energy is kept, not dropped.
  EXPECT_DOUBLE_EQ(summary.classes[1].energy_wh, 15.0);
  // Equal counts: by name.
  EXPECT_EQ(summary.classes[2].highway, "footway");
  EXPECT_EQ(summary.classes[3].highway, "track");
}

// Primary has 1250 + 750 = 2000 m and 290 Wh, which print as 2.0 km and 0.29 kWh. It comes first
// on count (2 against 1), even though motorway_link used more energy. The total of 4000 m and 710
// Wh prints as 4.0 km and 0.71 kWh.
TEST(SegmentSummaryTest, PrintsTotalsThenATableByClass) {
  const auto response =
      response_of({{"primary", 1250.0, 180.0}, {"motorway_link", 2000.0, 420.0}, {"primary", 750.0, 110.0}});
  EXPECT_EQ(format_segment_summary(summarize_segments(response)),
            "3 segments, 4.0 km, 0.71 kWh\n"
            "  class           segments          km         kWh\n"
            "  primary                2         2.0        0.29\n"
            "  motorway_link          1         2.0        0.42\n");
}

TEST(SegmentSummaryTest, EmptyAnswerAndLargeCounts) {
  EXPECT_EQ(format_segment_summary(summarize_segments({})), "0 segments, 0.0 km, 0.00 kWh\n");
  // Only the total count is set and the class list is empty, so only the header line prints. A
  // count of exactly 1 makes the noun singular.
  SegmentSummary one;
  one.total.count = 1;
  EXPECT_EQ(format_segment_summary(one), "1 segment, 0.0 km, 0.00 kWh\n");
  SegmentSummary many;
  // Large counts get comma thousands separators.
  many.total.count = 1234567;
  EXPECT_EQ(format_segment_summary(many), "1,234,567 segments, 0.0 km, 0.00 kWh\n");
}

}  // namespace
}  // namespace orvex_cli
