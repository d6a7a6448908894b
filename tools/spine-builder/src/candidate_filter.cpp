/*
 * Thins out shortcut candidates. MainNetworkHops indexes, for each source and target cluster, the
 * lowest electric-car cost among candidates that stay mostly on the main network. It keeps one
 * index over all such candidates and one over the toll-free ones. drop_off_main_shortcuts builds
 * this index once from the unfiltered list. It then removes every off-main candidate whose
 * cheapest two-hop detour through the index costs at most detour_factor times its own ev_cost.
 */
#include "spine_overlay/builder/candidate_filter.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace spine_overlay::builder {
namespace {

// The cheapest main-network candidate from each cluster to each
// neighbour, once over all candidates and once over the toll-free ones.
class MainNetworkHops {
 public:
  MainNetworkHops(const std::vector<FoundCandidate>& candidates, const OffMainRule& rule) {
    for (const FoundCandidate& found : candidates) {
      // Candidates over the share are shortcuts themselves and may not serve as hops of a detour.
      if (found.off_main_share > rule.max_off_main_share) {
        continue;
      }
      offer(any_, found.record);
      if (found.record.toll_country_mask == 0) {
        offer(toll_free_, found.record);
      }
    }
  }

  // The cheapest two-hop detour from the candidate's source to its target.
  double cheapest_detour(const Candidate& shortcut) const {
    // A toll-free shortcut may only be replaced by toll-free hops; a tolled one may use any hop.
    const auto& hops = shortcut.toll_country_mask == 0 ? toll_free_ : any_;
    double best = std::numeric_limits<double>::infinity();
    const auto first = hops.find(shortcut.source_cluster);
    if (first == hops.end()) {
      // With no main-network hop out of the source, this returns infinity. No finite bound reaches
      // that, so the shortcut is kept.
      return best;
    }
    for (const auto& [middle, first_cost] : first->second) {
      const auto second = hops.find(middle);
      // A direct hop to the target is skipped because it is no detour through a third cluster.
      if (middle == shortcut.target_cluster || second == hops.end()) {
        continue;
      }
      if (const auto last = second->second.find(shortcut.target_cluster); last != second->second.end()) {
        // Worked example: hops of 10 and 12 give 22. Against a shortcut costing 12 with factor 2,
        // 22 ≤ 24, so it is dropped.
        best = std::min(best, first_cost + last->second);
      }
    }
    return best;
  }

 private:
  using Costs = std::unordered_map<std::uint32_t, std::unordered_map<std::uint32_t, double>>;

  static void offer(Costs& costs, const Candidate& record) {
    // The first offer for a pair inserts its cost; later duplicates keep only the minimum.
    auto [slot, inserted] = costs[record.source_cluster].try_emplace(record.target_cluster, record.ev_cost);
    if (!inserted) {
      slot->second = std::min(slot->second, static_cast<double>(record.ev_cost));
    }
  }

  Costs any_;
  Costs toll_free_;
};

}  // namespace

std::size_t drop_off_main_shortcuts(std::vector<FoundCandidate>& candidates, const OffMainRule& rule) {
  const MainNetworkHops hops(candidates, rule);
  // remove_if moves the kept candidates forward in their original order.
  const auto dropped = std::remove_if(candidates.begin(), candidates.end(), [&](const FoundCandidate& found) {
    return found.off_main_share > rule.max_off_main_share &&
           hops.cheapest_detour(found.record) <=
               rule.detour_factor * static_cast<double>(found.record.ev_cost);
  });
  // Everything from `dropped` to the end is a removed candidate.
  const auto count = static_cast<std::size_t>(candidates.end() - dropped);
  candidates.erase(dropped, candidates.end());
  return count;
}

}  // namespace spine_overlay::builder
