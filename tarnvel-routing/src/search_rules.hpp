#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "common/haversine.hpp"
#include "stamped_array.hpp"
#include "tarnvel_routing/edge_cost_table.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"

namespace tarnvel_routing::search {

inline constexpr double kUnreached = std::numeric_limits<double>::max();
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The numbers the A* estimate needs from a profile.
struct HeuristicTerms {
  enum class Kind { ev, car_shortest, car_fastest };
  Kind kind = Kind::ev;
  double energy_per_km = 0.0;  // EV: 0.08 × base consumption
  double time_weight = 0.0;    // EV
  double speed_ms = 1.0;       // EV: top speed; car: fastest class speed

  static HeuristicTerms of(const RoutingProfile& profile);
};

// The estimates of one search towards its end and towards its start, each
// computed once per node; kept per thread between searches.
struct EstimateMemo {
  StampedArray<double> to_end;
  StampedArray<double> to_start;
};

// The rules every strategy shares: edge costs from the profile, the A*
// estimate, the restricted-access admission and the turn-back penalty.
// One object serves one search on one thread: the estimate of a node
// towards the search's start or end is computed once and then read back
// (the very bits), and the restricted areas of the start and the end are
// grown only when the search first meets a restricted edge. The memo is the
// thread's own, so a thread runs one search at a time: a second SearchRules
// made on a thread while another is alive would reset the first one's memo.
class SearchRules {
 public:
  SearchRules(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t start,
              std::uint32_t end);
  SearchRules(const SearchRules&) = delete;
  SearchRules& operator=(const SearchRules&) = delete;
  ~SearchRules();

  const MappedGraph& graph() const noexcept { return graph_; }

  // The profile's cost of an edge, or nullopt when the edge is closed.
  std::optional<float> open_edge_cost(const EdgeInfo& edge) const;
  // The same from the search fields of an edge, by the profile's tables.
  std::optional<float> open_edge_cost(const SearchEdge& edge) const {
    const float cost = costs_.cost(edge);
    if (cost >= kImpassableCost) {
      return std::nullopt;
    }
    return cost;
  }

  // Estimated cost from `node` to `target`; the terms of the search's start
  // and end are prepared once, and the estimates towards them are kept.
  double heuristic(std::uint32_t node, std::uint32_t target) const;

  // The access penalty of an edge from `tail` to `head` with the given
  // access code and cost, or nullopt when the edge may not be used.
  std::optional<double> access_penalty(std::uint32_t tail, std::uint32_t head, std::uint8_t access,
                                       float cost) const;

  // 500 when the turn from `previous` over `via` to `next` bends back by
  // more than 150 degrees at a node with three or more outgoing edges.
  double turn_back_penalty(std::uint32_t previous, std::uint32_t via, std::uint32_t next) const;

 private:
  double remembered_estimate(StampedArray<double>& memo, const common::HaversineTo& to,
                             std::uint32_t node) const;
  bool touches_restricted_area(std::uint32_t tail, std::uint32_t head) const;

  const MappedGraph& graph_;
  const RoutingProfile& profile_;
  std::uint32_t start_;
  std::uint32_t end_;
  mutable std::optional<RestrictedArea> start_area_;
  mutable std::optional<RestrictedArea> end_area_;
  EstimateMemo& estimates_;
  HeuristicTerms heuristic_terms_;
  EdgeCostTable costs_;
  common::HaversineTo to_start_;
  common::HaversineTo to_end_;
};

// The scratch storage of the estimate memo the calling thread keeps, in
// bytes.
std::size_t estimate_scratch_bytes();

// Initial bearing from node a to node b in degrees, in [0, 360).
double initial_bearing_deg(const MappedGraph& graph, std::uint32_t a, std::uint32_t b);

// Initial bearings from one fixed node to others, with the fixed node's
// terms computed once; to(b) gives the very bits of
// initial_bearing_deg(graph, a, b).
class BearingsFrom {
 public:
  BearingsFrom(const MappedGraph& graph, std::uint32_t a);
  double to(std::uint32_t b) const;

 private:
  const MappedGraph& graph_;
  double lambda1_;
  double sin_phi1_;
  double cos_phi1_;
};

// 500 when a turn arriving with bearing `incoming_deg` and leaving with
// `outgoing_deg` (both initial bearings in [0, 360)) bends back by more
// than 150 degrees, else 0; the caller checks the outgoing edge count.
double turn_back_penalty_between(double incoming_deg, double outgoing_deg);

// The turn-back rule for the turns at `via` after arriving from
// `previous`, prepared once for all of via's outgoing edges: penalty(next)
// equals SearchRules::turn_back_penalty(previous, via, next).
class TurnBackRule {
 public:
  TurnBackRule(const MappedGraph& graph, std::uint32_t previous, std::uint32_t via);
  double penalty(std::uint32_t next) const;

 private:
  std::optional<BearingsFrom> from_via_;  // only when via has three or more outgoing edges
  double incoming_deg_ = 0.0;
};

}  // namespace tarnvel_routing::search
