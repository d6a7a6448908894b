/*
 * Converts between the generated protobuf messages and the router's plain structs by copying
 * fields one by one, keeping repeated fields in order. Trip plans, legs, charge stops and
 * maneuvers convert in both directions; single-leg plans and navigation updates go only to the
 * wire, and requests only from it. The anonymous helpers convert the parts that the public
 * functions share. A field added to one direction of a pair has to be added to the other for a
 * round trip to keep it.
 */
#include "orvex_router_grpc/ev_routing_wire.hpp"

namespace orvex_router {
namespace {

// Aggregate initialisation is positional, so this order (latitude, longitude, label, type, station
// id) must match TripWaypoint's member order.
TripWaypoint waypoint_from_wire(const PlanRouteWaypoint& waypoint) {
  return TripWaypoint{waypoint.latitude(), waypoint.longitude(), waypoint.label(), waypoint.type(),
                      waypoint.station_id()};
}

CurrentPosition position_from_wire(const OrvexCurrentPosition& position) {
  return CurrentPosition{position.latitude(), position.longitude(), position.fix_time_unix_ms()};
}

// The number is cast straight across, which relies on each PrecheckFailure having the same value
// as its wire counterpart; precheck_from_wire maps by case instead.
OrvexRoutePrecheckFailure precheck_to_wire(PrecheckFailure failure) {
  return static_cast<OrvexRoutePrecheckFailure>(static_cast<std::int32_t>(failure));
}

PrecheckFailure precheck_from_wire(OrvexRoutePrecheckFailure failure) {
  // Any wire value without a case, including one a peer sends that this code does not know,
  // becomes none; a new PrecheckFailure therefore goes out correctly but comes back as none until
  // a case is added.
  switch (failure) {
    case OrvexRoutePrecheckCanStaleOrMissing:
      return PrecheckFailure::can_stale_or_missing;
    case OrvexRoutePrecheckGpsMissingOrStale:
      return PrecheckFailure::gps_missing_or_stale;
    default:
      return PrecheckFailure::none;
  }
}

// Writes into a message the caller has just added to a repeated field, so the leg is built in
// place rather than copied in.
void leg_to_wire(const PlannedLeg& leg, RouteLeg& out) {
  out.set_distance_m(leg.distance_m);
  out.set_time_s(leg.time_s);
  out.set_energy_wh(leg.energy_wh);
  out.set_departure_soc_percent(leg.departure_soc_percent);
  out.set_arrival_soc_percent(leg.arrival_soc_percent);
  out.set_start_label(leg.start_label);
  out.set_end_label(leg.end_label);
}

PlannedLeg leg_from_wire(const RouteLeg& leg) {
  // Positional initialisation: the order must match PlannedLeg's members.
  return PlannedLeg{
      leg.distance_m(),          leg.time_s(),      leg.energy_wh(), leg.departure_soc_percent(),
      leg.arrival_soc_percent(), leg.start_label(), leg.end_label()};
}

void stop_to_wire(const ChargeStopPlan& stop, ChargeStop& out) {
  out.set_latitude(stop.latitude);
  out.set_longitude(stop.longitude);
  out.set_station_label(stop.station_label);
  out.set_station_id(stop.station_id);
  out.set_arrival_soc_percent(stop.arrival_soc_percent);
  out.set_departure_soc_percent(stop.departure_soc_percent);
  out.set_charge_time_s(stop.charge_time_s);
  out.set_charge_energy_kwh(stop.charge_energy_kwh);
  out.set_is_user_requested(stop.is_user_requested);
  out.set_distance_along_m(stop.distance_along_m);
  out.set_station_plug_power_kw(stop.station_plug_power_kw);
  out.set_station_plug_display(stop.station_plug_display);
}

ChargeStopPlan stop_from_wire(const ChargeStop& stop) {
  ChargeStopPlan out;
  out.latitude = stop.latitude();
  out.longitude = stop.longitude();
  out.station_label = stop.station_label();
  out.station_id = stop.station_id();
  out.arrival_soc_percent = stop.arrival_soc_percent();
  out.departure_soc_percent = stop.departure_soc_percent();
  out.charge_time_s = stop.charge_time_s();
  out.charge_energy_kwh = stop.charge_energy_kwh();
  out.is_user_requested = stop.is_user_requested();
  out.distance_along_m = stop.distance_along_m();
  out.station_plug_power_kw = stop.station_plug_power_kw();
  out.station_plug_display = stop.station_plug_display();
  return out;
}

}  // namespace

// The has_ check keeps current_position at its default when the client sent no position, which an
// all-zero position would not tell apart.
SingleLegRequest single_leg_request_from_wire(const OrvexEvRouteRequest& request) {
  SingleLegRequest out;
  if (request.has_current_position()) {
    out.current_position = position_from_wire(request.current_position());
  }
  for (const OrvexWaypoint& waypoint : request.waypoints()) {
    // OrvexWaypoint carries no type or station id, so both are set to 0.
    out.waypoints.push_back(TripWaypoint{waypoint.latitude(), waypoint.longitude(), waypoint.label(), 0, 0});
  }
  out.vehicle_can_snapshot_unix_ms = request.vehicle_can_snapshot_unix_ms();
  return out;
}

// destination and client_battery_capacity_kwh are filled only when their messages are present;
// otherwise TripRequest's defaults stay.
TripRequest trip_request_from_wire(const PlanRouteRequest& request) {
  TripRequest out;
  if (request.has_current_position()) {
    out.current_position = position_from_wire(request.current_position());
  }
  if (request.has_destination()) {
    out.destination = waypoint_from_wire(request.destination());
  }
  for (const PlanRouteWaypoint& waypoint : request.waypoints()) {
    out.waypoints.push_back(waypoint_from_wire(waypoint));
  }
  if (request.has_vehicle_config()) {
    out.client_battery_capacity_kwh = request.vehicle_config().battery_capacity_kwh();
  }
  if (request.has_toll_avoidance()) {
    // Protobuf map iteration order is unspecified, so the order of pairs in avoid_tolls can vary
    // between calls with the same request.
    for (const auto& [country, avoid] : request.toll_avoidance().avoid_tolls()) {
      out.avoid_tolls.emplace_back(country, avoid);
    }
  }
  // Plain proto3 scalars read as 0 when unset, so an omitted initial SOC arrives as 0 and cannot
  // be told from an explicit 0.
  out.initial_soc_percent = request.initial_soc_percent();
  out.plan_max_speed_kmh = request.plan_max_speed_kmh();
  out.learned_energy_scale = request.learned_energy_scale();
  out.learned_uphill_energy_factor = request.learned_uphill_energy_factor();
  out.learned_downhill_energy_factor = request.learned_downhill_energy_factor();
  return out;
}

OrvexEvRouteResponse single_leg_plan_to_wire(const SingleLegPlan& plan) {
  OrvexEvRouteResponse out;
  out.set_success(plan.success);
  out.set_message(plan.message);
  out.set_precheck_failure(precheck_to_wire(plan.precheck_failure));
  out.set_total_distance_m(plan.total_distance_m);
  // Appends the whole vector in one range Add, keeping node order.
  out.mutable_osm_node_ids()->Add(plan.osm_node_ids.begin(), plan.osm_node_ids.end());
  out.set_route_mode(plan.route_mode);
  out.set_total_cost(plan.total_cost);
  out.set_total_energy_wh(plan.total_energy_wh);
  return out;
}

// Returns the message by value; callers assign it into an element they added to a repeated field.
ManeuverInstruction maneuver_to_wire(const Maneuver& maneuver) {
  ManeuverInstruction out;
  out.set_id(maneuver.id);
  out.set_kind(maneuver.kind);
  out.set_distance_along_route_m(maneuver.distance_along_route_m);
  out.set_step_distance_m(maneuver.step_distance_m);
  out.set_street_name(maneuver.street_name);
  out.set_road_ref(maneuver.road_ref);
  out.set_destination(maneuver.destination);
  out.set_destination_ref(maneuver.destination_ref);
  out.set_exit_ref(maneuver.exit_ref);
  out.set_lanes(maneuver.lanes);
  out.set_bearing_in_deg(maneuver.bearing_in_deg);
  out.set_bearing_out_deg(maneuver.bearing_out_deg);
  out.set_roundabout_exit_number(maneuver.roundabout_exit_number);
  return out;
}

Maneuver maneuver_from_wire(const ManeuverInstruction& instruction) {
  Maneuver out;
  out.id = instruction.id();
  out.kind = instruction.kind();
  out.distance_along_route_m = instruction.distance_along_route_m();
  out.step_distance_m = instruction.step_distance_m();
  out.street_name = instruction.street_name();
  out.road_ref = instruction.road_ref();
  out.destination = instruction.destination();
  out.destination_ref = instruction.destination_ref();
  out.exit_ref = instruction.exit_ref();
  out.lanes = instruction.lanes();
  out.bearing_in_deg = instruction.bearing_in_deg();
  out.bearing_out_deg = instruction.bearing_out_deg();
  out.roundabout_exit_number = instruction.roundabout_exit_number();
  return out;
}

PlanRouteResponse trip_plan_to_wire(const TripPlan& plan) {
  PlanRouteResponse out;
  out.set_success(plan.success);
  out.set_message(plan.message);
  out.set_precheck_failure(precheck_to_wire(plan.precheck_failure));
  out.set_route_mode(plan.route_mode);
  for (const GeoPoint& point : plan.route_polyline) {
    LatLon& wire = *out.add_route_polyline();
    wire.set_latitude(point.latitude);
    wire.set_longitude(point.longitude);
  }
  out.set_total_distance_m(plan.total_distance_m);
  out.set_total_time_s(plan.total_time_s);
  out.set_total_energy_wh(plan.total_energy_wh);
  out.set_arrival_soc_percent(plan.arrival_soc_percent);
  for (const PlannedLeg& leg : plan.legs) {
    leg_to_wire(leg, *out.add_legs());
  }
  for (const ChargeStopPlan& stop : plan.charge_stops) {
    stop_to_wire(stop, *out.add_charge_stops());
  }
  // The same ProfileSample type carries both profiles: value becomes soc_percent here and
  // elevation_m in the elevation loop below.
  for (const ProfileSample& sample : plan.soc_profile) {
    SocSample& wire = *out.add_soc_profile();
    wire.set_distance_m(sample.distance_m);
    wire.set_soc_percent(sample.value);
  }
  out.mutable_osm_node_ids()->Add(plan.osm_node_ids.begin(), plan.osm_node_ids.end());
  for (const std::string& warning : plan.warnings) {
    out.add_warnings(warning);
  }
  for (const ProfileSample& sample : plan.elevation_profile) {
    ElevationSample& wire = *out.add_elevation_profile();
    wire.set_distance_m(sample.distance_m);
    wire.set_elevation_m(sample.value);
  }
  for (const ViaWaypoint& via : plan.via_waypoints) {
    RouteViaWaypoint& wire = *out.add_via_waypoints();
    wire.set_label(via.label);
    wire.set_distance_along_m(via.distance_along_m);
    wire.set_latitude(via.latitude);
    wire.set_longitude(via.longitude);
  }
  for (const Maneuver& maneuver : plan.maneuvers) {
    *out.add_maneuvers() = maneuver_to_wire(maneuver);
  }
  out.mutable_segment_max_speed_kmh()->Add(plan.segment_max_speed_kmh.begin(),
                                           plan.segment_max_speed_kmh.end());
  return out;
}

// The inverse of trip_plan_to_wire; precheck_failure goes through precheck_from_wire, so unknown
// wire values become none.
TripPlan trip_plan_from_wire(const PlanRouteResponse& response) {
  TripPlan plan;
  plan.success = response.success();
  plan.message = response.message();
  plan.precheck_failure = precheck_from_wire(response.precheck_failure());
  plan.route_mode = response.route_mode();
  for (const LatLon& point : response.route_polyline()) {
    // Braced in latitude, longitude order, which must match GeoPoint's members.
    plan.route_polyline.push_back({point.latitude(), point.longitude()});
  }
  plan.total_distance_m = response.total_distance_m();
  plan.total_time_s = response.total_time_s();
  plan.total_energy_wh = response.total_energy_wh();
  plan.arrival_soc_percent = response.arrival_soc_percent();
  for (const RouteLeg& leg : response.legs()) {
    plan.legs.push_back(leg_from_wire(leg));
  }
  for (const ChargeStop& stop : response.charge_stops()) {
    plan.charge_stops.push_back(stop_from_wire(stop));
  }
  for (const SocSample& sample : response.soc_profile()) {
    plan.soc_profile.push_back({sample.distance_m(), sample.soc_percent()});
  }
  // The plan is freshly constructed, so assign here has the same effect as appending.
  plan.osm_node_ids.assign(response.osm_node_ids().begin(), response.osm_node_ids().end());
  plan.warnings.assign(response.warnings().begin(), response.warnings().end());
  for (const ElevationSample& sample : response.elevation_profile()) {
    plan.elevation_profile.push_back({sample.distance_m(), sample.elevation_m()});
  }
  for (const RouteViaWaypoint& via : response.via_waypoints()) {
    // Braced as label, distance, latitude, longitude; this must match ViaWaypoint's member order.
    plan.via_waypoints.push_back({via.label(), via.distance_along_m(), via.latitude(), via.longitude()});
  }
  for (const ManeuverInstruction& instruction : response.maneuvers()) {
    plan.maneuvers.push_back(maneuver_from_wire(instruction));
  }
  plan.segment_max_speed_kmh.assign(response.segment_max_speed_kmh().begin(),
                                    response.segment_max_speed_kmh().end());
  return plan;
}

NavigationUpdate navigation_update_to_wire(const nav::NavigationUpdate& update) {
  NavigationUpdate wire;
  // The kind goes out as its numeric enum value, so the wire meaning of each number follows
  // nav::NavigationUpdate's enumerators.
  wire.set_update_kind(static_cast<std::int32_t>(update.kind));
  wire.set_remaining_distance_m(update.remaining_distance_m);
  wire.set_remaining_time_s(update.remaining_time_s);
  wire.set_remaining_energy_wh(update.remaining_energy_wh);
  wire.set_current_soc_percent(update.current_soc_percent);
  wire.set_predicted_arrival_soc_percent(update.predicted_arrival_soc_percent);
  wire.set_instruction_text(update.instruction_text);
  wire.set_next_maneuver_distance_m(update.next_maneuver_distance_m);
  for (const Maneuver& maneuver : update.upcoming_maneuvers) {
    *wire.add_upcoming_maneuvers() = maneuver_to_wire(maneuver);
  }
  wire.set_next_maneuver_id(update.next_maneuver_id);
  return wire;
}

}  // namespace orvex_router
