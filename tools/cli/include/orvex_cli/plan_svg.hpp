#pragma once

#include <string>
#include <vector>

#include "orvex_cli/map_box.hpp"
#include "orvex_router.pb.h"
#include "routing.pb.h"

namespace orvex_cli {

// The points the trip was asked for, to be marked on the picture.
struct TripMarks {
  MapPoint start;
  MapPoint destination;
  std::vector<MapPoint> vias;  // via points and charge-here pins, in driving order
};

// The area the picture shows: the route, the marks and the charging stops,
// with a margin of a tenth of the size (at least about 300 m) on each side,
// grown to the shape of the map (whose height follows the area's shape
// within limits), so that roads can be fetched for all of it.
MapBox plan_picture_box(const orvex_router::PlanRouteResponse& plan, const TripMarks& marks);

// The map zoom level at which one web-map tile is about as wide as the box:
// the zoom sent with the GetRoadSegments request for the picture's roads
// (its cap on the count grows with the zoom). 0 … 18.
int picture_zoom(const MapBox& box);

// The trip as one self-contained SVG picture: a title with the trip's
// figures; a map of the picture box (equirectangular, longitudes shrunk by
// the cosine of the latitude) with `roads` drawn by class (minor roads thin
// and grey, major roads thicker), the route over them, the start, the via
// points, the charging stops and the destination marked, a legend and a
// scale bar; below it the elevation profile and the state of charge against
// distance, with labelled axes.
std::string plan_svg(const orvex_router::PlanRouteResponse& plan, const TripMarks& marks,
                     const routing::GetRoadSegmentsResponse& roads);

}  // namespace orvex_cli
