#pragma once

#include <string>

#include "orvex_router.pb.h"

namespace orvex_cli {

// A planned trip as a GeoJSON FeatureCollection, every feature telling what
// it is in its "kind" property:
//  - "route": the whole polyline as one LineString of [longitude, latitude]
//    (first feature; what a simulator drives along), with the distance,
//    time, energy and arrival state of charge;
//  - "leg": the stretch of each leg, with its figures and end label;
//  - "maneuver": a Point at each maneuver's vertex with its id, kind code,
//    wording and distance along the route;
//  - "charge_stop": a Point at each charger with the stop's figures;
//  - "via": a Point at each via waypoint the plan reports.
std::string plan_geojson(const orvex_router::PlanRouteResponse& plan);

}  // namespace orvex_cli
