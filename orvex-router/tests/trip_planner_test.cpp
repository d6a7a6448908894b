/*
 * Tests the trip planner against a small town map. make_town builds the graph, puts every node in
 * one skeleton cluster, and shares graph, overlay and any charger records through one
 * SpineRoutingContext. settings_for derives the EV routing profile and the charge info from the
 * same EvConfig, and planner_for fixes the planner's clock at kNow. The tests cover the freshness
 * precheck; plan_route, which routes to the first waypoint only; how prepare_trip picks capacity,
 * starting charge and its two profiles; and plan_route_v2 with charge, elevation, speeds,
 * maneuvers, several waypoints and chargers. They also cover the elevation and speed helpers.
 */
#include "orvex_router/trip_planner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvex_router/precheck.hpp"
#include "orvex_router/route_geometry.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "spine_overlay/path_metrics.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

// Used both as the planner's clock and as fix and CAN times, so every age in the cases is an exact
// offset from it in milliseconds.
constexpr std::int64_t kNow = 1'700'000'000'000;

// A road a–b–c–d–e heading east with a spur c–x to the north. Every node is a
// member of the one skeleton cluster, so the spine route is one search.
//   a---b---c---d---e
//           |
//           x
struct Town {
  BuiltTestGraph built;
  std::shared_ptr<const SpineRoutingContext> context;

  std::uint32_t node(const char* name) const { return built.node(name); }
  GeoPoint at(const char* name) const {
    const auto position = context->graph().node_lat_lon(node(name));
    return {position.lat, position.lon};
  }
};

Town make_town(std::vector<routing_store::ChargerRecord> chargers = {}) {
  // At 100 m per column and per line, neighbours on the road are 400 m apart (a to c is 800 m),
  // and x, two lines below c in the same column, is 200 m from it.
  TestGraph map = TestGraph::from_ascii(R"(
a---b---c---d---e

        x
)",
                                        {.metres_per_column = 100.0, .metres_per_line = 100.0});
  // cd has no speed limit and no elevations, and cx has no elevations. These gaps produce the
  // speed list {80, 80, 0, 30} and the elevation samples checked below.
  map.road("ab", {.highway = "primary", .max_speed_kmh = 80, .elevations_m = std::pair{400.0F, 410.0F}})
      .road("bc", {.highway = "primary", .max_speed_kmh = 80, .elevations_m = std::pair{410.0F, 405.0F}})
      .road("cd", {.highway = "residential", .name = "Dorfstrasse"})
      .road("de", {.highway = "residential", .max_speed_kmh = 30, .elevations_m = std::pair{402.0F, 401.0F}})
      .road("cx", {.highway = "tertiary", .max_speed_kmh = 50});
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "town");
  EXPECT_TRUE(graph.ok());
  spine_overlay::OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{47.0F, 9.0F, {}, {}}};
  // Every node joins the cluster. The indices are sorted afterwards, since built.nodes yields them
  // in its own order rather than by index.
  for (const auto& [name, index] : built.nodes) {
    contents.clusters[0].members.push_back(index);
  }
  std::sort(contents.clusters[0].members.begin(), contents.clusters[0].members.end());
  auto overlay =
      spine_overlay::SpineOverlay::from_bytes(spine_overlay::OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok());
  // The charger records given here decide whether plan_route_v2 goes through the charging planner,
  // as the last plan_route_v2 test shows.
  auto context = std::make_shared<const SpineRoutingContext>(std::move(graph).value(),
                                                             std::move(overlay).value(), std::move(chargers));
  return Town{std::move(built), std::move(context)};
}

PlannerSettings settings_for(const Town& town, EvConfig config = {}) {
  // The same EvConfig feeds both the profile and the charge info, so their battery capacity
  // agrees; the default config gives 75 kWh.
  PlannerSettings settings;
  settings.context = town.context;
  settings.profile = std::make_shared<const RoutingProfile>(EvProfile::from_config(config));
  settings.charge_info = VehicleChargeInfo::from_config(config);
  return settings;
}

TripPlanner planner_for(PlannerSettings settings) {
  // The clock lambda always returns kNow, so freshness ages do not depend on when the test runs.
  return TripPlanner(std::move(settings), [] { return kNow; });
}

TripWaypoint waypoint_at(GeoPoint point, std::string label = {}) {
  return TripWaypoint{point.latitude, point.longitude, std::move(label), 0, 0};
}

