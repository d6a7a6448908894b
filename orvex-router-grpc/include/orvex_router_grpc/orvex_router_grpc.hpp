#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "orvex_router/nav_clock.hpp"
#include "orvex_router/nav_session.hpp"
#include "orvex_router/nav_watchdog_config.hpp"
#include "orvex_router/trip_planner.hpp"
#include "orvex_router_grpc/ev_routing_handler.hpp"

namespace orvex_router {

// The EV routing service's work: trip planning (PlanRoute, PlanRouteV2)
// translated between the wire and the planner, and navigation sessions
// (StartNavigation, StopNavigation) in the session slot, which holds at
// most one running session.
class OrvexRouterGrpc final : public EvRoutingHandler {
 public:
  // The service as the server builds it: over the shared routing context.
  static std::shared_ptr<OrvexRouterGrpc> spine_only(
      std::shared_ptr<const SpineRoutingContext> context, PrecheckConfig precheck,
      std::shared_ptr<const tarnvel_routing::RoutingProfile> profile,
      std::optional<TelemetryHandle> telemetry, std::optional<VehicleChargeInfo> charge_info,
      NavWatchdogConfig navigation, double spine_min_trip_km);

  // Sessions follow the planner's telemetry and take the configured
  // vehicle's battery capacity as their starting assumption; `clock` is the
  // real time unless a test brings its own.
  OrvexRouterGrpc(TripPlanner planner, NavWatchdogConfig navigation,
                  std::shared_ptr<nav::NavClock> clock = nav::steady_nav_clock());
  // Stops the running session, if any.
  ~OrvexRouterGrpc() override = default;

  CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& request) override;
  CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) override;
  // Starts a session on the request's plan, then stops the one it replaces:
  // for a moment both run, each with its own stream. INVALID_ARGUMENT
  // "initial_route required" without a plan, leaving the running session be.
  CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& request) override;
  // Stops the running session; OK also when there is none.
  CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& request) override;

  const TripPlanner& planner() const noexcept { return planner_; }
  const NavWatchdogConfig& navigation_settings() const noexcept { return navigation_; }

 private:
  // Puts `session` in the slot and returns what was there. The slot's mutex
  // is held only for the swap: stopping a session waits for its thread.
  std::optional<nav::NavigationSessionHandle> swap_session(
      std::optional<nav::NavigationSessionHandle> session);

  TripPlanner planner_;
  NavWatchdogConfig navigation_;
  nav::NavSessionSettings session_settings_;
  std::mutex slot_mutex_;
  std::optional<nav::NavigationSessionHandle> session_;  // guarded by slot_mutex_
};

}  // namespace orvex_router
