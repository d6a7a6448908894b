#pragma once

#include <memory>
#include <optional>

#include "orvex_router/nav_watchdog_config.hpp"
#include "orvex_router/trip_planner.hpp"
#include "orvex_router_grpc/ev_routing_handler.hpp"

namespace orvex_router {

// The EV routing service's work: trip planning (PlanRoute, PlanRouteV2)
// translated between the wire and the planner. Navigation sessions answer
// UNIMPLEMENTED until they are built.
class OrvexRouterGrpc final : public EvRoutingHandler {
 public:
  // The service as the server builds it: over the shared routing context.
  static std::shared_ptr<OrvexRouterGrpc> spine_only(
      std::shared_ptr<const SpineRoutingContext> context, PrecheckConfig precheck,
      std::shared_ptr<const tarnvel_routing::RoutingProfile> profile,
      std::optional<TelemetryHandle> telemetry, std::optional<VehicleChargeInfo> charge_info,
      NavWatchdogConfig navigation, double spine_min_trip_km);

  OrvexRouterGrpc(TripPlanner planner, NavWatchdogConfig navigation)
      : planner_(std::move(planner)), navigation_(navigation) {}

  CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& request) override;
  CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) override;
  CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& request) override;
  CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& request) override;

  const TripPlanner& planner() const noexcept { return planner_; }
  const NavWatchdogConfig& navigation_settings() const noexcept { return navigation_; }

 private:
  TripPlanner planner_;
  NavWatchdogConfig navigation_;
};

}  // namespace orvex_router