TripRequest trip(const Town& town, const char* from, const char* to) {
  // A trip from one town node to another, with a fix taken at kNow and the destination labelled
  // Home.
  TripRequest request;
  const GeoPoint start = town.at(from);
  request.current_position = CurrentPosition{start.latitude, start.longitude, kNow};
  request.destination = waypoint_at(town.at(to), "Home");
  return request;
}

// The traction energy and EV time of every edge of a path, summed as the
// forecast does: each edge priced on its own.
double path_energy(const Town& town, const RoutingProfile& profile, const std::vector<std::uint32_t>& path) {
  return spine_overlay::leg_energy(town.context->graph(), path, profile);
}

TEST(PrecheckTest, FreshnessTable) {
  struct Case {
    const char* name;
    PrecheckConfig config;
    std::optional<std::int64_t> fix_time;  // none: no position
    std::int64_t can_time;
    PrecheckFailure expected;
  };
  const PrecheckConfig standard = PrecheckConfig::standard();
  const PrecheckConfig relaxed = PrecheckConfig::relaxed();
  // The standard limits, as traced by the cases: a fix time of 0 counts as missing; a fix may be
  // 59 s ahead but not 61 s, and 120 s old but not 121 s. For CAN, a time of 0 is missing, and 301
  // s old or 61 s ahead fails. The position is checked before CAN. Relaxed needs no CAN at all and
  // accepts a fix 9 minutes old but not 11. The last case, one above the int64 minimum, must still
  // come out stale.
  const Case cases[] = {
      {"no position", standard, std::nullopt, kNow, PrecheckFailure::gps_missing_or_stale},
      {"fix time missing", standard, 0, kNow, PrecheckFailure::gps_missing_or_stale},
      {"fix 61 s ahead", standard, kNow + 61'000, kNow, PrecheckFailure::gps_missing_or_stale},
      {"fix 59 s ahead", standard, kNow + 59'000, kNow, PrecheckFailure::none},
      {"fix 120 s old", standard, kNow - 120'000, kNow, PrecheckFailure::none},
      {"fix 121 s old", standard, kNow - 121'000, kNow, PrecheckFailure::gps_missing_or_stale},
      {"stale fix and no CAN: position first", standard, kNow - 121'000, 0,
       PrecheckFailure::gps_missing_or_stale},
      {"CAN missing", standard, kNow, 0, PrecheckFailure::can_stale_or_missing},
      {"CAN 301 s old", standard, kNow, kNow - 301'000, PrecheckFailure::can_stale_or_missing},
      {"CAN 61 s ahead", standard, kNow, kNow + 61'000, PrecheckFailure::can_stale_or_missing},
      {"relaxed: no CAN, fix 9 min old", relaxed, kNow - 540'000, 0, PrecheckFailure::none},
      {"relaxed: fix 11 min old", relaxed, kNow - 660'000, 0, PrecheckFailure::gps_missing_or_stale},
      {"relaxed: CAN a day old", relaxed, kNow, kNow - 86'400'000, PrecheckFailure::none},
      {"fix at the far past saturates", standard, std::numeric_limits<std::int64_t>::min() + 1, kNow,
       PrecheckFailure::gps_missing_or_stale},
  };
  for (const Case& c : cases) {
    SingleLegRequest request;
    // With no fix_time the request has no current_position at all.
    if (c.fix_time) {
      request.current_position = CurrentPosition{47.0, 9.0, *c.fix_time};
    }
    request.vehicle_can_snapshot_unix_ms = c.can_time;
    EXPECT_EQ(check_freshness(c.config, request, kNow), c.expected) << c.name;
  }
}

TEST(TripPlannerTest, PlanRouteChecksFreshnessBeforeWaypoints) {
  const Town town = make_town();
  const TripPlanner planner = planner_for(settings_for(town));
  SingleLegRequest request;
  request.current_position = CurrentPosition{town.at("a").latitude, town.at("a").longitude, kNow - 200'000};
  request.vehicle_can_snapshot_unix_ms = kNow;
  // The fix is 200 s old, past the 120 s limit. The precheck answers with success false inside an
  // ok result, before the empty waypoint list is looked at.
  auto stale = planner.plan_route(request);  // stale fix and no waypoints
  ASSERT_TRUE(stale.ok());
  EXPECT_FALSE(stale->success);
  EXPECT_EQ(stale->message, "precheck: OrvexRoutePrecheckGpsMissingOrStale");
  EXPECT_EQ(stale->precheck_failure, PrecheckFailure::gps_missing_or_stale);
  EXPECT_EQ(stale->route_mode, 0);

  // With a fresh fix, the missing waypoints come back as an error result, not as a plan.
  request.current_position->fix_time_unix_ms = kNow;
  auto no_waypoints = planner.plan_route(request);
  ASSERT_FALSE(no_waypoints.ok());
  EXPECT_EQ(no_waypoints.error().message, "waypoints must contain at least one destination");
}

TEST(TripPlannerTest, PlanRouteRoutesOnlyToTheFirstWaypoint) {
  const Town town = make_town();
  const TripPlanner planner = planner_for(settings_for(town));
  SingleLegRequest request;
  request.current_position = CurrentPosition{town.at("a").latitude, town.at("a").longitude, kNow};
  request.vehicle_can_snapshot_unix_ms = kNow;
  // Three waypoints are given, but plan_route routes a to c only: 800 m over a, b and c.
  request.waypoints = {waypoint_at(town.at("c")), waypoint_at(town.at("e")), waypoint_at(town.at("x"))};
  auto plan = planner.plan_route(request);
  ASSERT_TRUE(plan.ok());
  ASSERT_TRUE(plan->success) << plan->message;
  EXPECT_EQ(plan->message, "ok");
  EXPECT_EQ(plan->route_mode, 3);
  const MappedGraph& graph = town.context->graph();
  EXPECT_EQ(plan->osm_node_ids,
            (std::vector<std::int64_t>{graph.node_osm_id(town.node("a")), graph.node_osm_id(town.node("b")),
                                       graph.node_osm_id(town.node("c"))}));
  EXPECT_NEAR(plan->total_distance_m, 800.0, 1.0);
  EXPECT_GT(plan->total_cost, 0.0);
  EXPECT_GT(plan->total_energy_wh, 0.0);
}

TEST(TripPlannerTest, PlanRouteFailureCarriesTheErrorChain) {
  const Town town = make_town();
  PlannerSettings settings = settings_for(town);
  // With no routing context the precheck passes, and the routing error text becomes the plan's
  // message with no precheck failure.
  settings.context = nullptr;
  const TripPlanner planner = planner_for(std::move(settings));
  SingleLegRequest request;
  request.current_position = CurrentPosition{47.0, 9.0, kNow};
  request.vehicle_can_snapshot_unix_ms = kNow;
  request.waypoints = {waypoint_at({47.0, 9.01})};
  auto plan = planner.plan_route(request);
  ASSERT_TRUE(plan.ok());
  EXPECT_FALSE(plan->success);
  EXPECT_EQ(plan->message,
            "no spine routing context loaded (--spine-global-graph + --spine-overlay required)");
  EXPECT_EQ(plan->precheck_failure, PrecheckFailure::none);
}

TEST(TripPreparationTest, CapacitySources) {
  const RoutingProfile profile = EvProfile::from_config({});
  VehicleChargeInfo info = VehicleChargeInfo::from_config({});
  // Capacity precedence, as traced below: a valid charge-info capacity (50) beats the client's
  // (40), the client's beats the 17.6 fallback, and a client value of 0 also falls through to
  // 17.6.
  info.battery_capacity_kwh = 50.0F;
  TripRequest request;
  EXPECT_EQ(prepare_trip(request, profile, info, std::nullopt).capacity_kwh, 50.0);
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, std::nullopt).capacity_kwh, 17.6);
  request.client_battery_capacity_kwh = 40.0;
  EXPECT_EQ(prepare_trip(request, profile, info, std::nullopt).capacity_kwh, 50.0);
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, std::nullopt).capacity_kwh, 40.0);
  // A capacity of 0, below 0 or not a number is no capacity: the next source applies.
  for (const float broken :
       {0.0F, -5.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Infinity falls through to the next source as well, just like 0, -5 and NaN.
    info.battery_capacity_kwh = broken;
    EXPECT_EQ(prepare_trip(request, profile, info, std::nullopt).capacity_kwh, 40.0) << broken;
  }
  request.client_battery_capacity_kwh = 0.0;
  EXPECT_EQ(prepare_trip(request, profile, info, std::nullopt).capacity_kwh, 17.6);
}

TEST(TripPreparationTest, InitialStateOfChargeSources) {
  const RoutingProfile profile = EvProfile::from_config({});
  TripRequest request;
  // With no request value and no telemetry, the starting charge defaults to 80 %.
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, std::nullopt).initial_soc_percent, 80.0);

  TelemetryChannel channel = make_telemetry_channel();
  // Before any vehicle telemetry, the snapshot's zero is not a measurement.
  channel.writer.apply_gps({GpsReading::Position{47.0, 9.0}, 50.0, 90.0, 400.0, 1});
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, channel.handle).initial_soc_percent, 80.0);
  VehicleReading reading;
  reading.soc_percent = 0.0;  // a received 0 is used as it is
  channel.writer.apply_vehicle(reading);
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, channel.handle).initial_soc_percent, 0.0);
  reading.soc_percent = 63.5;
  channel.writer.apply_vehicle(reading);
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, channel.handle).initial_soc_percent, 63.5);
  // A value in the request beats telemetry: 42 is used over 63.5.
  request.initial_soc_percent = 42.0;
  EXPECT_EQ(prepare_trip(request, profile, std::nullopt, channel.handle).initial_soc_percent, 42.0);
}

