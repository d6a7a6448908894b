#pragma once

#include <span>
#include <string>
#include <variant>

#include "orvex_router/charge_plan_params.hpp"
#include "orvex_router/route_station.hpp"
#include "orvex_router/sim_edges.hpp"

namespace orvex_router {

// How far before the point where the reserve would be undercut the stop
// choice looks for the most powerful station.
inline constexpr double kStopWindowM = 5000.0;

// The rest of the route can be driven without undercutting the reserve.
struct NoStopNeeded {
  friend bool operator==(const NoStopNeeded&, const NoStopNeeded&) = default;
};

// Where to charge next.
struct ChosenStop {
  RouteStation station{};
  double arrival_soc_percent = 0.0;  // predicted on arrival there
  // The station is the driver's requested one, reached before the reserve
  // is undercut.
  bool reached_requested = false;

  friend bool operator==(const ChosenStop&, const ChosenStop&) = default;
};

// No station lies before the point where the reserve would be undercut.
struct NoReachableStation {
  std::string message{};

  friend bool operator==(const NoReachableStation&, const NoReachableStation&) = default;
};

using NextStop = std::variant<NoStopNeeded, ChosenStop, NoReachableStation>;

// Simulates the battery along the remaining route from `soc_percent` and
// decides where to charge next. `stations` lie on the remaining route,
// sorted by `along_m`; the caller leaves out any it does not want offered
// (stations already charged at, say). `requested` is the driver's next
// requested station on this route, or null: it is taken when the car
// reaches it before undercutting the reserve.
//
// When the reserve would be undercut on an edge, the stop is the most
// powerful station in the 5000 m before that edge's start, else the
// furthest station before it. When already the first edge undercuts it
// (the car starts at or near the reserve), the choice is made as if the
// reserve were 0, so that the car still gets to a charger.
NextStop pick_next_stop(const ChargePlanParams& params, std::span<const SimEdge> edges,
                        std::span<const RouteStation> stations, const RouteStation* requested,
                        double soc_percent);

}  // namespace orvex_router
