/*
 * Declares the server side of routing.RoutingService in raw form. RawRoutingService stacks the
 * generated WithRawCallbackMethod_ wrappers, one per method, so each of the twelve methods takes
 * its request as an undecoded ByteBuffer and writes its answer into another. MapQueryGrpcService
 * derives from that stack, overrides all twelve raw callbacks and holds an optional shared
 * MapQueryHandler. gRPC's callback threads call an override, which returns the reactor for that
 * call; only GetRoadSegments can reach the handler. The using-declarations keep the base's typed
 * overloads of the same names from being hidden by the raw overrides.
 */
#pragma once

#include <memory>
#include <utility>

#include <grpcpp/server_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>

#include "orvex_router_grpc/map_query_handler.hpp"
#include "routing.grpc.pb.h"

namespace orvex_router {

// routing.RoutingService with every method taking its body undecoded.
using RawRoutingService = routing::RoutingService::WithRawCallbackMethod_LoadArea<
    routing::RoutingService::WithRawCallbackMethod_LoadGraphFile<
        routing::RoutingService::WithRawCallbackMethod_CalculateRoute<
            routing::RoutingService::WithRawCallbackMethod_FindNodesByNode<
                routing::RoutingService::WithRawCallbackMethod_GetRoadSegments<
                    routing::RoutingService::WithRawCallbackMethod_CalculateEvRoute<
                        routing::RoutingService::WithRawCallbackMethod_EnsureNodesLoaded<
                            routing::RoutingService::WithRawCallbackMethod_FindNodesByAddress<
                                routing::RoutingService::WithRawCallbackMethod_FindNodesByCoordinates<
                                    routing::RoutingService::WithRawCallbackMethod_GetChargingStationsInBox<
                                        routing::RoutingService::
                                            WithRawCallbackMethod_CalculateRouteByCoordinates<
                                                routing::RoutingService::
                                                    WithRawCallbackMethod_GetRoutingFinePartitionOverlays<
                                                        routing::RoutingService::Service>>>>>>>>>>>>;

// The map query service `routing.RoutingService`, registered under its own
// name. Every method first decodes its request strictly (see wire_decode.hpp)
// and answers a body that does not decode with status INTERNAL and the
// decoder's text. GetRoadSegments then goes to the handler; the other eleven
// methods answer UNIMPLEMENTED with their names in snake case as messages.
class MapQueryGrpcService final : public RawRoutingService {
 public:
  // Without a handler, GetRoadSegments answers UNIMPLEMENTED with no message.
  explicit MapQueryGrpcService(std::shared_ptr<const MapQueryHandler> handler = nullptr)
      : handler_(std::move(handler)) {}

  // The generated typed overloads stay visible; they are never called.
  using RawRoutingService::CalculateEvRoute;
  using RawRoutingService::CalculateRoute;
  using RawRoutingService::CalculateRouteByCoordinates;
  using RawRoutingService::EnsureNodesLoaded;
  using RawRoutingService::FindNodesByAddress;
  using RawRoutingService::FindNodesByCoordinates;
  using RawRoutingService::FindNodesByNode;
  using RawRoutingService::GetChargingStationsInBox;
  using RawRoutingService::GetRoadSegments;
  using RawRoutingService::GetRoutingFinePartitionOverlays;
  using RawRoutingService::LoadArea;
  using RawRoutingService::LoadGraphFile;

  // This is the only override that uses handler_. A null handler_ gives UNIMPLEMENTED. Otherwise
  // the decoded request goes to get_road_segments, and an error status from it reaches the client
  // unchanged.
  grpc::ServerUnaryReactor* GetRoadSegments(grpc::CallbackServerContext* context,
                                            const grpc::ByteBuffer* body,
                                            grpc::ByteBuffer* response) override;
  // This and the ten overrides after it still decode their bodies first, so a malformed body gets
  // INTERNAL instead of UNIMPLEMENTED.
  grpc::ServerUnaryReactor* LoadArea(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                     grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* LoadGraphFile(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                          grpc::ByteBuffer* response) override;
  // Each unary raw method returns the reactor that gRPC drives to finish the call, so the override
  // must return one even when it only answers UNIMPLEMENTED.
  grpc::ServerUnaryReactor* CalculateRoute(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                           grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* FindNodesByNode(grpc::CallbackServerContext* context,
                                            const grpc::ByteBuffer* body,
                                            grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* CalculateEvRoute(grpc::CallbackServerContext* context,
                                             const grpc::ByteBuffer* body,
                                             grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* EnsureNodesLoaded(grpc::CallbackServerContext* context,
                                              const grpc::ByteBuffer* body,
                                              grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* FindNodesByAddress(grpc::CallbackServerContext* context,
                                               const grpc::ByteBuffer* body,
                                               grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* FindNodesByCoordinates(grpc::CallbackServerContext* context,
                                                   const grpc::ByteBuffer* body,
                                                   grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* GetChargingStationsInBox(grpc::CallbackServerContext* context,
                                                     const grpc::ByteBuffer* body,
                                                     grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* CalculateRouteByCoordinates(grpc::CallbackServerContext* context,
                                                        const grpc::ByteBuffer* body,
                                                        grpc::ByteBuffer* response) override;
  // Because each of these is marked override, the build fails unless a wrapper in
  // RawRoutingService declares a raw virtual method with the same name and signature.
  grpc::ServerUnaryReactor* GetRoutingFinePartitionOverlays(grpc::CallbackServerContext* context,
                                                            const grpc::ByteBuffer* body,
                                                            grpc::ByteBuffer* response) override;

 private:
  // The handler is held as const, which matches get_road_segments being a const method. It is
  // shared, so other owners may keep it too. Null is allowed and selects the UNIMPLEMENTED answer
  // for GetRoadSegments.
  std::shared_ptr<const MapQueryHandler> handler_;
};

}  // namespace orvex_router