TEST(TripPreparationTest, ProfilesReserveAndTarget) {
  EvConfig config;
  config.min_charge_kwh = 7.5F;
  config.charge_target_pct = 0.8F;
  config.plug_types = {"ccs"};
  config.max_charge_power_kw = 100.0F;
  const RoutingProfile profile = EvProfile::from_config(config);
  TripRequest request;
  // The toll keys come in mixed case; both profiles below are looked up with upper-case keys.
  request.avoid_tolls = {{"ch", true}, {"At", false}};
  request.plan_max_speed_kmh = 110.0;
  request.learned_energy_scale = 1.2;
  request.learned_uphill_energy_factor = -1.0;  // not given
  request.learned_downhill_energy_factor = 0.7;
  const PreparedTrip trip =
      prepare_trip(request, profile, VehicleChargeInfo::from_config(config), std::nullopt);

  // The routing profile keeps toll avoidance but drops the plan speed and resets the learned scale
  // to 1.0. The forecast profile keeps the request's 110 km/h, its scale of 1.2 and its downhill
  // factor of 0.7.
  const auto& routing = std::get<EvProfile>(trip.routing_profile);
  EXPECT_EQ(routing.toll_avoidance.at("CH"), true);
  EXPECT_EQ(routing.toll_avoidance.at("AT"), false);
  EXPECT_FALSE(routing.plan_max_speed_kmh.has_value());  // the search keeps the server's speeds
  EXPECT_EQ(routing.learned_energy_scale, 1.0);

  const auto& forecast = std::get<EvProfile>(trip.forecast_profile);
  EXPECT_EQ(forecast.toll_avoidance.size(), 2U);
  EXPECT_EQ(forecast.plan_max_speed_kmh, 110.0F);
  EXPECT_EQ(forecast.learned_energy_scale, 1.2);
  // The uphill factor was given as -1, so the forecast keeps the base profile's own value.
  EXPECT_EQ(forecast.learned_uphill_energy_factor, std::get<EvProfile>(profile).learned_uphill_energy_factor);
  EXPECT_EQ(forecast.learned_downhill_energy_factor, 0.7);

  // Default EvConfig capacity is 75 kWh, so the reserve is 7.5 / 75 = 10 %. The target is 0.8 as a
  // float times 100, hence the cast in the expected value.
  EXPECT_EQ(trip.capacity_kwh, 75.0);
  EXPECT_EQ(trip.reserve_percent, 7.5 / 75.0 * 100.0);
  EXPECT_EQ(trip.target_percent, static_cast<double>(0.8F) * 100.0);
  EXPECT_EQ(trip.plug_types, std::vector<std::string>{"ccs"});
  EXPECT_EQ(trip.max_charge_power_kw, 100.0F);

  const PreparedTrip defaults = prepare_trip(request, profile, std::nullopt, std::nullopt);
  EXPECT_EQ(defaults.reserve_percent, 5.0);
  EXPECT_EQ(defaults.target_percent, 95.0);

  // A car profile is not changed by the forecast settings.
  const RoutingProfile car = tarnvel_routing::CarProfile::with_builtin_tables("car", false);
  // A car profile also takes the request's toll avoidance, with the key upper-cased.
  const PreparedTrip car_trip = prepare_trip(request, car, std::nullopt, std::nullopt);
  EXPECT_EQ(std::get<tarnvel_routing::CarProfile>(car_trip.forecast_profile).toll_avoidance.at("CH"), true);
}

