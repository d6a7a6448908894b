/*
 * Turns a finished multi-leg routing result into the trip plan sent to the client, and logs how
 * well each charge stop lines up with the drawn route. continuation_response copies totals, legs,
 * stops and the state-of-charge profile from the forecast, then derives polyline, elevation,
 * maneuvers and speed limits from the same node path, so all of them describe one route.
 * log_polyline_checks takes that plan together with the committed stops and, for each stop,
 * reports the nearest polyline point to the station pin and to its snap node.
 */
#include "continuation_response.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "common/haversine.hpp"
#include "orvex_router/maneuver.hpp"
#include "orvex_router/route_geometry.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::MappedGraph;

// The graph's stored position is widened to double so it can be compared with polyline points.
GeoPoint node_point(const MappedGraph& graph, std::uint32_t node) {
  const tarnvel_routing::NodePosition position = graph.node_lat_lon(node);
  return {static_cast<double>(position.lat), static_cast<double>(position.lon)};
}

// The polyline point nearest to a coordinate, the first on equal distance.
struct PolylineMatch {
  std::size_t index = 0;
  double distance_m = 0.0;
};

// The polyline must not be empty, because element 0 seeds the search. The strict < keeps the
// earlier index on a tie. For example, two points both 12.0 m away leave index stays at the first
// one.
PolylineMatch nearest_polyline_point(const std::vector<GeoPoint>& polyline, GeoPoint point) {
  const common::HaversineTo to_point(point.latitude, point.longitude);
  PolylineMatch best{0, to_point.from(polyline[0].latitude, polyline[0].longitude)};
  for (std::size_t i = 1; i < polyline.size(); ++i) {
    const double distance = to_point.from(polyline[i].latitude, polyline[i].longitude);
    if (distance < best.distance_m) {
      best = {i, distance};
    }
  }
  return best;
}

// The position is shown as "i/n", so a match at index 0 of 240 points reads polyline[0/240], which
// makes an end-of-route snap easy to spot.
std::string polyline_match_text(const std::vector<GeoPoint>& polyline, GeoPoint point) {
  const PolylineMatch match = nearest_polyline_point(polyline, point);
  const GeoPoint& at = polyline[match.index];
  return fmt::format("polyline[{}/{}]=({:.4f},{:.4f}) is {:.1f} m away", match.index, polyline.size(),
                     at.latitude, at.longitude, match.distance_m);
}

// The plug power and display fields of the planned stop become the station_plug_* fields of the
// plan.
ChargeStopPlan stop_to_plan(const PlannedChargeStop& stop) {
  return ChargeStopPlan{
      .latitude = stop.lat,
      .longitude = stop.lon,
      .station_label = stop.name,
      .station_id = stop.id,
      .arrival_soc_percent = stop.arrival_soc_percent,
      .departure_soc_percent = stop.departure_soc_percent,
      .charge_time_s = stop.charge_time_s,
      .charge_energy_kwh = stop.charge_energy_kwh,
      .is_user_requested = stop.is_user_requested,
      .distance_along_m = stop.distance_along_m,
      .station_plug_power_kw = stop.power_kw,
      .station_plug_display = stop.display,
  };
}

}  // namespace

// The plan is marked successful and spine-mode unconditionally. The forecast, via and osm_ids are
// taken by value so they can be moved in.
TripPlan continuation_response(const MappedGraph& graph, std::span<const std::uint32_t> path,
                               std::vector<std::int64_t> osm_ids, SocForecastResult forecast,
                               std::vector<ViaWaypoint> via) {
  TripPlan plan;
  plan.success = true;
  plan.message = "ok";
  plan.route_mode = kRouteModeSpine;
  plan.route_polyline = build_polyline(graph, path);
  plan.total_distance_m = forecast.total_distance_m;
  plan.total_time_s = forecast.total_time_s;
  plan.total_energy_wh = forecast.total_energy_wh;
  plan.arrival_soc_percent = forecast.arrival_soc_percent;
  // One leg per forecast leg, in forecast order. The two trailing label strings stay empty.
  for (const ForecastLeg& leg : forecast.legs) {
    plan.legs.push_back(PlannedLeg{leg.distance_m, leg.time_s, leg.energy_wh, leg.departure_soc_percent,
                                   leg.arrival_soc_percent, std::string(), std::string()});
  }
  for (const PlannedChargeStop& stop : forecast.stops) {
    plan.charge_stops.push_back(stop_to_plan(stop));
  }
  for (const SocSample& sample : forecast.soc_profile) {
    plan.soc_profile.push_back({sample.distance_m, sample.soc_percent});
  }
  plan.warnings = std::move(forecast.warnings);
  // These three are rebuilt from `path` and `graph`, so their lengths follow the path, not the
  // forecast legs.
  plan.elevation_profile = build_elevation_profile(path, graph);
  plan.maneuvers = maneuver::build_maneuvers(graph, path);
  plan.segment_max_speed_kmh = build_segment_speeds(path, graph);
  plan.via_waypoints = std::move(via);
  plan.osm_node_ids = std::move(osm_ids);
  return plan;
}

void log_polyline_checks(const MappedGraph& graph, const TripPlan& plan,
                         std::span<const PlannedChargeStop> stops, spdlog::logger& log) {
  // This early return also guards nearest_polyline_point, which reads element 0.
  if (plan.route_polyline.empty()) {
    return;
  }
  for (const ChargeStopPlan& stop : plan.charge_stops) {
    std::string line = fmt::format("POLYLINE-CHECK '{}': pin=({:.4f},{:.4f}) \u2192 {}", stop.station_label,
                                   stop.latitude, stop.longitude,
                                   polyline_match_text(plan.route_polyline, {stop.latitude, stop.longitude}));
    // The committed stop is the first one whose id equals the plan stop's station_id. With
    // duplicate ids, later matches are never checked.
    const auto committed = std::find_if(stops.begin(), stops.end(), [&](const PlannedChargeStop& made) {
      return made.id == stop.station_id;
    });
    if (committed != stops.end() && committed->snap_node) {
      const GeoPoint node = node_point(graph, *committed->snap_node);
      line += fmt::format(", snap_node={} ({:.4f},{:.4f}) \u2192 {}", *committed->snap_node, node.latitude,
                          node.longitude, polyline_match_text(plan.route_polyline, node));
    } else {
      line += ", snap_node=<none>";
    }
    log.info("{}", line);
  }
}

}  // namespace orvex_router
