#include "startup.hpp"

#include "common/logging.hpp"
#include "grpc_server.hpp"
#include "orvex_router/spine.hpp"
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"
#include "orvex_router_grpc/map_query_grpc_service.hpp"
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
  static_cast<void>(routing_profile);  // handed to the EV routing service once it plans routes

  auto context =
      orvex_router::SpineRoutingContext::load_with_chargers(args.graph, args.overlay, args.charger_json);
  if (!context.ok()) {
    return std::move(context).error();
  }
  const auto shared_context =
      std::make_shared<const orvex_router::SpineRoutingContext>(std::move(context).value());

  const ServiceSettings settings = service_settings_from(args);
  static_cast<void>(settings);  // handed to the EV routing service once it plans routes

  // Connects to the compute node in the background and keeps reconnecting
  // for as long as the server runs.
  const auto telemetry = orvex_router::start_telemetry_subscriber(args.compute_node_addr);

  // Both services decode every request. The EV routing methods answer
  // UNIMPLEMENTED until trip planning is built on the routing core.
  orvex_router::EvRoutingGrpcService ev_routing_service;
  const auto road_segments =
      std::make_shared<const orvex_router::RoadSegmentsService>(ev_profile, shared_context);
  orvex_router::MapQueryGrpcService map_query_service(
      std::make_shared<const orvex_router::RoadSegmentsHandler>(road_segments));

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
