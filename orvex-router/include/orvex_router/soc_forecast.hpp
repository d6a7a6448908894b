#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvex_router/charge_plan_params.hpp"
#include "orvex_router/sim_edges.hpp"

namespace orvex_router {

// A charging stop the plan commits to.
struct PlannedChargeStop {
  std::string name{};
  std::string display{};
  std::optional<std::uint32_t> snap_node{};
  double lat = 0.0;
  double lon = 0.0;
  std::int64_t id = 0;
  double distance_along_m = 0.0;  // on the full route, from its start
  double arrival_soc_percent = 0.0;
  double departure_soc_percent = 0.0;
  double charge_time_s = 0.0;
  double charge_energy_kwh = 0.0;
  double power_kw = 0.0;
  bool is_user_requested = false;

  friend bool operator==(const PlannedChargeStop&, const PlannedChargeStop&) = default;
};

// One stretch of the trip between start, charging stops and destination.
struct ForecastLeg {
  double distance_m = 0.0;
  double time_s = 0.0;  // driving only
  double energy_wh = 0.0;
  double departure_soc_percent = 0.0;
  double arrival_soc_percent = 0.0;

  friend bool operator==(const ForecastLeg&, const ForecastLeg&) = default;
};

struct SocSample {
  double distance_m = 0.0;
  double soc_percent = 0.0;

  friend bool operator==(const SocSample&, const SocSample&) = default;
};

// The whole trip replayed with its charging stops.
struct SocForecastResult {
  std::vector<ForecastLeg> legs{};
  std::vector<PlannedChargeStop> stops{};
  std::vector<SocSample> soc_profile{};
  std::vector<std::string> warnings{};
  double arrival_soc_percent = 0.0;
  double total_energy_wh = 0.0;
  double total_time_s = 0.0;  // driving and charging
  double total_distance_m = 0.0;
};

// Replays the trip over `edges` from the initial state of charge. Each
// stop (in route order) is made before the first edge that starts at or
// after its distance along the route: it closes a leg, charging adds its
// time, and the car leaves with its departure state of charge. Stops that
// lie at or beyond the end of the last edge are listed but end no leg and
// add no time. A warning is added when the arrival falls below the reserve.
SocForecastResult assemble_committed_forecast(const ChargePlanParams& params, std::span<const SimEdge> edges,
                                              std::span<const PlannedChargeStop> stops,
                                              std::vector<std::string> warnings);

}  // namespace orvex_router
