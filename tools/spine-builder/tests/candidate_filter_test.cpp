/*
 * Checks that drop_off_main_shortcuts removes a candidate whose off-main share is over the limit
 * only when candidates with main-network shares form a detour through a third cluster. That detour
 * must be cheap enough and must not add tolls the shortcut avoids. Each case copies its
 * candidates, runs the filter with the default OffMainRule and compares what remains, in order,
 * with the positions listed as kept.
 */
#include "spine_overlay/builder/candidate_filter.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace spine_overlay::builder {
namespace {

// 0.8 lies above the 0.5 share that the "exactly the limit" case shows still counts as main
// network, while kMain at 0.1 lies below it.
constexpr double kShortcut = 0.8;  // off-main share of a shortcut over minor roads
constexpr double kMain = 0.1;

// Only the cluster pair, EV cost, toll mask and off-main share are set, so the record comparisons
// below depend on these fields alone.
FoundCandidate candidate(std::uint32_t source, std::uint32_t target, float ev_cost, double share,
                         std::uint64_t toll_mask = 0) {
  FoundCandidate found;
  found.record.source_cluster = source;
  found.record.target_cluster = target;
  found.record.ev_cost = ev_cost;
  found.record.toll_country_mask = toll_mask;
  found.off_main_share = share;
  return found;
}

struct Case {
  const char* name;
  std::vector<FoundCandidate> candidates;
  // Survivors must keep this order, since the check compares them position by position.
  std::vector<std::size_t> kept;  // positions in `candidates`
};

TEST(CandidateFilterTest, DropsShortcutsOnlyWhereTheMainNetworkOffersADetour) {
  // With the default rule the first case drops the shortcut because the detour costs 60 + 60 =
  // 120, which is at most 2 × 100. The second case keeps it because 150 + 60 = 210 exceeds 200. In
  // "no way round" the candidates 0→2 and 1→2 give no path from cluster 2 back to cluster 1.
  const Case cases[] = {
      {"cheap detour over a third cluster",
       {candidate(0, 1, 100, kShortcut), candidate(0, 2, 60, kMain), candidate(2, 1, 60, kMain)},
       {1, 2}},
      {"detour dearer than twice the shortcut",
       {candidate(0, 1, 100, kShortcut), candidate(0, 2, 150, kMain), candidate(2, 1, 60, kMain)},
       {0, 1, 2}},
      {"no way round",
       {candidate(0, 1, 100, kShortcut), candidate(0, 2, 10, kMain), candidate(1, 2, 10, kMain)},
       {0, 1, 2}},
      {"a detour over another shortcut does not count",
       {candidate(0, 1, 100, kShortcut), candidate(0, 2, 10, kShortcut), candidate(2, 1, 10, kMain)},
       {0, 1, 2}},
      {"exactly the limit share is on the main network",
       {candidate(0, 1, 100, 0.5), candidate(0, 2, 10, kMain), candidate(2, 1, 10, kMain)},
       {0, 1, 2}},
      {"a toll-free shortcut stays when the detour pays tolls",
       {candidate(0, 1, 100, kShortcut), candidate(0, 2, 10, kMain, 4), candidate(2, 1, 10, kMain)},
       {0, 1, 2}},
      {"a tolled shortcut may go round over a toll road",
       {candidate(0, 1, 100, kShortcut, 4), candidate(0, 2, 10, kMain, 4), candidate(2, 1, 10, kMain)},
       {1, 2}},
  };
  for (const Case& c : cases) {
    // The filter edits the vector in place, so it works on a copy and the original stays available
    // to build the expected survivors.
    std::vector<FoundCandidate> candidates = c.candidates;
    const std::size_t dropped = drop_off_main_shortcuts(candidates, OffMainRule{});
    std::vector<FoundCandidate> expected;
    for (const std::size_t i : c.kept) expected.push_back(c.candidates[i]);
    ASSERT_EQ(candidates.size(), expected.size()) << c.name;
    // The returned count has to match the number of candidates removed, not just the final size.
    EXPECT_EQ(dropped, c.candidates.size() - c.kept.size()) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Only the records are compared; the off-main share is filter input, not output.
      EXPECT_EQ(candidates[i].record, expected[i].record) << c.name << ", position " << i;
    }
  }
}

}  // namespace
}  // namespace spine_overlay::builder