TEST(TripPlannerTest, PlanRouteV2MissingPositionOrDestination) {
  const Town town = make_town();
  const TripPlanner planner = planner_for(settings_for(town));
  TripRequest request;
  // plan_route_v2 returns failures as a TripPlan, not as an error result.
  TripPlan plan = planner.plan_route_v2(request);
  EXPECT_FALSE(plan.success);
  EXPECT_EQ(plan.message, "missing current_position");
  EXPECT_EQ(plan.precheck_failure, PrecheckFailure::gps_missing_or_stale);
  request.current_position = CurrentPosition{47.0, 9.0, 0};  // no freshness check here
  plan = planner.plan_route_v2(request);
  EXPECT_FALSE(plan.success);
  EXPECT_EQ(plan.message, "missing destination");
  EXPECT_EQ(plan.precheck_failure, PrecheckFailure::none);
  EXPECT_EQ(plan.route_mode, 0);
  EXPECT_TRUE(plan.legs.empty());
}

TEST(TripPlannerTest, OneLegTripWithStateOfChargeElevationSpeedsAndManeuvers) {
  const Town town = make_town();
  const PlannerSettings settings = settings_for(town);
  const TripPlanner planner = planner_for(settings);
  TripRequest request = trip(town, "a", "e");
  request.initial_soc_percent = 60.0;
  const TripPlan plan = planner.plan_route_v2(request);
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_EQ(plan.message, "ok");
  EXPECT_EQ(plan.route_mode, 3);

  const MappedGraph& graph = town.context->graph();
  const std::vector<std::uint32_t> path{town.node("a"), town.node("b"), town.node("c"), town.node("d"),
                                        town.node("e")};
  // One polyline point and one OSM id per path node, each taken from the graph.
  ASSERT_EQ(plan.route_polyline.size(), path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto position = graph.node_lat_lon(path[i]);
    EXPECT_EQ(plan.route_polyline[i], (GeoPoint{position.lat, position.lon}));
    EXPECT_EQ(plan.osm_node_ids[i], graph.node_osm_id(path[i]));
  }
  // One speed per edge: ab and bc at 80, cd at 0 because it has no speed limit, and de at 30.
  EXPECT_EQ(plan.segment_max_speed_kmh, (std::vector<std::uint32_t>{80, 80, 0, 30}));

  // Energy: the forecast prices every edge on its own; 75 kWh battery.
  const double energy = path_energy(town, *settings.profile, path);
  EXPECT_DOUBLE_EQ(plan.total_energy_wh, energy);
  // A 75 kWh battery is 75000 Wh; for example, 1500 Wh would take 2 points off the starting 60 %.
  const double arrival = 60.0 - plan.total_energy_wh / 75000.0 * 100.0;
  EXPECT_EQ(plan.arrival_soc_percent, arrival);
  // One sample per path node. It starts at distance 0 with 60 % and ends at the total distance
  // with the arrival value, and each edge lowers it.
  ASSERT_EQ(plan.soc_profile.size(), 5U);
  EXPECT_EQ(plan.soc_profile.front(), (ProfileSample{0.0, 60.0}));
  EXPECT_NEAR(plan.soc_profile.back().distance_m, plan.total_distance_m, 1e-9);
  EXPECT_NEAR(plan.soc_profile.back().value, arrival, 1e-12);
  for (std::size_t i = 1; i < plan.soc_profile.size(); ++i) {
    EXPECT_LT(plan.soc_profile[i].value, plan.soc_profile[i - 1].value);
  }

  ASSERT_EQ(plan.legs.size(), 1U);
  EXPECT_EQ(plan.legs[0].end_label, "Home");
  EXPECT_EQ(plan.legs[0].start_label, "");
  EXPECT_EQ(plan.legs[0].departure_soc_percent, 60.0);
  EXPECT_EQ(plan.legs[0].arrival_soc_percent, arrival);
  EXPECT_EQ(plan.legs[0].distance_m, plan.total_distance_m);
  EXPECT_EQ(plan.total_time_s, plan.legs[0].time_s);
  EXPECT_GT(plan.total_time_s, 0.0);

  // a–b–c carry elevations, c–d not (200 m: a new start sample), d–e again.
  ASSERT_EQ(plan.elevation_profile.size(), 5U);
  EXPECT_EQ(plan.elevation_profile[0], (ProfileSample{0.0, 400.0}));
  EXPECT_EQ(plan.elevation_profile[1].value, 410.0);
  EXPECT_EQ(plan.elevation_profile[2].value, 405.0);
  // a, b and c take their values from ab and bc. cd carries none, so d opens a new sample with
  // de's start value of 402, followed by 401 at e.
  EXPECT_EQ(plan.elevation_profile[3].value, 402.0);
  EXPECT_EQ(plan.elevation_profile[4].value, 401.0);

  ASSERT_FALSE(plan.maneuvers.empty());
  // The last maneuver lies at the very end of the route.
  EXPECT_EQ(plan.maneuvers.back().kind, 15);
  EXPECT_EQ(plan.maneuvers.back().distance_along_route_m, plan.total_distance_m);
  EXPECT_TRUE(plan.warnings.empty());
  EXPECT_TRUE(plan.charge_stops.empty());
  EXPECT_TRUE(plan.via_waypoints.empty());
}

