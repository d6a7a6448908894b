#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "orvex_router/spine.hpp"
#include "tarnvel_routing/profile.hpp"

namespace orvex_router {

// A latitude/longitude box and the map's zoom level.
struct RoadSegmentQuery {
  double min_longitude = 0.0;
  double min_latitude = 0.0;
  double max_longitude = 0.0;
  double max_latitude = 0.0;
  std::int32_t zoom_level = 0;
};

// One directed edge as the map draws it.
struct RoadSegment {
  std::uint64_t id = 0;      // source node index × 2^32 + edge index
  std::string_view highway;  // class name, or "road" for an edge without one
  double source_lon = 0.0, source_lat = 0.0;
  double target_lon = 0.0, target_lat = 0.0;
  float length_m = 0.0F;
  float energy_wh = 0.0F;
  float elevation_start_m = -1.0F;  // -1 when the edge carries no elevations
  float elevation_end_m = -1.0F;
  std::uint8_t class_rank = 6;     // 0 motorway … 5 local streets, 6 anything else
  double centre_distance_m = 0.0;  // from the box centre to the segment's midpoint

  // Energy per kilometre; 0 for edges of 1 m or less.
  double energy_wh_per_km() const;
};

// The most segments answered at a zoom level.
std::size_t road_segment_cap(std::int32_t zoom_level);
// The drawing rank of a class name.
std::uint8_t road_class_rank(std::string_view highway);

// The road segments of a box for drawing a map: every edge leaving a node
// inside the box (one direction per road and class), major roads first,
// then nearest to the box centre, at most the zoom level's cap. The energy
// is the configured vehicle's.
class RoadSegmentsService {
 public:
  RoadSegmentsService(tarnvel_routing::EvProfile profile, std::shared_ptr<const SpineRoutingContext> context)
      : profile_(std::move(profile)), context_(std::move(context)) {}

  std::vector<RoadSegment> get_road_segments(const RoadSegmentQuery& query) const;

 private:
  tarnvel_routing::EvProfile profile_;
  std::shared_ptr<const SpineRoutingContext> context_;
};

}  // namespace orvex_router
