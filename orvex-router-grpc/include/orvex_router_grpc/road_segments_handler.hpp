#pragma once

#include <memory>

#include "orvex_router/road_segments.hpp"
#include "orvex_router_grpc/map_query_handler.hpp"

namespace orvex_router {

// GetRoadSegments on the wire: translates the request box into a query and
// the segments into the response.
class RoadSegmentsHandler final : public MapQueryHandler {
 public:
  explicit RoadSegmentsHandler(std::shared_ptr<const RoadSegmentsService> service)
      : service_(std::move(service)) {}

  CallResult<routing::GetRoadSegmentsResponse> get_road_segments(
      const routing::GetRoadSegmentsRequest& request) const override;

 private:
  std::shared_ptr<const RoadSegmentsService> service_;
};

}  // namespace orvex_router
