/*
 * Builds a PreparedTrip from a request and the server's settings. The routing profile is the
 * server profile with the request's toll choices merged in. The forecast profile is that routing
 * profile with the request's EV overrides. Capacity, starting SOC, reserve, target and charging
 * details come from charge info, the request, telemetry or defaults in a fixed order. A zero or
 * negative request value counts as not given.
 */
#include "orvex_router/trip_preparation.hpp"

#include <cctype>
#include <cmath>

namespace orvex_router {
namespace {

using tarnvel_routing::EvProfile;
using tarnvel_routing::RoutingProfile;

// The cast to unsigned char keeps toupper defined for negative char values; "de" becomes "DE".
std::string upper_case(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Every alternative of RoutingProfile must have a toll_avoidance member for this visit to compile;
// the reference points into the caller's profile.
tarnvel_routing::TollAvoidance& toll_avoidance_of(RoutingProfile& profile) {
  return std::visit([](auto& variant) -> tarnvel_routing::TollAvoidance& { return variant.toll_avoidance; },
                    profile);
}

RoutingProfile routing_profile_for(const TripRequest& request, const RoutingProfile& server_profile) {
  RoutingProfile profile = server_profile;
  tarnvel_routing::TollAvoidance& avoidance = toll_avoidance_of(profile);
  for (const auto& [country, avoid] : request.avoid_tolls) {
    // Request entries replace server entries for the same upper-cased country; other server
    // entries stay.
    avoidance.insert_or_assign(upper_case(country), avoid);
  }
  return profile;
}

RoutingProfile forecast_profile_for(const TripRequest& request, const RoutingProfile& routing_profile) {
  // Built from the routing profile, so the forecast shares the request's toll choices; a non-EV
  // profile is returned unchanged.
  RoutingProfile profile = routing_profile;
  if (auto* ev = std::get_if<EvProfile>(&profile)) {
    if (request.plan_max_speed_kmh > 0.0) {
      ev->plan_max_speed_kmh = static_cast<float>(request.plan_max_speed_kmh);
    }
    if (request.learned_energy_scale > 0.0) {
      ev->learned_energy_scale = request.learned_energy_scale;
    }
    if (request.learned_uphill_energy_factor > 0.0) {
      ev->learned_uphill_energy_factor = request.learned_uphill_energy_factor;
    }
    if (request.learned_downhill_energy_factor > 0.0) {
      ev->learned_downhill_energy_factor = request.learned_downhill_energy_factor;
    }
  }
  return profile;
}

// Rejects NaN, infinity, zero and negative values.
bool usable_capacity(double kwh) { return std::isfinite(kwh) && kwh > 0.0; }

double capacity_for(const TripRequest& request, const std::optional<VehicleChargeInfo>& charge_info) {
  // Vehicle charge info wins, then the client's value, then the default.
  if (charge_info && usable_capacity(charge_info->battery_capacity_kwh)) {
    return charge_info->battery_capacity_kwh;
  }
  if (request.client_battery_capacity_kwh && usable_capacity(*request.client_battery_capacity_kwh)) {
    return *request.client_battery_capacity_kwh;
  }
  return kDefaultBatteryCapacityKwh;
}

double initial_soc_for(const TripRequest& request, const std::optional<TelemetryHandle>& telemetry) {
  // A request value of exactly 0 falls through to telemetry.
  if (request.initial_soc_percent > 0.0) {
    return request.initial_soc_percent;
  }
  // Before the first vehicle-telemetry update the snapshot holds zeros, not
  // a measured state of charge.
  if (telemetry && telemetry->vehicle_telemetry_received()) {
    return telemetry->snapshot().soc_percent;
  }
  return kDefaultInitialSocPercent;
}

}  // namespace

PreparedTrip prepare_trip(const TripRequest& request, const RoutingProfile& server_profile,
                          const std::optional<VehicleChargeInfo>& charge_info,
                          const std::optional<TelemetryHandle>& telemetry) {
  RoutingProfile routing_profile = routing_profile_for(request, server_profile);
  RoutingProfile forecast_profile = forecast_profile_for(request, routing_profile);
  PreparedTrip trip;
  trip.routing_profile = std::move(routing_profile);
  trip.forecast_profile = std::move(forecast_profile);
  trip.capacity_kwh = capacity_for(request, charge_info);
  trip.initial_soc_percent = initial_soc_for(request, telemetry);
  if (charge_info) {
    if (charge_info->min_charge_kwh) {
      // 6 kWh of 60 kWh gives a 10% reserve; the capacity may come from the client or the default
      // when the charge info's own is unusable.
      trip.reserve_percent = static_cast<double>(*charge_info->min_charge_kwh) / trip.capacity_kwh * 100.0;
    }
    // The target is scaled by 100, so 0.8 becomes 80.
    trip.target_percent = static_cast<double>(charge_info->charge_target_pct) * 100.0;
    trip.plug_types = charge_info->plug_types;
    trip.max_charge_power_kw = charge_info->max_charge_power_kw;
  }
  return trip;
}

}  // namespace orvex_router