TEST(TripPlannerTest, MultiLegTripJoinsLegsAtTheirSharedNode) {
  const Town town = make_town();
  const TripPlanner planner = planner_for(settings_for(town));
  TripRequest request = trip(town, "a", "e");
  request.waypoints = {waypoint_at(town.at("x"), "spur"), waypoint_at(town.at("c"), "junction")};
  const TripPlan plan = planner.plan_route_v2(request);
  ASSERT_TRUE(plan.success) << plan.message;
  const MappedGraph& graph = town.context->graph();
  std::vector<std::int64_t> expected;
  // The legs a→x, x→c and c→e share their end nodes, so each joint appears once: the sequence is
  // c, x, c rather than c, x, x, c, c.
  for (const char* name : {"a", "b", "c", "x", "c", "d", "e"}) {
    expected.push_back(graph.node_osm_id(town.node(name)));
  }
  EXPECT_EQ(plan.osm_node_ids, expected);  // x and the second c appear once each
  EXPECT_EQ(plan.route_polyline.size(), expected.size());
  EXPECT_EQ(plan.segment_max_speed_kmh.size(), expected.size() - 1);
  // Without chargers the waypoints do not split the plan; it has a single leg.
  ASSERT_EQ(plan.legs.size(), 1U);
  EXPECT_NEAR(plan.total_distance_m, 800.0 + 200.0 + 200.0 + 800.0, 2.0);  // a→x, x→c, c→e
}

