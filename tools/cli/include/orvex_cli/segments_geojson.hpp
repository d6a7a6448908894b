#pragma once

#include <string>

#include "routing.pb.h"

namespace orvex_cli {

// The segments as a GeoJSON FeatureCollection: one LineString feature per
// segment (source then target, [longitude, latitude]) with its attributes as
// properties. Feature ids are decimal strings, since segment ids exceed the
// integers a JSON reader that uses doubles keeps exactly.
std::string segments_geojson(const routing::GetRoadSegmentsResponse& response);

}  // namespace orvex_cli
