/*
 * Serves the EvRouting gRPC methods on raw ByteBuffer bodies and hands each decoded request to
 * handler_. PlanRoute and PlanRouteV2 go through serve_unary_on with planning_pool_, and
 * StopNavigation goes through serve_unary without a pool. StartNavigation builds its streaming
 * reactor itself. In every method that consults handler_, a null handler_ gives an unimplemented
 * status. UpdateWaypoints never consults the handler.
 */
#include "orvex_router_grpc/ev_routing_grpc_service.hpp"

#include <utility>

#include "navigation_stream_reactor.hpp"
#include "raw_call.hpp"
#include "status_stream_reactor.hpp"

namespace orvex_router {

grpc::ServerUnaryReactor* EvRoutingGrpcService::PlanRoute(grpc::CallbackServerContext* context,
                                                          const grpc::ByteBuffer* body,
                                                          grpc::ByteBuffer* response) {
  // The handler check sits inside the lambda, so it is made per call on the decoded request rather
  // than once at construction.
  return serve_unary_on<OrvexEvRouteRequest>(
      planning_pool_.get(), context, body, response,
      [this](const OrvexEvRouteRequest& request) -> CallResult<OrvexEvRouteResponse> {
        if (!handler_) {
          return unimplemented();
        }
        return handler_->plan_route(request);
      });
}

grpc::ServerUnaryReactor* EvRoutingGrpcService::PlanRouteV2(grpc::CallbackServerContext* context,
                                                            const grpc::ByteBuffer* body,
                                                            grpc::ByteBuffer* response) {
  return serve_unary_on<PlanRouteRequest>(
      planning_pool_.get(), context, body, response,
      [this](const PlanRouteRequest& request) -> CallResult<PlanRouteResponse> {
        if (!handler_) {
          return unimplemented();
        }
        return handler_->plan_route_v2(request);
      });
}

grpc::ServerWriteReactor<grpc::ByteBuffer>* EvRoutingGrpcService::StartNavigation(
    grpc::CallbackServerContext* /*context*/, const grpc::ByteBuffer* body) {
  // Decoding comes first, so a malformed body gets its decoding error even when no handler is set.
  StartNavigationRequest request;
  if (auto decoded = decode_request(*body, request); !decoded.ok()) {
    // Each outcome is a newly allocated reactor; a failure is carried to the client by a
    // StatusStreamReactor holding that status.
    return new StatusStreamReactor(decoded.error());
  }
  if (!handler_) {
    return new StatusStreamReactor(unimplemented());
  }
  CallResult<std::shared_ptr<NavigationUpdateSource>> source = handler_->start_navigation(request);
  if (!source.ok()) {
    return new StatusStreamReactor(source.error());
  }
  // A successful call that yields a null source gets a StatusStreamReactor holding OK instead of a
  // navigation stream.
  if (!*source) {
    return new StatusStreamReactor(grpc::Status::OK);
  }
  return new NavigationStreamReactor(std::move(*source));
}

grpc::ServerUnaryReactor* EvRoutingGrpcService::StopNavigation(grpc::CallbackServerContext* context,
                                                               const grpc::ByteBuffer* body,
                                                               grpc::ByteBuffer* response) {
  // Unlike the planning methods, no pool is passed here.
  return serve_unary<StopNavigationRequest>(
      context, body, response,
      [this](const StopNavigationRequest& request) -> CallResult<google::protobuf::Empty> {
        if (!handler_) {
          return unimplemented();
        }
        return handler_->stop_navigation(request);
      });
}

grpc::ServerUnaryReactor* EvRoutingGrpcService::UpdateWaypoints(grpc::CallbackServerContext* context,
                                                                const grpc::ByteBuffer* body,
                                                                grpc::ByteBuffer* response) {
  // Every call gets the same unimplemented status, whatever the request holds; handler_ is not
  // used.
  return answer_after_decoding<UpdateWaypointsRequest>(
      context, body, response,
      unimplemented("UpdateWaypoints will be wired once Phase 3 nav session is complete"));
}

}  // namespace orvex_router