TEST(TripPlannerTest, OverLongTripArrivesBelowZero) {
  const Town town = make_town();
  EvConfig tiny;
  // With 50 Wh from a starting 80 %, the arrival value goes below zero and is not clamped.
  tiny.battery_capacity_kwh = 0.05F;  // 50 Wh
  const TripPlanner planner = planner_for(settings_for(town, tiny));
  const TripPlan plan = planner.plan_route_v2(trip(town, "a", "e"));
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_LT(plan.arrival_soc_percent, 0.0);
  // The float capacity is widened to double before converting to Wh, so EXPECT_EQ can demand the
  // exact value.
  EXPECT_EQ(plan.arrival_soc_percent,
            80.0 - plan.total_energy_wh / (static_cast<double>(0.05F) * 1000.0) * 100.0);
}

TEST(TripPlannerTest, LegFailureIsAnAnswer) {
  const Town town = make_town();
  const TripPlanner planner = planner_for(settings_for(town));
  TripRequest request = trip(town, "a", "e");
  // One failing leg fails the whole plan: its snapping error becomes the message, and no polyline
  // is returned.
  request.waypoints = {waypoint_at({48.0, 9.0})};  // 100 km from any road
  const TripPlan plan = planner.plan_route_v2(request);
  EXPECT_FALSE(plan.success);
  EXPECT_EQ(plan.message, "spine-first: no routable global-graph node within 5000 m of end");
  EXPECT_TRUE(plan.route_polyline.empty());
}

