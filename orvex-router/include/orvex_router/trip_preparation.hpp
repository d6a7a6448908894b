#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvex_router/telemetry.hpp"
#include "orvex_router/trip_request.hpp"
#include "orvex_router/vehicle_charge_info.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// Battery capacity when neither the server nor the request gives one, kWh.
inline constexpr double kDefaultBatteryCapacityKwh = 17.6;
// State of charge at the start when neither the request nor telemetry gives one.
inline constexpr double kDefaultInitialSocPercent = 80.0;
// Reserve and charge target without vehicle charging data, percent.
inline constexpr double kDefaultReservePercent = 5.0;
inline constexpr double kDefaultChargeTargetPercent = 95.0;

// Everything a trip is planned with, settled once per request.
struct PreparedTrip {
  // Route searches use this profile: the server's, with the request's toll avoidance.
  tarnvel_routing::RoutingProfile routing_profile;
  // Energy and time forecasts use this one: the routing profile with the
  // request's speed cap and learned energy factors.
  tarnvel_routing::RoutingProfile forecast_profile;
  double capacity_kwh = kDefaultBatteryCapacityKwh;
  double initial_soc_percent = kDefaultInitialSocPercent;
  double reserve_percent = kDefaultReservePercent;
  double target_percent = kDefaultChargeTargetPercent;
  std::vector<std::string> plug_types;
  std::optional<float> max_charge_power_kw;
};

// Settles the profiles, battery capacity, initial state of charge, reserve
// and charge target of one trip request.
//
// Capacity: the vehicle's own charging data, else the request's vehicle
// data, else 17.6 kWh; a capacity that is 0, negative or not a finite number
// counts as not given. Initial state of charge: the request's when above 0,
// else the latest vehicle telemetry once a vehicle-telemetry update has been
// received (taken as it is, 0 included), else 80 %.
PreparedTrip prepare_trip(const TripRequest& request, const tarnvel_routing::RoutingProfile& server_profile,
                          const std::optional<VehicleChargeInfo>& charge_info,
                          const std::optional<TelemetryHandle>& telemetry);

}  // namespace orvex_router
