#include "startup.hpp"

#include "common/logging.hpp"
#include "grpc_server.hpp"
#include "orvex_router/ev_routing_grpc_service.hpp"
#include "orvex_router/map_query_grpc_service.hpp"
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

  const ServiceSettings settings = service_settings_from(args);
  static_cast<void>(settings);  // handed to the EV routing service once it plans routes

  // Both services decode every request; the methods whose handlers are not
  // built yet on top of the routing core answer UNIMPLEMENTED.
  orvex_router::EvRoutingGrpcService ev_routing_service;
  orvex_router::MapQueryGrpcService map_query_service;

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
