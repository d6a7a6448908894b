#pragma once

#include <memory>
#include <utility>

#include <grpcpp/server_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>

#include "common/worker_pool.hpp"
#include "orvex_router.grpc.pb.h"
#include "orvex_router_grpc/ev_routing_handler.hpp"

namespace orvex_router {

// orvex_router.OrvexEvRoutingService with every method taking its body undecoded.
using RawEvRoutingService = OrvexEvRoutingService::WithRawCallbackMethod_PlanRoute<
    OrvexEvRoutingService::WithRawCallbackMethod_PlanRouteV2<
        OrvexEvRoutingService::WithRawCallbackMethod_StartNavigation<
            OrvexEvRoutingService::WithRawCallbackMethod_StopNavigation<
                OrvexEvRoutingService::WithRawCallbackMethod_UpdateWaypoints<
                    OrvexEvRoutingService::Service>>>>>;

// The EV routing service `orvex_router.OrvexEvRoutingService`, registered
// under its own name. Every method first decodes its request strictly (see
// wire_decode.hpp) and answers a body that does not decode with status
// INTERNAL and the decoder's text. PlanRoute, PlanRouteV2, StartNavigation
// and StopNavigation then go to the handler; UpdateWaypoints answers
// UNIMPLEMENTED with "UpdateWaypoints will be wired once Phase 3 nav session
// is complete".
class EvRoutingGrpcService final : public RawEvRoutingService {
 public:
  // Without a handler, the four handled methods answer UNIMPLEMENTED with no
  // message. With a planning pool, PlanRoute and PlanRouteV2 run there instead
  // of on gRPC's threads; the pool must outlive the server's calls.
  explicit EvRoutingGrpcService(std::shared_ptr<EvRoutingHandler> handler = nullptr,
                                std::shared_ptr<common::WorkerPool> planning_pool = nullptr)
      : handler_(std::move(handler)), planning_pool_(std::move(planning_pool)) {}

  // The generated typed overloads stay visible; they are never called.
  using RawEvRoutingService::PlanRoute;
  using RawEvRoutingService::PlanRouteV2;
  using RawEvRoutingService::StartNavigation;
  using RawEvRoutingService::StopNavigation;
  using RawEvRoutingService::UpdateWaypoints;

  grpc::ServerUnaryReactor* PlanRoute(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                      grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* PlanRouteV2(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                        grpc::ByteBuffer* response) override;
  grpc::ServerWriteReactor<grpc::ByteBuffer>* StartNavigation(grpc::CallbackServerContext* context,
                                                              const grpc::ByteBuffer* body) override;
  grpc::ServerUnaryReactor* StopNavigation(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                           grpc::ByteBuffer* response) override;
  grpc::ServerUnaryReactor* UpdateWaypoints(grpc::CallbackServerContext* context,
                                            const grpc::ByteBuffer* body,
                                            grpc::ByteBuffer* response) override;

 private:
  std::shared_ptr<EvRoutingHandler> handler_;
  std::shared_ptr<common::WorkerPool> planning_pool_;
};

}  // namespace orvex_router
