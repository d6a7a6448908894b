/*
 * Builds one complete PlanRouteResponse that the summary, GeoJSON, SVG and command tests all
 * share, so their expected texts, coordinates and pixel checks all come from the numbers below.
 * The figures agree with each other: the two legs add up to the plan's distance and energy,
 * together with the 1500 s charge they make up the plan's time, and the stop's charge levels
 * continue where leg 1 ends and leg 2 begins.
 */
#pragma once

#include "orvex_router.pb.h"

namespace orvex_cli::testing {

// A small charging trip as the server would answer it: five route vertices
// 0.01° of longitude apart heading east from (47.0, 9.0) (758 m each by
// great circle, 3.1 km by the plan's measure), legs of 1.6 and 1.5 km
// around a charging stop at the middle vertex (25 min of the 1 h 30 min), an elevation profile, a
// state-of-charge forecast, a warning and three maneuvers.
inline orvex_router::PlanRouteResponse charging_trip() {
  orvex_router::PlanRouteResponse plan;
  plan.set_success(true);
  plan.set_message("ok");
  plan.set_route_mode(3);
  for (int i = 0; i < 5; ++i) {
    orvex_router::LatLon* vertex = plan.add_route_polyline();
    vertex->set_latitude(47.0);
    vertex->set_longitude(9.0 + 0.01 * i);
  }
  plan.set_total_distance_m(3100.0);
  // 5400 s is the 1920 s and 1980 s of driving over the two legs plus the 1500 s charge at the
  // stop, which the summary prints as 1 h 30 min.
  plan.set_total_time_s(5400.0);
  // Twice the 6170 Wh that each leg uses.
  plan.set_total_energy_wh(12340.0);
  plan.set_arrival_soc_percent(43.21);
  struct Leg {
    double distance_m, time_s, departure, arrival;
    const char* end_label;
  };
  // Leg 1 arrives at 12.5 %, the stop's arrival charge; leg 2 departs at 85 %, the stop's
  // departure charge, and arrives at the plan's 43.21 %.
  for (const Leg& figures :
       {Leg{1600.0, 1920.0, 80.0, 12.5, ""}, Leg{1500.0, 1980.0, 85.0, 43.21, "destination"}}) {
    orvex_router::RouteLeg* leg = plan.add_legs();
    leg->set_distance_m(figures.distance_m);
    leg->set_time_s(figures.time_s);
    leg->set_energy_wh(6170.0);
    leg->set_departure_soc_percent(figures.departure);
    leg->set_arrival_soc_percent(figures.arrival);
    leg->set_end_label(figures.end_label);
  }
  orvex_router::ChargeStop* stop = plan.add_charge_stops();
  // 0.001° north of the middle vertex, the same point as the pin in the command test's trip.
  stop->set_latitude(47.001);
  stop->set_longitude(9.02);
  // Holds XML-special characters so the picture test can check that they are escaped rather than
  // dropped.
  stop->set_station_label("Hub A&B <Nord>");
  stop->set_station_id(4711);
  stop->set_arrival_soc_percent(12.5);
  stop->set_departure_soc_percent(85.0);
  stop->set_charge_time_s(1500.0);
  stop->set_charge_energy_kwh(42.0);
  // Equal to leg 1's length, so the stop falls exactly on the boundary between the two legs.
  stop->set_distance_along_m(1600.0);
  stop->set_station_plug_power_kw(150.0);
  stop->set_station_plug_display("CCS 150 kW");
  stop->set_is_user_requested(true);
  for (const auto& [distance, soc] :
       {std::pair{0.0, 80.0}, std::pair{1600.0, 12.5}, std::pair{1600.0, 85.0}, std::pair{3100.0, 43.21}}) {
    orvex_router::SocSample* sample = plan.add_soc_profile();
    sample->set_distance_m(distance);
    sample->set_soc_percent(soc);
  }
  for (const auto& [distance, elevation] :
       {std::pair{0.0, 455.0}, std::pair{1000.0, 470.5}, std::pair{3100.0, 452.0}}) {
    orvex_router::ElevationSample* sample = plan.add_elevation_profile();
    sample->set_distance_m(distance);
    sample->set_elevation_m(elevation);
  }
  plan.add_warnings("arrival below the reserve");
  orvex_router::ManeuverInstruction* turn = plan.add_maneuvers();
  turn->set_id(1);
  turn->set_kind(3);
  turn->set_distance_along_route_m(760.0);
  turn->set_street_name("Mill Lane");
  turn->set_road_ref("B 12");
  orvex_router::ManeuverInstruction* exit = plan.add_maneuvers();
  exit->set_id(2);
  exit->set_kind(10);
  exit->set_distance_along_route_m(2400.0);
  exit->set_destination("Harbour");
  orvex_router::ManeuverInstruction* arrive = plan.add_maneuvers();
  arrive->set_id(3);
  arrive->set_kind(15);
  arrive->set_distance_along_route_m(3100.0);
  // Lies on the second route vertex at (47.0, 9.01), the same place as the via in the command and
  // picture tests' trips.
  orvex_router::RouteViaWaypoint* via = plan.add_via_waypoints();
  via->set_label("via 1");
  via->set_distance_along_m(780.0);
  via->set_latitude(47.0);
  via->set_longitude(9.01);
  return plan;
}

}  // namespace orvex_cli::testing
