#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/result.hpp"
#include "orvex_router/precheck_config.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/telemetry.hpp"
#include "orvex_router/trip_plan.hpp"
#include "orvex_router/trip_preparation.hpp"
#include "orvex_router/trip_request.hpp"
#include "orvex_router/vehicle_charge_info.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// What the trip planner works with; built once at start and shared.
struct PlannerSettings {
  std::shared_ptr<const SpineRoutingContext> context;
  PrecheckConfig precheck = PrecheckConfig::standard();
  std::shared_ptr<const tarnvel_routing::RoutingProfile> profile;
  std::optional<TelemetryHandle> telemetry;
  std::optional<VehicleChargeInfo> charge_info;
  // The configured minimum spine trip distance, handed to every leg.
  double spine_min_trip_km = 60.0;
};

// A malformed single-leg request (answered as such, not as a failed plan).
struct InvalidRequest {
  std::string message;
};

// Plans trips: one leg after a freshness check, or a whole trip through
// waypoints with its state of charge, elevation, maneuvers and speeds.
// Read-only after construction; any number of plans may run at once.
class TripPlanner {
 public:
  using UnixClock = std::function<std::int64_t()>;

  explicit TripPlanner(PlannerSettings settings, UnixClock clock = nullptr);

  // One leg from the current position to the first waypoint, after checking
  // that the request's position and vehicle-bus data are fresh.
  common::Result<SingleLegPlan, InvalidRequest> plan_route(const SingleLegRequest& request) const;

  // A whole trip. With charger records in the context it plans charging
  // stops (plan_continuation), else it routes the trip without stops.
  // Failures are answers with `success` false.
  TripPlan plan_route_v2(const TripRequest& request) const;

  const PlannerSettings& settings() const noexcept { return settings_; }

 private:
  TripPlan plan_without_chargers(const TripRequest& request, const PreparedTrip& trip) const;

  PlannerSettings settings_;
  UnixClock clock_;
};

}  // namespace orvex_router
