#include "orvex_router_grpc/orvex_router_grpc.hpp"

#include "orvex_router_grpc/ev_routing_wire.hpp"

namespace orvex_router {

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
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, plan.error().message);
  }
  return single_leg_plan_to_wire(*plan);
}

CallResult<PlanRouteResponse> OrvexRouterGrpc::plan_route_v2(const PlanRouteRequest& request) {
  return trip_plan_to_wire(planner_.plan_route_v2(trip_request_from_wire(request)));
}

CallResult<std::shared_ptr<NavigationUpdateSource>> OrvexRouterGrpc::start_navigation(
    const StartNavigationRequest& /*request*/) {
  return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "");
}

CallResult<google::protobuf::Empty> OrvexRouterGrpc::stop_navigation(
    const StopNavigationRequest& /*request*/) {
  return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "");
}

}  // namespace orvex_router
