/*
 * TripPlanner answers two kinds of request. plan_route checks data freshness, then routes one leg
 * from the current position to the first waypoint and returns a summary. plan_route_v2 checks the
 * position and destination and prepares the trip. It then uses plan_continuation when the context
 * has chargers, and plan_without_chargers otherwise. plan_without_chargers routes all waypoints as
 * one multi-leg route, simulates its edges with the forecast profile and builds a plan from them:
 * polyline, state-of-charge profile, elevation, maneuvers and speed limits.
 */
#include "orvex_router/trip_planner.hpp"

#include <string>

#include "orvex_router/continuation_planner.hpp"
#include "orvex_router/maneuver.hpp"
#include "orvex_router/multi_leg_route.hpp"
#include "orvex_router/precheck.hpp"
#include "orvex_router/route_geometry.hpp"
#include "orvex_router/sim_edges.hpp"
#include "orvex_router/spine_plan.hpp"

namespace orvex_router {
namespace {

// No node hint, so resolve snaps the coordinates to the graph.
LegEndpoint endpoint_of(const CurrentPosition& position) {
  return LegEndpoint{position.latitude, position.longitude, std::nullopt};
}

LegEndpoint endpoint_of(const TripWaypoint& waypoint) {
  return LegEndpoint{waypoint.latitude, waypoint.longitude, std::nullopt};
}

// Distance, driving time and energy of the whole trip.
struct TripTotals {
  double time_s = 0.0;
  double energy_wh = 0.0;
};

// An empty edge list, from a non-EV forecast profile or a too-short path, falls back to the
// route's own time and energy; zeroed edges add nothing.
TripTotals totals_of(const MultiLegRoute& route, const std::vector<SimEdge>& edges) {
  if (edges.empty()) {
    return {route.time_s, route.energy_wh};
  }
  TripTotals totals;
  for (const SimEdge& edge : edges) {
    totals.energy_wh += edge.energy_wh;
    totals.time_s += edge.time_s;
  }
  return totals;
}

// With 60 kWh at 80%, 48000 Wh remain at the start, and an edge of 1200 Wh brings the next sample
// to 78%.
std::vector<ProfileSample> soc_profile_of(const std::vector<SimEdge>& edges, const PreparedTrip& trip,
                                          double route_distance_m, double arrival_soc) {
  const double capacity_wh = trip.capacity_kwh * 1000.0;
  std::vector<ProfileSample> profile{{0.0, trip.initial_soc_percent}};
  if (edges.empty()) {
    // Without edges the profile is a straight line from the start to the arrival SOC at the
    // route's end.
    profile.push_back({route_distance_m, arrival_soc});
    return profile;
  }
  profile.reserve(edges.size() + 1);
  double distance = 0.0;
  double remaining_wh = capacity_wh * trip.initial_soc_percent / 100.0;
  for (const SimEdge& edge : edges) {
    distance += edge.distance_m;
    remaining_wh -= edge.energy_wh;
    profile.push_back({distance, remaining_wh / capacity_wh * 100.0});
  }
  return profile;
}

}  // namespace

TripPlanner::TripPlanner(PlannerSettings settings, UnixClock clock)
    : settings_(std::move(settings)), clock_(clock ? std::move(clock) : UnixClock(system_unix_ms)) {}

common::Result<SingleLegPlan, InvalidRequest> TripPlanner::plan_route(const SingleLegRequest& request) const {
  SingleLegPlan plan;
  // A precheck failure comes back as an ordinary plan carrying the failure, not as InvalidRequest.
  const PrecheckFailure failure = check_freshness(settings_.precheck, request, clock_());
  if (failure != PrecheckFailure::none) {
    plan.message = std::string("precheck: ") + precheck_failure_name(failure);
    plan.precheck_failure = failure;
    return plan;
  }
  // An empty waypoint list is the only case that yields InvalidRequest.
  if (request.waypoints.empty()) {
    return InvalidRequest{"waypoints must contain at least one destination"};
  }
  // Only the first waypoint is routed; any others are ignored here.
  auto leg = plan_route_extras_with_hints(
      *settings_.profile, kLegMaxSteps, settings_.context.get(), endpoint_of(*request.current_position),
      endpoint_of(request.waypoints.front()), settings_.spine_min_trip_km);
  if (!leg.ok()) {
    plan.message = common::to_string(leg.error());
    return plan;
  }
  plan.success = true;
  plan.message = "ok";
  plan.route_mode = kRouteModeSpine;
  plan.total_distance_m = leg->distance_m;
  plan.osm_node_ids = std::move(leg->osm_ids);
  plan.total_cost = leg->cost;
  plan.total_energy_wh = leg->energy_wh;
  return plan;
}

TripPlan TripPlanner::plan_route_v2(const TripRequest& request) const {
  if (!request.current_position) {
    // A missing position is reported as a GPS precheck failure.
    return TripPlan::failure("missing current_position", PrecheckFailure::gps_missing_or_stale);
  }
  if (!request.destination) {
    return TripPlan::failure("missing destination");
  }
  const PreparedTrip trip =
      prepare_trip(request, *settings_.profile, settings_.charge_info, settings_.telemetry);
  // With a null context or one without chargers, planning falls through to plan_without_chargers.
  if (settings_.context && !settings_.context->chargers().empty()) {
    auto plan = plan_continuation(*settings_.context, trip, request, settings_.spine_min_trip_km);
    if (!plan.ok()) {
      return TripPlan::failure(common::to_string(plan.error()));
    }
    return std::move(plan).value();
  }
  return plan_without_chargers(request, trip);
}

TripPlan TripPlanner::plan_without_chargers(const TripRequest& request, const PreparedTrip& trip) const {
  std::vector<LegEndpoint> waypoints;
  waypoints.reserve(request.waypoints.size());
  for (const TripWaypoint& waypoint : request.waypoints) {
    waypoints.push_back(endpoint_of(waypoint));
  }
  auto route =
      route_multi_leg(settings_.context.get(), endpoint_of(*request.current_position), waypoints,
                      endpoint_of(*request.destination), settings_.spine_min_trip_km, trip.routing_profile);
  if (!route.ok()) {
    return TripPlan::failure(route.error().message());
  }
  // A route always comes with a context: without one, planning fails above.
  const tarnvel_routing::MappedGraph& graph = settings_.context->graph();
  const std::vector<SimEdge> edges = build_sim_edges(graph, route->path, trip.forecast_profile);
  const TripTotals totals = totals_of(*route, edges);
  // At 80% with 9000 Wh used on a 60 kWh pack, arrival is 80 - 15 = 65%.
  const double arrival_soc =
      trip.initial_soc_percent - totals.energy_wh / (trip.capacity_kwh * 1000.0) * 100.0;

  TripPlan plan;
  plan.success = true;
  plan.message = "ok";
  plan.route_mode = kRouteModeSpine;
  plan.route_polyline = build_polyline(graph, route->path);
  plan.total_distance_m = route->distance_m;
  plan.total_time_s = totals.time_s;
  plan.total_energy_wh = totals.energy_wh;
  plan.arrival_soc_percent = arrival_soc;
  // One leg covers the whole trip, however many waypoints were given.
  plan.legs.push_back(PlannedLeg{route->distance_m, totals.time_s, totals.energy_wh, trip.initial_soc_percent,
                                 arrival_soc, std::string(), request.destination->label});
  // The route distance is passed only for the edge-less case in soc_profile_of.
  plan.soc_profile = soc_profile_of(edges, trip, route->distance_m, arrival_soc);
  plan.osm_node_ids = std::move(route->osm_ids);
  plan.elevation_profile = build_elevation_profile(route->path, graph);
  plan.maneuvers = maneuver::build_maneuvers(graph, route->path);
  plan.segment_max_speed_kmh = build_segment_speeds(route->path, graph);
  return plan;
}

}  // namespace orvex_router
