#pragma once

#include "orvex_router_grpc/call_result.hpp"
#include "routing.pb.h"

namespace orvex_router {

// The work behind the map query methods that do more than answer
// UNIMPLEMENTED. The gRPC service decodes each request before calling in, so
// a handler sees only well-formed requests. Handlers are called concurrently
// from gRPC's threads and run to completion there; an error status goes to
// the client as it is.
class MapQueryHandler {
 public:
  virtual ~MapQueryHandler() = default;

  virtual CallResult<routing::GetRoadSegmentsResponse> get_road_segments(
      const routing::GetRoadSegmentsRequest& request) const = 0;
};

}  // namespace orvex_router
