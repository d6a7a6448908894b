#pragma once

#include <cstddef>
#include <vector>

#include "spine_overlay/builder/candidate_search.hpp"

namespace spine_overlay::builder {

// When a candidate counts as leaving the main network, and when it may go.
struct OffMainRule {
  // A candidate whose road path runs more than this share of its length
  // off the main network is a shortcut over minor roads.
  double max_off_main_share = 0.5;
  // Such a shortcut is dropped when two candidates that stay on the main
  // network lead through a third cluster for at most this many times its
  // electric-car cost.
  double detour_factor = 2.0;
};

// Drops shortcuts over minor roads where the main network offers a detour
// through a common neighbour (OffMainRule); keeps them where it does not,
// so that no cluster loses its connection. A toll-free candidate is only
// replaced by a toll-free detour. Returns how many were dropped; the
// others keep their order.
std::size_t drop_off_main_shortcuts(std::vector<FoundCandidate>& candidates, const OffMainRule& rule);

}  // namespace spine_overlay::builder
