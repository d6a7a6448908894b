/*
 * Supplies the per-search rules that the search variants share: edge costs from the routing
 * profile, estimates toward the start or end node, access penalties near the endpoints' restricted
 * areas, and turn-back penalties at junctions. SearchRules borrows a thread_local estimate memo,
 * resets it to the node count on construction, and trims it to kKeptScratchBytes on destruction,
 * so instances on one thread share that memo. The restricted areas are computed lazily, the first
 * time an access penalty needs them. Bearings use the forward azimuth formula on latitude and
 * longitude in radians.
 */
#include "search_rules.hpp"

#include <cmath>

#include "common/haversine.hpp"

namespace tarnvel_routing::search {
namespace {

// A turn sharper than 150 degrees at a junction adds 500 to the cost.
constexpr double kTurnBackPenalty = 500.0;
constexpr double kTurnBackThresholdDeg = 150.0;
// An edge with access code 1 to 3 away from both endpoint areas adds nine times its own cost as a
// penalty.
constexpr double kRestrictedPenaltyFactor = 9.0;
constexpr double kRadToDeg = 57.29577951308232;

// The estimate exactly as the profile defines it, evaluated in 64-bit floats.
common::HaversineTo haversine_to_node(const MappedGraph& graph, std::uint32_t node) {
  const auto [lat, lon] = graph.node_lat_lon(node);
  return common::HaversineTo(lat, lon);
}

// For example, with 10000 m, energy_per_km 12 and time_weight 4.5 at 33.3 m/s, the EV estimate is
// 120 + 1350 = 1470. A fastest car route divides metres by its top speed in m/s.
double estimate(const HeuristicTerms& terms, double metres) {
  switch (terms.kind) {
    case HeuristicTerms::Kind::ev:
      return metres * terms.energy_per_km / 1000.0 + metres * terms.time_weight / terms.speed_ms;
    case HeuristicTerms::Kind::car_shortest:
      return metres;
    case HeuristicTerms::Kind::car_fastest:
      return metres / terms.speed_ms;
  }
  return 0.0;
}

EstimateMemo& thread_estimates() {
  thread_local EstimateMemo memo;
  return memo;
}

bool contains_either(const RestrictedArea& area, std::uint32_t tail, std::uint32_t head) {
  return area.contains(tail) || area.contains(head);
}

}  // namespace

std::size_t estimate_scratch_bytes() {
  const EstimateMemo& memo = thread_estimates();
  return memo.to_end.page_bytes() + memo.to_start.page_bytes();
}

HeuristicTerms HeuristicTerms::of(const RoutingProfile& profile) {
  HeuristicTerms terms;
  if (const auto* ev = std::get_if<EvProfile>(&profile)) {
    terms.kind = Kind::ev;
    // Only 0.08 of the base consumption is counted, and speed is the profile's top speed.
    terms.energy_per_km = 0.08 * static_cast<double>(ev->base_consumption_wh_per_km);
    terms.time_weight = static_cast<double>(ev->time_weight);
    terms.speed_ms = static_cast<double>(ev->top_speed_kmh) / 3.6;
    return terms;
  }
  const auto& car = std::get<CarProfile>(profile);
  terms.kind = car.shortest ? Kind::car_shortest : Kind::car_fastest;
  terms.speed_ms = car.max_speed_ms();
  return terms;
}

SearchRules::SearchRules(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t start,
                         std::uint32_t end)
    : graph_(graph),
      profile_(profile),
      start_(start),
      end_(end),
      estimates_(thread_estimates()),
      heuristic_terms_(HeuristicTerms::of(profile)),
      costs_(profile),
      to_start_(haversine_to_node(graph, start)),
      to_end_(haversine_to_node(graph, end)) {
  estimates_.to_end.reset(graph.node_count());
  estimates_.to_start.reset(graph.node_count());
}

// Memory above kKeptScratchBytes is released, so one large graph does not pin its memo on the
// thread for good.
SearchRules::~SearchRules() {
  estimates_.to_end.release_above(kKeptScratchBytes);
  estimates_.to_start.release_above(kKeptScratchBytes);
}

std::optional<float> SearchRules::open_edge_cost(const EdgeInfo& edge) const {
  const ProfileEdge attributes = profile_edge(edge);
  const float cost =
      std::visit([&attributes](const auto& p) { return p.compute_cost_inline(attributes); }, profile_);
  // A toll-closed edge comes back as kImpassableCost, which this turns into "no edge".
  if (cost >= kImpassableCost) {
    return std::nullopt;
  }
  return cost;
}

// Only the start and end targets are memoized; any other target has its distance recomputed on
// every call.
double SearchRules::heuristic(std::uint32_t node, std::uint32_t target) const {
  if (target == end_) {
    return remembered_estimate(estimates_.to_end, to_end_, node);
  }
  if (target == start_) {
    return remembered_estimate(estimates_.to_start, to_start_, node);
  }
  const auto [lat, lon] = graph_.node_lat_lon(node);
  return estimate(heuristic_terms_, haversine_to_node(graph_, target).from(lat, lon));
}

double SearchRules::remembered_estimate(StampedArray<double>& memo, const common::HaversineTo& to,
                                        std::uint32_t node) const {
  // Node ids at or past node_count bypass the memo, because it was reset to node_count entries.
  if (node >= graph_.node_count()) {
    const auto [lat, lon] = graph_.node_lat_lon(node);
    return estimate(heuristic_terms_, to.from(lat, lon));
  }
  if (const double* known = memo.find(node)) {
    return *known;
  }
  const auto [lat, lon] = graph_.node_lat_lon(node);
  const double value = estimate(heuristic_terms_, to.from(lat, lon));
  memo.set(node, value);
  return value;
}

bool SearchRules::touches_restricted_area(std::uint32_t tail, std::uint32_t head) const {
  // The start area is built on first use, and the end area only when the start area misses. Each
  // is built at most once per SearchRules.
  if (!start_area_) {
    start_area_ = private_island_from(graph_, start_);
  }
  if (contains_either(*start_area_, tail, head)) {
    return true;
  }
  if (!end_area_) {
    end_area_ = private_island_to(graph_, end_);
  }
  return contains_either(*end_area_, tail, head);
}

// Code 0 adds nothing and 5 or above closes the edge. Code 4 is open only when it touches an
// endpoint area. Codes 1 to 3 are free there and otherwise add 9 times the cost; for example, a
// cost of 20 adds 180.
std::optional<double> SearchRules::access_penalty(std::uint32_t tail, std::uint32_t head, std::uint8_t access,
                                                  float cost) const {
  if (access == 0) {
    return 0.0;
  }
  if (access >= 5) {
    return std::nullopt;
  }
  const bool terminus = touches_restricted_area(tail, head);
  if (access == 4) {
    return terminus ? std::optional<double>(0.0) : std::nullopt;
  }
  return terminus ? 0.0 : kRestrictedPenaltyFactor * static_cast<double>(cost);
}

// The origin's sine, cosine and longitude are computed once, so repeated bearings from one node
// skip recomputing them.
BearingsFrom::BearingsFrom(const MappedGraph& graph, std::uint32_t a) : graph_(graph) {
  const auto [lat_a, lon_a] = graph.node_lat_lon(a);
  const double phi1 = static_cast<double>(lat_a) * common::kDegToRad;
  lambda1_ = static_cast<double>(lon_a) * common::kDegToRad;
  sin_phi1_ = std::sin(phi1);
  cos_phi1_ = std::cos(phi1);
}

double BearingsFrom::to(std::uint32_t b) const {
  const auto [lat_b, lon_b] = graph_.node_lat_lon(b);
  const double phi2 = static_cast<double>(lat_b) * common::kDegToRad;
  const double lambda2 = static_cast<double>(lon_b) * common::kDegToRad;
  const double delta_lambda = lambda2 - lambda1_;
  const double bearing =
      std::atan2(std::sin(delta_lambda) * std::cos(phi2),
                 cos_phi1_ * std::sin(phi2) - sin_phi1_ * std::cos(phi2) * std::cos(delta_lambda));
  // atan2 gives (-180, 180] in degrees; adding 360 and taking the remainder maps that into [0,
  // 360), so -90 becomes 270.
  return std::fmod(bearing * kRadToDeg + 360.0, 360.0);
}

double initial_bearing_deg(const MappedGraph& graph, std::uint32_t a, std::uint32_t b) {
  return BearingsFrom(graph, a).to(b);
}

TurnBackRule::TurnBackRule(const MappedGraph& graph, std::uint32_t previous, std::uint32_t via) {
  // Only junctions with at least three out-edges get a bearing check; at any other node the
  // penalty is always 0.
  if (graph.out_edges(via).size() >= 3) {
    incoming_deg_ = initial_bearing_deg(graph, previous, via);
    from_via_.emplace(graph, via);
  }
}

double turn_back_penalty_between(double incoming_deg, double outgoing_deg) {
  // Both bearings lie in [0, 360), so their difference is below 360, where
  // taking it modulo 360 would change nothing.
  double delta = std::abs(incoming_deg - outgoing_deg);
  // The wrap takes the smaller angle; for example, 350 and 10 differ by 340, which becomes 20.
  if (delta > 180.0) {
    delta = 360.0 - delta;
  }
  return delta > kTurnBackThresholdDeg ? kTurnBackPenalty : 0.0;
}

double TurnBackRule::penalty(std::uint32_t next) const {
  if (!from_via_) {
    return 0.0;
  }
  return turn_back_penalty_between(incoming_deg_, from_via_->to(next));
}

double SearchRules::turn_back_penalty(std::uint32_t previous, std::uint32_t via, std::uint32_t next) const {
  // A new TurnBackRule is built on every call, so the incoming bearing is computed each time.
  return TurnBackRule(graph_, previous, via).penalty(next);
}

}  // namespace tarnvel_routing::search
