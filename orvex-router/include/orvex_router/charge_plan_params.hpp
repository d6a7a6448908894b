#pragma once

namespace orvex_router {

inline constexpr double kWhPerKwh = 1000.0;

// The battery numbers of one planning call. States of charge are percent
// of the capacity and are never clamped: a forecast may go below 0 or
// above 100.
struct ChargePlanParams {
  double capacity_kwh = 0.0;
  double initial_soc_percent = 0.0;  // at the trip start
  double reserve_percent = 0.0;      // not to be undercut
  double target_percent = 0.0;       // what every charging stop charges to

  friend bool operator==(const ChargePlanParams&, const ChargePlanParams&) = default;
};

}  // namespace orvex_router
