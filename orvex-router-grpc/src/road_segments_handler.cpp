/*
 * Turns a bounding-box road-segment request into the service's query and builds the wire response,
 * with one message for each segment the service returns.
 */
#include "orvex_router_grpc/road_segments_handler.hpp"

namespace orvex_router {

CallResult<routing::GetRoadSegmentsResponse> RoadSegmentsHandler::get_road_segments(
    const routing::GetRoadSegmentsRequest& request) const {
  RoadSegmentQuery query;
  query.min_longitude = request.min_longitude();
  query.min_latitude = request.min_latitude();
  query.max_longitude = request.max_longitude();
  query.max_latitude = request.max_latitude();
  query.zoom_level = request.zoom_level();

  routing::GetRoadSegmentsResponse response;
  // Coordinates go out as four numbers in the order source longitude, source latitude, target
  // longitude, target latitude. Every segment sent is marked routable, and its energy per
  // kilometre comes from the segment's own method.
  for (const RoadSegment& segment : service_->get_road_segments(query)) {
    routing::RoadSegment& out = *response.add_segments();
    out.set_id(static_cast<std::int64_t>(segment.id));
    out.set_highway(std::string(segment.highway));
    out.set_routable(true);
    out.add_coordinates(segment.source_lon);
    out.add_coordinates(segment.source_lat);
    out.add_coordinates(segment.target_lon);
    out.add_coordinates(segment.target_lat);
    out.set_length_m(segment.length_m);
    out.set_energy_wh(segment.energy_wh);
    out.set_energy_wh_per_km(segment.energy_wh_per_km());
    out.set_elevation_start_m(segment.elevation_start_m);
    out.set_elevation_end_m(segment.elevation_end_m);
  }
  return response;
}

}  // namespace orvex_router
