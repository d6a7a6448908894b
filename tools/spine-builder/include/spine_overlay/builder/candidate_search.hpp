#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "spine_overlay/builder/cluster_pairs.hpp"
#include "spine_overlay/builder/cluster_set.hpp"
#include "spine_overlay/builder/main_roads.hpp"
#include "spine_overlay/overlay_format.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay::builder {

// The three profiles whose costs a candidate carries: the car in shortest
// and in time mode and the electric car with the default vehicle.
struct CostProfiles {
  tarnvel_routing::RoutingProfile car_shortest;
  tarnvel_routing::RoutingProfile car_time;
  tarnvel_routing::RoutingProfile ev;

  static CostProfiles standard();
  // The same profiles avoiding the toll roads of every country.
  static CostProfiles toll_free();
};

// One candidate found between two clusters. The record's portal fields
// are left for the assembly to set.
struct FoundCandidate {
  Candidate record;
  // The road-graph edge where the electric car's path leaves the source
  // cell for the last time before it reaches the target cell.
  Portal portal;
  // Share of that path's length on roads off the main network.
  double off_main_share = 0.0;
};

// What the searches for one cluster pair found: nothing (and why), the
// candidate, and after it a toll-free alternative when the candidate's
// road path pays tolls and another path exists.
struct PairOutcome {
  std::vector<FoundCandidate> found;
  std::optional<tarnvel_routing::RouteFindError> failure;
};

// Connects cluster pairs by route searches between their anchors (the
// representative, and the twin on the road back where there is one), each
// search within `max_steps` heap pops. The electric car's cheapest path
// over all anchor combinations chooses the two anchors; the car searches
// run between the same two. The costs are the searches' own costs, so a
// macro route costs the whole way from cluster to cluster; the toll mask is
// the union over the three paths. Entry and exit lie where the electric
// car's path crosses from the source cell into the target cell (the last
// node in the source cell before the first node in the target cell), so
// that a stitched route follows the roads through a cluster instead of
// turning to its representative. Safe to call from several threads at once.
class CandidateSearch {
 public:
  CandidateSearch(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                  const ClusterSet& clusters, std::uint64_t max_steps);

  PairOutcome connect(ClusterPair pair) const;

 private:
  struct AnchoredPath {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    tarnvel_routing::RoutePath path;
  };
  // The electric car's cheapest path between the two clusters' anchors;
  // the last search error when no search succeeds.
  std::variant<AnchoredPath, tarnvel_routing::RouteFindError> cheapest_ev_path(const CostProfiles& profiles,
                                                                               ClusterPair pair) const;
  std::variant<FoundCandidate, tarnvel_routing::RouteFindError> search(const CostProfiles& profiles,
                                                                       ClusterPair pair) const;
  FoundCandidate describe(ClusterPair pair, const std::vector<std::uint32_t>& ev_path) const;

  const tarnvel_routing::MappedGraph& graph_;
  const MainRoads& roads_;
  const ClusterSet& clusters_;
  std::uint64_t max_steps_;
  CostProfiles standard_ = CostProfiles::standard();
  CostProfiles toll_free_ = CostProfiles::toll_free();
};

// The toll-country mask of a node path: bit i for toll edges in the
// country with bit index i.
std::uint64_t toll_country_mask(const tarnvel_routing::MappedGraph& graph,
                                std::span<const std::uint32_t> path);

// The share of a node path's length on edges off the main network (0 for
// a path without length).
double off_main_share(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                      std::span<const std::uint32_t> path);

}  // namespace spine_overlay::builder
