#pragma once

#include <memory>

#include <google/protobuf/empty.pb.h>

#include "orvex_router.pb.h"
#include "orvex_router_grpc/call_result.hpp"
#include "orvex_router_grpc/navigation_update_source.hpp"

namespace orvex_router {

// The work behind the EV routing methods. The gRPC service decodes each
// request before calling in, so a handler sees only well-formed requests.
// Handlers are called concurrently from gRPC's threads and run to completion
// there; an error status goes to the client as it is. UpdateWaypoints has no
// handler: the service answers it itself.
class EvRoutingHandler {
 public:
  virtual ~EvRoutingHandler() = default;

  virtual CallResult<OrvexEvRouteResponse> plan_route(const OrvexEvRouteRequest& request) = 0;
  virtual CallResult<PlanRouteResponse> plan_route_v2(const PlanRouteRequest& request) = 0;
  // Starts a navigation session and returns the source of its updates; the
  // stream writes them until the source ends it. A null source is an empty
  // stream that ends with status OK.
  virtual CallResult<std::shared_ptr<NavigationUpdateSource>> start_navigation(
      const StartNavigationRequest& request) = 0;
  virtual CallResult<google::protobuf::Empty> stop_navigation(const StopNavigationRequest& request) = 0;
};

}  // namespace orvex_router
