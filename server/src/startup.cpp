#include "startup.hpp"

#include "common/logging.hpp"
#include "common/worker_pool.hpp"
#include "grpc_server.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router/telemetry.hpp"
#include "orvex_router/vehicle_charge_info.hpp"
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/map_query_grpc_service.hpp"
#include "orvex_router_grpc/orvex_router_grpc.hpp"
#include "orvex_router_grpc/road_segments_handler.hpp"
#include "orvex_router_grpc/telemetry_feed.hpp"
#include "service_settings.hpp"
#include "socket_address.hpp"
#include "vehicle_choice.hpp"

namespace orvex_router_server {

common::Status run(const Args& args) {
  const auto log = common::logging::logger("orvex_router_server");

  auto ev_config = choose_ev_config(args);
  if (!ev_config.ok()) {
    return std::move(ev_config).error();
  }

  const tarnvel_routing::EvProfile ev_profile = tarnvel_routing::EvProfile::from_config(*ev_config);
  const auto routing_profile = std::make_shared<const tarnvel_routing::RoutingProfile>(ev_profile);
  const auto charge_info = orvex_router::VehicleChargeInfo::from_config(*ev_config);

  auto context =
      orvex_router::SpineRoutingContext::load_with_chargers(args.graph, args.overlay, args.charger_json);
  if (!context.ok()) {
    return std::move(context).error();
  }
  const auto shared_context =
      std::make_shared<const orvex_router::SpineRoutingContext>(std::move(context).value());

  const ServiceSettings settings = service_settings_from(args);

  // Connects to the compute node in the background and keeps reconnecting
  // for as long as the server runs.
  const auto telemetry = orvex_router::start_telemetry_subscriber(args.compute_node_addr);

  const auto road_segments =
      std::make_shared<const orvex_router::RoadSegmentsService>(ev_profile, shared_context);
  orvex_router::MapQueryGrpcService map_query_service(
      std::make_shared<const orvex_router::RoadSegmentsHandler>(road_segments));

  // Plans run to their end on a pool with one worker per core, so that gRPC's
  // threads keep answering health checks, map queries and streams meanwhile.
  // Declared before the service and the server: it outlives their calls.
  const auto planning_pool = std::make_shared<common::WorkerPool>();
  orvex_router::EvRoutingGrpcService ev_routing_service(
      orvex_router::OrvexRouterGrpc::spine_only(shared_context, settings.precheck, routing_profile,
                                                telemetry.handle(), charge_info, settings.nav_watchdog,
                                                settings.spine_min_trip_km),
      planning_pool);

  auto address = parse_socket_address(args.bind);
  if (!address.ok()) {
    return std::move(address).error();
  }
  log->info("orvex-router-server listening on {}", address->to_string());

  auto server = GrpcServer::start(*address, {&ev_routing_service, &map_query_service});
  if (!server.ok()) {
    return std::move(server).error();
  }
  (*server)->wait();
  return common::Error("the gRPC server stopped serving");
}

}  // namespace orvex_router_server
