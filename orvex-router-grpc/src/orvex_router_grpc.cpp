/*
 * Implements the router's gRPC-facing operations on top of a TripPlanner. Two route-planning calls
 * convert wire messages to planner types and convert the result back. Navigation start and stop
 * keep at most one session handle in a mutex-guarded slot. The constructor derives the session
 * settings once from the planner's settings. start_navigation links a fresh update channel between
 * a new session and the source it returns for the stream reactor to read.
 */
#include "orvex_router_grpc/orvex_router_grpc.hpp"

#include <utility>

#include "orvex_router_grpc/ev_routing_wire.hpp"
#include "session_update_source.hpp"

namespace orvex_router {
namespace {

// The capacity a session's prediction assumes until consumption tells it:
// the configured vehicle's, or the default without one.
double fallback_capacity_wh(const PlannerSettings& settings) {
  // A missing charge_info or a capacity of zero or less falls back to the default. For example, 75
  // kWh gives 75 × 1000 = 75000 Wh.
  if (settings.charge_info && settings.charge_info->battery_capacity_kwh > 0.0F) {
    return static_cast<double>(settings.charge_info->battery_capacity_kwh) * 1000.0;
  }
  return nav::kDefaultBatteryCapacityWh;
}

}  // namespace

OrvexRouterGrpc::OrvexRouterGrpc(TripPlanner planner, NavWatchdogConfig navigation,
                                 std::shared_ptr<nav::NavClock> clock)
    : planner_(std::move(planner)), navigation_(navigation) {
  session_settings_.watchdogs = navigation_;
  // Computed once, here, so every session uses the fallback capacity from the planner settings
  // given at construction.
  session_settings_.fallback_capacity_wh = fallback_capacity_wh(planner_.settings());
  session_settings_.clock = std::move(clock);
}

std::shared_ptr<OrvexRouterGrpc> OrvexRouterGrpc::spine_only(
    std::shared_ptr<const SpineRoutingContext> context, PrecheckConfig precheck,
    std::shared_ptr<const tarnvel_routing::RoutingProfile> profile, std::optional<TelemetryHandle> telemetry,
    std::optional<VehicleChargeInfo> charge_info, NavWatchdogConfig navigation, double spine_min_trip_km) {
  PlannerSettings settings;
  settings.context = std::move(context);
  settings.precheck = precheck;
  settings.profile = std::move(profile);
  settings.telemetry = std::move(telemetry);
  settings.charge_info = std::move(charge_info);
  settings.spine_min_trip_km = spine_min_trip_km;
  return std::make_shared<OrvexRouterGrpc>(TripPlanner(std::move(settings)), navigation);
}

CallResult<OrvexEvRouteResponse> OrvexRouterGrpc::plan_route(const OrvexEvRouteRequest& request) {
  auto plan = planner_.plan_route(single_leg_request_from_wire(request));
  if (!plan.ok()) {
    // Every planner error becomes INVALID_ARGUMENT carrying the planner's message text.
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, plan.error().message);
  }
  return single_leg_plan_to_wire(*plan);
}

CallResult<PlanRouteResponse> OrvexRouterGrpc::plan_route_v2(const PlanRouteRequest& request) {
  // There is no error branch: whatever the planner returns is converted straight to the wire
  // response.
  return trip_plan_to_wire(planner_.plan_route_v2(trip_request_from_wire(request)));
}

CallResult<std::shared_ptr<NavigationUpdateSource>> OrvexRouterGrpc::start_navigation(
    const StartNavigationRequest& request) {
  if (!request.has_initial_route()) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "initial_route required");
  }
  nav::UpdateChannel channel = nav::make_update_channel();
  // The source takes the receiving end and the session the sending end, so the session's updates
  // reach whichever stream reads this source.
  auto source = std::make_shared<SessionUpdateSource>(std::move(channel.receiver));
  nav::NavigationSessionHandle session = nav::NavigationSessionHandle::start(
      trip_plan_from_wire(request.initial_route()), planner_.settings().telemetry, std::move(channel.sender),
      session_settings_);
  // The previous session, if any, comes back from the swap and is destroyed after the lock is
  // released. A new start therefore replaces the old handle instead of keeping both.
  swap_session(std::move(session)).reset();
  return std::shared_ptr<NavigationUpdateSource>(std::move(source));
}

CallResult<google::protobuf::Empty> OrvexRouterGrpc::stop_navigation(
    const StopNavigationRequest& /*request*/) {
  // Swapping in nullopt empties the slot. Stopping when no session exists still answers with
  // Empty.
  swap_session(std::nullopt).reset();
  return google::protobuf::Empty();
}

std::optional<nav::NavigationSessionHandle> OrvexRouterGrpc::swap_session(
    std::optional<nav::NavigationSessionHandle> session) {
  // Only the exchange happens under the lock. The caller destroys the old handle after
  // swap_session returns, outside the mutex.
  const std::lock_guard lock(slot_mutex_);
  std::swap(session, session_);
  return session;
}

}  // namespace orvex_router