TEST(TripPlannerTest, ChargerRecordsTurnOnChargingStops) {
  // A charger far from the trip: no stop, but the plan comes from the
  // charging planner, whose legs end between stops and carry no labels.
  routing_store::ChargerRecord charger;
  charger.id = 7;
  charger.lat = 47.5;
  charger.lon = 9.0;
  charger.power_kw = 50.0F;
  // Passing a charger record into the context is what switches plan_route_v2 to the charging
  // planner here.
  const Town town = make_town({charger});
  const TripPlanner planner = planner_for(settings_for(town));
  TripRequest request = trip(town, "a", "e");
  request.waypoints = {waypoint_at(town.at("c"), "junction")};
  const TripPlan with_chargers = planner.plan_route_v2(request);
  ASSERT_TRUE(with_chargers.success) << with_chargers.message;
  EXPECT_TRUE(with_chargers.warnings.empty());
  EXPECT_TRUE(with_chargers.charge_stops.empty());
  ASSERT_EQ(with_chargers.legs.size(), 1U);
  EXPECT_EQ(with_chargers.legs[0].end_label, "");
  // The charging planner lists the waypoint, with its label, as a via waypoint instead of ending a
  // leg at it.
  ASSERT_EQ(with_chargers.via_waypoints.size(), 1U);
  EXPECT_EQ(with_chargers.via_waypoints[0].label, "junction");

  const TripPlan without = planner_for(settings_for(make_town())).plan_route_v2(request);
  ASSERT_TRUE(without.success) << without.message;
  EXPECT_EQ(without.legs[0].end_label, "Home");
  EXPECT_TRUE(without.via_waypoints.empty());
  // Both plans drive the same route with the same forecast.
  EXPECT_EQ(with_chargers.osm_node_ids, without.osm_node_ids);
  EXPECT_DOUBLE_EQ(with_chargers.total_energy_wh, without.total_energy_wh);
  EXPECT_DOUBLE_EQ(with_chargers.total_time_s, without.total_time_s);
  EXPECT_NEAR(with_chargers.arrival_soc_percent, without.arrival_soc_percent, 1e-9);
}

// build_elevation_profile bridges an edge without elevations when it is shorter than 200 m, and
// otherwise starts a new sample after it. For a gap of 150 the samples are (0,1), (100,2),
// (350,4); for 250 they are (0,1), (100,2), (350,3), (450,4).
TEST(RouteGeometryTest, ElevationGapsBridgedOnlyFrom200Metres) {
  // p–q carries elevations, q–r does not (150 m or 250 m), r–s does again.
  for (const float gap : {150.0F, 250.0F}) {
    TestGraph map;
    map.node("p", 47.0, 9.0).node("q", 47.0, 9.001).node("r", 47.0, 9.003).node("s", 47.0, 9.004);
    // The edges are one-way, so the pair q→p below has no edge.
    map.oneway("pq", {.length_m = 100.0F, .elevations_m = std::pair{1.0F, 2.0F}})
        .oneway("qr", {.length_m = gap})
        .oneway("rs", {.length_m = 100.0F, .elevations_m = std::pair{3.0F, 4.0F}});
    const BuiltTestGraph built = map.build();
    auto graph = MappedGraph::from_bytes(built.image.bytes, "gap");
    ASSERT_TRUE(graph.ok());
    const std::vector<std::uint32_t> path{built.node("p"), built.node("q"), built.node("r"), built.node("s")};
    std::vector<ProfileSample> expected{{0.0, 1.0}, {100.0, 2.0}};
    if (gap >= 200.0F) {
      expected.push_back({100.0 + gap, 3.0});
    }
    expected.push_back({200.0 + gap, 4.0});
    EXPECT_EQ(build_elevation_profile(path, *graph), expected) << gap;
    // A pair without an edge adds nothing; too short paths give nothing.
    EXPECT_EQ(build_elevation_profile(std::vector<std::uint32_t>{built.node("q"), built.node("p")}, *graph),
              std::vector<ProfileSample>{});
    EXPECT_TRUE(build_segment_speeds(std::vector<std::uint32_t>{built.node("p")}, *graph).empty());
    // A pair without an edge still yields one speed, 0, whereas the elevation profile for the same
    // pair yields nothing.
    EXPECT_EQ(build_segment_speeds(std::vector<std::uint32_t>{built.node("q"), built.node("p")}, *graph),
              std::vector<std::uint32_t>{0});
  }
}

}  // namespace
}  // namespace orvex_router
