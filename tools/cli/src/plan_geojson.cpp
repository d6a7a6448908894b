/*
 * Converts a full plan into a GeoJSON FeatureCollection. It holds one LineString for the whole
 * route, then one per leg cut from the same route line by the legs' lengths, then Point features
 * for maneuvers, charging stops and via points. Every feature's properties carry a "kind" that
 * tells them apart. The RouteLine is built once and shared by the route, leg and maneuver
 * features.
 */
#include "orvex_cli/plan_geojson.hpp"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvex_cli/maneuver_wording.hpp"
#include "orvex_cli/route_line.hpp"

namespace orvex_cli {
namespace {

using nlohmann::json;

// JSON has no NaN or infinity; such a value is written as null.
json number(double value) { return std::isfinite(value) ? json(value) : json(); }

// GeoJSON puts longitude before latitude.
json position(const MapPoint& point) {
  return json::array({number(point.longitude), number(point.latitude)});
}
json position(double latitude, double longitude) { return position(MapPoint{latitude, longitude}); }

json line(const std::vector<MapPoint>& points, VertexRange range) {
  json coordinates = json::array();
  // Both ends of the range are included, and indices past the end of the points are skipped, so a
  // range beyond the line gives fewer coordinates instead of reading out of bounds.
  for (std::size_t i = range.first; i <= range.last && i < points.size(); ++i) {
    coordinates.push_back(position(points[i]));
  }
  return {{"type", "LineString"}, {"coordinates", std::move(coordinates)}};
}

json feature(json geometry, json properties) {
  return {{"type", "Feature"}, {"geometry", std::move(geometry)}, {"properties", std::move(properties)}};
}

json point(json coordinates) { return {{"type", "Point"}, {"coordinates", std::move(coordinates)}}; }

json route_feature(const orvex_router::PlanRouteResponse& plan, const RouteLine& route) {
  // An empty route gives the range {0, 0}, but the size check in line() still leaves its
  // coordinates empty.
  const VertexRange all{0, route.points().empty() ? 0 : route.points().size() - 1};
  return feature(line(route.points(), all), {{"kind", "route"},
                                             {"distance_m", number(plan.total_distance_m())},
                                             {"time_s", number(plan.total_time_s())},
                                             {"energy_wh", number(plan.total_energy_wh())},
                                             {"arrival_soc_percent", number(plan.arrival_soc_percent())}});
}

void add_legs(json& features, const orvex_router::PlanRouteResponse& plan, const RouteLine& route) {
  // Without route points there is nothing to cut, so no leg features are made and leg_ranges is
  // not called.
  if (route.points().empty()) return;
  std::vector<double> lengths;
  for (const orvex_router::RouteLeg& leg : plan.legs()) lengths.push_back(leg.distance_m());
  const std::vector<VertexRange> ranges = route.leg_ranges(lengths);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // Legs are numbered from one in the "leg" property.
    const orvex_router::RouteLeg& leg = plan.legs(static_cast<int>(i));
    features.push_back(feature(line(route.points(), ranges[i]),
                               {{"kind", "leg"},
                                {"leg", i + 1},
                                {"distance_m", number(leg.distance_m())},
                                {"time_s", number(leg.time_s())},
                                {"energy_wh", number(leg.energy_wh())},
                                {"departure_soc_percent", number(leg.departure_soc_percent())},
                                {"arrival_soc_percent", number(leg.arrival_soc_percent())},
                                {"end_label", leg.end_label()}}));
  }
}

void add_maneuvers(json& features, const orvex_router::PlanRouteResponse& plan, const RouteLine& route) {
  if (route.points().empty()) return;
  for (const orvex_router::ManeuverInstruction& maneuver : plan.maneuvers()) {
    // A maneuver has only a distance along the route, so it is placed on the route vertex that
    // vertex_at picks for that distance, which keeps it on the drawn line.
    const MapPoint& at = route.points()[route.vertex_at(maneuver.distance_along_route_m())];
    features.push_back(
        feature(point(position(at)), {{"kind", "maneuver"},
                                      {"id", maneuver.id()},
                                      {"maneuver_kind", maneuver.kind()},
                                      {"text", maneuver_wording(maneuver)},
                                      {"distance_along_m", number(maneuver.distance_along_route_m())},
                                      {"step_distance_m", number(maneuver.step_distance_m())}}));
  }
}

void add_charge_stops(json& features, const orvex_router::PlanRouteResponse& plan) {
  for (const orvex_router::ChargeStop& stop : plan.charge_stops()) {
    // Charging stops use their own coordinates rather than a point on the route line.
    features.push_back(feature(point(position(stop.latitude(), stop.longitude())),
                               {{"kind", "charge_stop"},
                                {"station_label", stop.station_label()},
                                {"station_id", stop.station_id()},
                                {"distance_along_m", number(stop.distance_along_m())},
                                {"arrival_soc_percent", number(stop.arrival_soc_percent())},
                                {"departure_soc_percent", number(stop.departure_soc_percent())},
                                {"charge_time_s", number(stop.charge_time_s())},
                                {"charge_energy_kwh", number(stop.charge_energy_kwh())},
                                {"plug_power_kw", number(stop.station_plug_power_kw())},
                                {"plug", stop.station_plug_display()},
                                {"user_requested", stop.is_user_requested()}}));
  }
}

void add_vias(json& features, const orvex_router::PlanRouteResponse& plan) {
  for (const orvex_router::RouteViaWaypoint& via : plan.via_waypoints()) {
    features.push_back(feature(
        point(position(via.latitude(), via.longitude())),
        {{"kind", "via"}, {"label", via.label()}, {"distance_along_m", number(via.distance_along_m())}}));
  }
}

}  // namespace

std::string plan_geojson(const orvex_router::PlanRouteResponse& plan) {
  const RouteLine route(plan);
  json features = json::array();
  features.push_back(route_feature(plan, route));
  add_legs(features, plan, route);
  add_maneuvers(features, plan, route);
  add_charge_stops(features, plan);
  add_vias(features, plan);
  // Features are appended in a fixed order: the route, the legs, the maneuvers, the charging stops
  // and then the vias.
  const json collection = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  // Replace rather than throw on invalid UTF-8 in a label.
  return collection.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace orvex_cli
