#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "spine_overlay/builder/cluster_pairs.hpp"
#include "spine_overlay/builder/cluster_set.hpp"
#include "spine_overlay/builder/main_roads.hpp"
#include "spine_overlay/overlay_format.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay::builder {

// Where a candidate hands over from one cluster to the next.
enum class JunctionPlacement {
  // Entry and exit where the candidate's road path crosses from the source
  // cell into the target cell: stitched routes follow the roads through a
  // cluster without a detour to its representative.
  border,
  // Entry and exit at the two representatives: every stitched route passes
  // the representative of each cluster on its way.
  representatives,
};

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

// Connects cluster pairs by route searches between their representatives:
// one search per profile, each within `max_steps` heap pops. The costs
// are the searches' own costs, so a macro route costs what the
// representative-to-representative routes cost; the toll mask is the union
// over the three paths; entry, exit and portal come from the electric
// car's path. Safe to call from several threads at once.
class CandidateSearch {
 public:
  CandidateSearch(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads, const ClusterSet& clusters,
                  std::uint64_t max_steps, JunctionPlacement junctions);

  PairOutcome connect(ClusterPair pair) const;

 private:
  std::optional<FoundCandidate> search(const CostProfiles& profiles, ClusterPair pair,
                                       std::optional<tarnvel_routing::RouteFindError>& failure) const;
  FoundCandidate describe(ClusterPair pair, const std::vector<std::uint32_t>& ev_path) const;

  const tarnvel_routing::MappedGraph& graph_;
  const MainRoads& roads_;
  const ClusterSet& clusters_;
  std::uint64_t max_steps_;
  JunctionPlacement junctions_;
  CostProfiles standard_ = CostProfiles::standard();
  CostProfiles toll_free_ = CostProfiles::toll_free();
};

// The toll-country mask of a node path: bit i for toll edges in the
// country with bit index i.
std::uint64_t toll_country_mask(const tarnvel_routing::MappedGraph& graph, std::span<const std::uint32_t> path);

// The share of a node path's length on edges off the main network (0 for
// a path without length).
double off_main_share(const tarnvel_routing::MappedGraph& graph, const MainRoads& roads,
                      std::span<const std::uint32_t> path);

}  // namespace spine_overlay::builder
