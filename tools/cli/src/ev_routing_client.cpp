/*
 * Makes the EV routing service's two route-planning calls, PlanRouteV2 and PlanRoute, through one
 * shared template. Each call opens its own plaintext channel and stub and waits at most the given
 * timeout. A failed status becomes an error worded "CODE: message", the same as the road-segment
 * call's, with the method and server as context.
 */
#include "orvex_cli/ev_routing_client.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "orvex_cli/map_query_client.hpp"
#include "orvex_router.grpc.pb.h"

namespace orvex_cli {
namespace {

using Stub = orvex_router::OrvexEvRoutingService::Stub;

// One unary call of `method` with the common deadline and error wording.
template <typename Response, typename Request, typename Method>
common::Result<Response> call(const std::string& server, const char* name, Method method,
                              const Request& request, std::chrono::milliseconds timeout) {
  // A fresh channel and stub per call; nothing is kept from one call to the next.
  const auto stub = orvex_router::OrvexEvRoutingService::NewStub(
      grpc::CreateChannel(server, grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + timeout);
  Response response;
  // Calls through the member pointer on the stub, so one template serves every unary method taking
  // (context, request, response).
  const grpc::Status status = ((*stub).*method)(&context, request, &response);
  if (!status.ok()) {
    return common::Error(status_code_name(status.error_code()) + ": " + status.error_message())
        .with_context(std::string(name) + " on " + server);
  }
  return response;
}

}  // namespace

common::Result<orvex_router::PlanRouteResponse> plan_route_v2(const std::string& server,
                                                              const orvex_router::PlanRouteRequest& request,
                                                              std::chrono::milliseconds timeout) {
  return call<orvex_router::PlanRouteResponse>(server, "PlanRouteV2", &Stub::PlanRouteV2, request, timeout);
}

common::Result<orvex_router::OrvexEvRouteResponse> plan_route(
    const std::string& server, const orvex_router::OrvexEvRouteRequest& request,
    std::chrono::milliseconds timeout) {
  return call<orvex_router::OrvexEvRouteResponse>(server, "PlanRoute", &Stub::PlanRoute, request, timeout);
}

}  // namespace orvex_cli
