#include "orvex_router/next_stop.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvex_router {
namespace {

// Where the battery walk along the route ended.
struct Walk {
  enum class End { kClear, kRequestedReached, kCritical };
  End end = End::kClear;
  std::size_t critical_edge = 0;
  double critical_start_m = 0.0;  // summed edge lengths before the critical edge
};

// Drives the edges from `energy_wh` until the requested station is reached
// or an edge leaves less than `reserve_wh`.
Walk walk_edges(std::span<const SimEdge> edges, double energy_wh, double reserve_wh,
                const RouteStation* requested) {
  double start_m = 0.0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (requested != nullptr && requested->along_m <= start_m) {
      return {.end = Walk::End::kRequestedReached};
    }
    energy_wh -= edges[i].energy_wh;
    if (energy_wh < reserve_wh) {
      return {.end = Walk::End::kCritical, .critical_edge = i, .critical_start_m = start_m};
    }
    start_m += edges[i].distance_m;
  }
  return {.end = requested != nullptr ? Walk::End::kRequestedReached : Walk::End::kClear};
}

// The energy left on reaching `along_m`: every edge that starts before it
// is driven in full.
double energy_at(std::span<const SimEdge> edges, double energy_wh, double along_m) {
  double start_m = 0.0;
  for (const SimEdge& edge : edges) {
    if (!(start_m < along_m)) {
      break;
    }
    energy_wh -= edge.energy_wh;
    start_m += edge.distance_m;
  }
  return energy_wh;
}

// The most powerful station with window_start ≤ along_m ≤ window_end and
// along_m > 0; on equal power the later one, unless it lies further off
// the road.
const RouteStation* strongest_in_window(std::span<const RouteStation> stations, double window_start,
                                        double window_end) {
  const RouteStation* chosen = nullptr;
  for (const RouteStation& station : stations) {
    if (station.along_m < window_start || station.along_m > window_end || !(station.along_m > 0.0)) {
      continue;
    }
    if (chosen == nullptr || station.effective_kw > chosen->effective_kw ||
        (station.effective_kw == chosen->effective_kw && !(station.off_route_m > chosen->off_route_m))) {
      chosen = &station;
    }
  }
  return chosen;
}

// The furthest station with 0 < along_m ≤ limit; the later one on equal
// distance.
const RouteStation* furthest_before(std::span<const RouteStation> stations, double limit) {
  const RouteStation* chosen = nullptr;
  for (const RouteStation& station : stations) {
    if (station.along_m > 0.0 && station.along_m <= limit &&
        (chosen == nullptr || station.along_m >= chosen->along_m)) {
      chosen = &station;
    }
  }
  return chosen;
}

}  // namespace

NextStop pick_next_stop(const ChargePlanParams& params, std::span<const SimEdge> edges,
                        std::span<const RouteStation> stations, const RouteStation* requested,
                        double soc_percent) {
  const double capacity_wh = params.capacity_kwh * kWhPerKwh;
  const double start_energy = soc_percent * capacity_wh / 100.0;
  const double reserve_energy = capacity_wh * params.reserve_percent / 100.0;
  const auto arrival_soc = [&](const RouteStation& station) {
    return energy_at(edges, start_energy, station.along_m) / capacity_wh * 100.0;
  };

  Walk walk = walk_edges(edges, start_energy, reserve_energy, requested);
  if (walk.end == Walk::End::kCritical && walk.critical_edge == 0 && reserve_energy > 0.0) {
    // Already below the reserve (or about to be): it cannot be kept, but
    // the car must still reach a charger before the battery runs empty.
    walk = walk_edges(edges, start_energy, 0.0, requested);
  }
  switch (walk.end) {
    case Walk::End::kClear:
      return NoStopNeeded{};
    case Walk::End::kRequestedReached:
      return ChosenStop{*requested, arrival_soc(*requested), true};
    case Walk::End::kCritical:
      break;
  }

  const double critical_m = walk.critical_start_m;
  const double limit_m = requested != nullptr ? std::min(critical_m, requested->along_m) : critical_m;
  const RouteStation* chosen = strongest_in_window(stations, std::max(limit_m - kStopWindowM, 0.0), limit_m);
  if (chosen == nullptr) {
    chosen = furthest_before(stations, limit_m);
  }
  if (chosen == nullptr) {
    return NoReachableStation{fmt::format(
        "No compatible charger reachable within {:.0f} km from current position (critical at {:.0f} km)",
        limit_m / 1000.0, critical_m / 1000.0)};
  }
  return ChosenStop{*chosen, arrival_soc(*chosen), false};
}

}  // namespace orvex_router
