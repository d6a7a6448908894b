// Trip planning with charging stops, through the trip planner, on small
// hand-made road graphs: a straight road heading east with a node every
// kilometre (n0, n1, …) and chargers placed on its nodes.
#include "orvex_router/continuation_planner.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/haversine.hpp"
#include "common/logging.hpp"
#include "orvex_router/sim_edges.hpp"
#include "orvex_router/trip_planner.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/overlay_writer.hpp"

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;
using routing_store::ConnectorOffer;
using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;
using testing::HasSubstr;
using testing::Not;

constexpr double kLat = 47.0;
constexpr double kWest = 9.0;
constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;

struct CorridorSpec {
  int nodes = 13;  // n0 … n12
  double spacing_m = 1000.0;
  const char* highway = "primary";
  // Adds nodes and roads of a test's own.
  std::function<void(TestGraph&)> extra{};
};

// Where node i of a corridor lies.
GeoPoint corridor_point(const CorridorSpec& spec, int i) {
  const double lon_per_metre = 1.0 / (kMetresPerDegree * std::cos(kLat * common::kDegToRad));
  return {kLat, kWest + i * spec.spacing_m * lon_per_metre};
}

// A point `south_m` metres south of `point`.
GeoPoint south_of(GeoPoint point, double south_m) {
  return {point.latitude - south_m / kMetresPerDegree, point.longitude};
}

std::string node_name(int i) { return "n" + std::to_string(i); }

constexpr const char* kBoxNorth = "box north";
constexpr const char* kBoxSouth = "box south";

struct Corridor {
  CorridorSpec spec;
  BuiltTestGraph built;
  std::shared_ptr<const SpineRoutingContext> context;

  std::uint32_t node(int i) const { return built.node(node_name(i)); }
  GeoPoint at(int i) const { return corridor_point(spec, i); }
  const MappedGraph& graph() const { return context->graph(); }
  // The simulation edges from node `from` to node `to` along the road.
  std::vector<SimEdge> edges(int from, int to, const RoutingProfile& profile) const {
    std::vector<std::uint32_t> path;
    for (int i = from; i <= to; ++i) {
      path.push_back(node(i));
    }
    return build_sim_edges(graph(), path, profile);
  }
};

// The corridor with `chargers`; every road node belongs to the one
// skeleton cluster of its overlay.
Corridor make_corridor(CorridorSpec spec, std::vector<ChargerRecord> chargers) {
  TestGraph map;
  for (int i = 0; i < spec.nodes; ++i) {
    const GeoPoint point = corridor_point(spec, i);
    map.node(node_name(i), point.latitude, point.longitude);
  }
  for (int i = 0; i + 1 < spec.nodes; ++i) {
    map.edge(node_name(i), node_name(i + 1), {.highway = spec.highway, .max_speed_kmh = 80});
    map.edge(node_name(i + 1), node_name(i), {.highway = spec.highway, .max_speed_kmh = 80});
  }
  // Two nodes without roads 2 km north and south give the graph's lookup
  // grid room for points off the road.
  map.node(kBoxNorth, kLat + 2000.0 / kMetresPerDegree, kWest)
      .node(kBoxSouth, kLat - 2000.0 / kMetresPerDegree, kWest);
  if (spec.extra) {
    spec.extra(map);
  }
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "corridor");
  EXPECT_TRUE(graph.ok());
  spine_overlay::OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{static_cast<float>(kLat), static_cast<float>(kWest), {}, {}}};
  for (const auto& [name, index] : built.nodes) {
    if (name != kBoxNorth && name != kBoxSouth) {
      contents.clusters[0].members.push_back(index);
    }
  }
  std::sort(contents.clusters[0].members.begin(), contents.clusters[0].members.end());
  auto overlay =
      spine_overlay::SpineOverlay::from_bytes(spine_overlay::OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok());
  auto context = std::make_shared<const SpineRoutingContext>(std::move(graph).value(),
                                                             std::move(overlay).value(), std::move(chargers));
  return Corridor{std::move(spec), std::move(built), std::move(context)};
}

ChargerRecord charger_at(std::int64_t id, GeoPoint at, float kw) {
  ChargerRecord record;
  record.id = id;
  record.lat = at.latitude;
  record.lon = at.longitude;
  record.operator_name = "station " + std::to_string(id);
  record.connector_offers = {ConnectorOffer{"ccs", 2, kw}};
  return record;
}

// Chargers on corridor nodes: (node, kW) with the node's number as id.
std::vector<ChargerRecord> chargers_on(const CorridorSpec& spec, std::vector<std::pair<int, float>> placed) {
  std::vector<ChargerRecord> records;
  for (const auto& [i, kw] : placed) {
    records.push_back(charger_at(i, corridor_point(spec, i), kw));
  }
  return records;
}

// A battery measured in corridor edges: `capacity_edges` edges of driving
// when full, a reserve of `reserve_edges` edges, charged to 80 %.
struct Battery {
  double capacity_edges = 10.0;
  double reserve_edges = 1.0;
};

struct Planned {
  TripPlan plan;
  std::string log;
  double capacity_wh = 0.0;
  double target_percent = 0.0;
  double reserve_percent = 0.0;
};

TripWaypoint waypoint_at(GeoPoint at, std::string label, std::int32_t type = 0, std::int64_t station_id = 0) {
  return TripWaypoint{at.latitude, at.longitude, std::move(label), type, station_id};
}

TripWaypoint pin_at(GeoPoint at, std::string label, std::int64_t station_id = 0) {
  return waypoint_at(at, std::move(label), 1, station_id);
}

class ContinuationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::logging::install(common::logging::LevelFilter::info(),
                             std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
  }
  void TearDown() override { common::logging::install(common::logging::LevelFilter::info()); }

  // The energy of the corridor's first edge, which every edge of it shares
  // (up to the rounding of its length).
  static double edge_energy_wh(const Corridor& corridor) {
    const RoutingProfile profile = EvProfile::from_config({});
    return corridor.edges(0, 1, profile).at(0).energy_wh;
  }

  static EvConfig config_for(const Corridor& corridor, Battery battery) {
    const double edge_wh = edge_energy_wh(corridor);
    EvConfig config;
    config.battery_capacity_kwh = static_cast<float>(battery.capacity_edges * edge_wh / 1000.0);
    config.min_charge_kwh = static_cast<float>(battery.reserve_edges * edge_wh / 1000.0);
    config.charge_target_pct = 0.8F;
    return config;
  }

  // Plans from node `from` to node `to` through `waypoints`, starting at
  // `soc_percent`.
  Planned plan(const Corridor& corridor, int from, int to, double soc_percent, Battery battery = {},
               std::vector<TripWaypoint> waypoints = {}) {
    return plan_to(corridor, from, waypoint_at(corridor.at(to), "Ziel"), soc_percent, battery,
                   std::move(waypoints));
  }

  Planned plan_to(const Corridor& corridor, int from, TripWaypoint destination, double soc_percent,
                  Battery battery, std::vector<TripWaypoint> waypoints) {
    const EvConfig config = config_for(corridor, battery);
    PlannerSettings settings;
    settings.context = corridor.context;
    settings.profile = std::make_shared<const RoutingProfile>(EvProfile::from_config(config));
    settings.charge_info = VehicleChargeInfo::from_config(config);
    const TripPlanner planner(std::move(settings), [] { return std::int64_t{1'700'000'000'000}; });
    TripRequest request;
    const GeoPoint start = corridor.at(from);
    request.current_position = CurrentPosition{start.latitude, start.longitude, 0};
    request.destination = std::move(destination);
    request.waypoints = std::move(waypoints);
    request.initial_soc_percent = soc_percent;
    log_.str("");
    Planned planned;
    planned.plan = planner.plan_route_v2(request);
    planned.log = log_.str();
    planned.capacity_wh = static_cast<double>(config.battery_capacity_kwh) * 1000.0;
    planned.target_percent = static_cast<double>(config.charge_target_pct) * 100.0;
    planned.reserve_percent = static_cast<double>(*config.min_charge_kwh) /
                              static_cast<double>(config.battery_capacity_kwh) * 100.0;
    return planned;
  }

  std::ostringstream log_;
};

std::vector<std::int64_t> stop_ids(const TripPlan& plan) {
  std::vector<std::int64_t> ids;
  for (const ChargeStopPlan& stop : plan.charge_stops) {
    ids.push_back(stop.station_id);
  }
  return ids;
}

double total_driving_time_s(const TripPlan& plan) {
  double seconds = 0.0;
  for (const PlannedLeg& leg : plan.legs) {
    seconds += leg.time_s;
  }
  return seconds;
}

int count_of(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// Every stop lies exactly where the state-of-charge profile has its two
// samples, arrival and departure, so that the replay made the stop between
// two edges and not one edge late.
void expect_stops_on_the_profile(const TripPlan& plan) {
  for (const ChargeStopPlan& stop : plan.charge_stops) {
    int samples = 0;
    for (std::size_t i = 0; i + 1 < plan.soc_profile.size(); ++i) {
      if (plan.soc_profile[i].distance_m == stop.distance_along_m &&
          plan.soc_profile[i + 1].distance_m == stop.distance_along_m &&
          std::abs(plan.soc_profile[i].value - stop.arrival_soc_percent) < 1e-9 &&
          plan.soc_profile[i + 1].value == stop.departure_soc_percent) {
        ++samples;
      }
    }
    EXPECT_EQ(samples, 1) << stop.station_label << " at " << stop.distance_along_m << " m";
  }
}

TEST_F(ContinuationTest, NoStopWhenTheBatteryLasts) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}}));
  const Planned planned = plan(corridor, 0, 5, 65.0, {}, {waypoint_at(corridor.at(2), "Bakery")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_EQ(plan.message, "ok");
  EXPECT_EQ(plan.route_mode, 3);
  EXPECT_TRUE(plan.charge_stops.empty());
  EXPECT_TRUE(plan.warnings.empty());
  ASSERT_EQ(plan.legs.size(), 1U);
  EXPECT_EQ(plan.legs[0].start_label, "");
  EXPECT_EQ(plan.legs[0].end_label, "");
  EXPECT_NEAR(plan.total_distance_m, 5000.0, 1.0);
  EXPECT_EQ(plan.total_time_s, plan.legs[0].time_s);
  EXPECT_NEAR(plan.arrival_soc_percent, 15.0, 0.01);
  ASSERT_EQ(plan.route_polyline.size(), 6U);
  ASSERT_EQ(plan.soc_profile.size(), 6U);  // the start and one sample per edge
  ASSERT_EQ(plan.via_waypoints.size(), 1U);
  EXPECT_EQ(plan.via_waypoints[0].label, "Bakery");
  EXPECT_EQ(plan.via_waypoints[0].distance_along_m, plan.soc_profile[2].distance_m);
  EXPECT_EQ(plan.via_waypoints[0].latitude, corridor.at(2).latitude);
  EXPECT_FALSE(plan.maneuvers.empty());
  EXPECT_EQ(plan.segment_max_speed_kmh.size(), 5U);

  EXPECT_EQ(count_of(planned.log, "Continuation iter "), 1);
  EXPECT_THAT(planned.log,
              HasSubstr(fmt::format("Continuation iter 1: routing from ({:.4f},{:.4f})[node=None] \u2192 "
                                    "({:.4f},{:.4f}) through 1 waypoints, current_soc=65.0%",
                                    corridor.at(0).latitude, corridor.at(0).longitude,
                                    corridor.at(5).latitude, corridor.at(5).longitude)));
  EXPECT_THAT(planned.log,
              HasSubstr("  remainder: 5.0 km, 5 sim edges, 1 corridor stations, 0 forced stops"));
  EXPECT_THAT(planned.log, HasSubstr("  \u2192 Reached: appending final remainder (5.0 km)"));
  EXPECT_THAT(planned.log,
              HasSubstr(fmt::format("Continuation done: 5.0 km, 0 committed stops, arrival {:.1f}%",
                                    plan.arrival_soc_percent)));
  EXPECT_THAT(planned.log, Not(HasSubstr("POLYLINE-CHECK")));
}

TEST_F(ContinuationTest, OneStopAtTheStrongestStationBeforeTheReserveRunsOut) {
  // From 65 % the sixth edge would leave less than the 10 % reserve: the
  // stop lies in the 5 km before it, at the stronger of n3 (50 kW) and n4
  // (22 kW); n8 (150 kW) lies beyond.
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}, {4, 22.0F}, {8, 150.0F}}));
  const Planned planned = plan(corridor, 0, 9, 65.0);
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{3});
  const ChargeStopPlan& stop = plan.charge_stops[0];
  EXPECT_EQ(stop.station_label, "station 3");
  EXPECT_EQ(stop.station_plug_display, "CCS 50 kW \u00D7 2");
  EXPECT_EQ(stop.station_plug_power_kw, 50.0);
  EXPECT_FALSE(stop.is_user_requested);
  EXPECT_EQ(stop.latitude, corridor.at(3).latitude);
  EXPECT_EQ(stop.longitude, corridor.at(3).longitude);
  EXPECT_NEAR(stop.distance_along_m, 3000.0, 1.0);
  EXPECT_NEAR(stop.arrival_soc_percent, 35.0, 0.01);
  EXPECT_EQ(stop.departure_soc_percent, planned.target_percent);
  // Charged from the arrival to the target at 50 kW, plus 360 s.
  const double charged_kwh =
      (planned.target_percent - stop.arrival_soc_percent) / 100.0 * planned.capacity_wh / 1000.0;
  EXPECT_NEAR(stop.charge_energy_kwh, charged_kwh, 1e-9);
  EXPECT_NEAR(stop.charge_time_s, stop.charge_energy_kwh / 50.0 * 3600.0 + 360.0, 1e-9);

  ASSERT_EQ(plan.legs.size(), 2U);
  EXPECT_NEAR(plan.legs[0].arrival_soc_percent, stop.arrival_soc_percent, 1e-9);
  EXPECT_EQ(plan.legs[1].departure_soc_percent, stop.departure_soc_percent);
  for (const PlannedLeg& leg : plan.legs) {
    EXPECT_EQ(leg.start_label, "");
    EXPECT_EQ(leg.end_label, "");
  }
  EXPECT_NEAR(plan.legs[0].distance_m + plan.legs[1].distance_m, plan.total_distance_m, 1e-6);
  EXPECT_NEAR(plan.total_time_s, total_driving_time_s(plan) + stop.charge_time_s, 1e-6);
  expect_stops_on_the_profile(plan);
  EXPECT_NEAR(plan.arrival_soc_percent, planned.target_percent - 60.0, 0.01);
  EXPECT_TRUE(plan.warnings.empty());
  ASSERT_EQ(plan.route_polyline.size(), 10U);  // n0 … n9, the station's node once
  EXPECT_EQ(plan.osm_node_ids.size(), 10U);
}

TEST_F(ContinuationTest, TwoStopsInThreeIterations) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}, {4, 22.0F}, {8, 150.0F}}));
  const Planned planned = plan(corridor, 0, 12, 65.0);
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  // After n3 the car leaves with 80 %: the eighth edge from there would
  // undercut the reserve, and n8 (150 kW) lies in the window before it.
  ASSERT_EQ(stop_ids(plan), (std::vector<std::int64_t>{3, 8}));
  EXPECT_NEAR(plan.charge_stops[1].distance_along_m, 8000.0, 1.0);
  EXPECT_NEAR(plan.charge_stops[1].arrival_soc_percent, planned.target_percent - 50.0, 0.01);
  EXPECT_NEAR(plan.charge_stops[1].charge_time_s,
              plan.charge_stops[1].charge_energy_kwh / 150.0 * 3600.0 + 360.0, 1e-9);
  ASSERT_EQ(plan.legs.size(), 3U);
  EXPECT_NEAR(
      plan.total_time_s,
      total_driving_time_s(plan) + plan.charge_stops[0].charge_time_s + plan.charge_stops[1].charge_time_s,
      1e-6);
  expect_stops_on_the_profile(plan);
  EXPECT_EQ(plan.route_polyline.size(), 13U);

  // The second and third remainders start at the stations' nodes with the target charge.
  EXPECT_EQ(count_of(planned.log, "Continuation iter "), 3);
  for (const auto& [iteration, node] : {std::pair{2, 3}, std::pair{3, 8}}) {
    EXPECT_THAT(planned.log, HasSubstr(fmt::format(
                                 "Continuation iter {}: routing from ({:.4f},{:.4f})[node=Some({})] \u2192 "
                                 "({:.4f},{:.4f}) through 0 waypoints, current_soc=80.0%",
                                 iteration, corridor.at(node).latitude, corridor.at(node).longitude,
                                 corridor.node(node), corridor.at(12).latitude, corridor.at(12).longitude)));
  }
  // n3 and n4 lie 1 km apart: the merge keeps one of them.
  EXPECT_THAT(planned.log,
              HasSubstr("  remainder: 12.0 km, 12 sim edges, 2 corridor stations, 0 forced stops"));
  EXPECT_THAT(planned.log, HasSubstr(fmt::format("  \u2192 Commit (auto): 'station 3' @ 3.0 km in remainder, "
                                                 "arrival {:.1f}%",
                                                 plan.charge_stops[0].arrival_soc_percent)));
  EXPECT_THAT(planned.log, HasSubstr("  \u2192 Commit (auto): 'station 8' @ 5.0 km in remainder"));
  for (std::size_t i = 0; i < plan.charge_stops.size(); ++i) {
    const ChargeStopPlan& stop = plan.charge_stops[i];
    EXPECT_THAT(planned.log,
                HasSubstr(fmt::format(
                    "  Charge commit #{}: '{}' @ {:.1f} km (full route), arrival {:.1f}% (planner "
                    "predicted {:.1f}%), dep 80.0%, {:.1f} kW, {:.0f}s",
                    i + 1, stop.station_label, stop.distance_along_m / 1000.0, stop.arrival_soc_percent,
                    stop.arrival_soc_percent, stop.station_plug_power_kw, stop.charge_time_s)));
    const GeoPoint at = corridor.at(static_cast<int>(stop.station_id));
    const std::size_t index = static_cast<std::size_t>(stop.station_id);  // node i is polyline point i
    EXPECT_THAT(planned.log,
                HasSubstr(fmt::format(
                    "POLYLINE-CHECK '{}': pin=({:.4f},{:.4f}) \u2192 polyline[{}/13]=({:.4f},{:.4f}) "
                    "is 0.0 m away, snap_node={} ({:.4f},{:.4f}) \u2192 polyline[{}/13]=",
                    stop.station_label, at.latitude, at.longitude, index, at.latitude, at.longitude,
                    corridor.node(static_cast<int>(index)), at.latitude, at.longitude, index)));
  }
  EXPECT_THAT(planned.log,
              HasSubstr(fmt::format("Continuation done: {:.1f} km, 2 committed stops, arrival {:.1f}%",
                                    plan.total_distance_m / 1000.0, plan.arrival_soc_percent)));
  // Every line goes to the EV routing service's target.
  EXPECT_EQ(count_of(planned.log, "orvex_router::grpc_service: Continuation iter"), 3);
}

TEST_F(ContinuationTest, PinReachedInTimeIsCommittedOnce) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}, {6, 22.0F}}));
  const Planned planned = plan(corridor, 0, 9, 95.0, {}, {pin_at(corridor.at(6), " Lunch\u00A0")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  // The stronger station at n3 does not matter: the pin is reached in time.
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{6});
  const ChargeStopPlan& stop = plan.charge_stops[0];
  EXPECT_TRUE(stop.is_user_requested);
  EXPECT_EQ(stop.station_label, "Lunch");  // the pin's label, trimmed
  EXPECT_EQ(stop.station_plug_power_kw, 22.0);
  EXPECT_NEAR(stop.arrival_soc_percent, 35.0, 0.01);
  EXPECT_TRUE(plan.via_waypoints.empty());
  EXPECT_TRUE(plan.warnings.empty());
  EXPECT_EQ(plan.legs.size(), 2U);
  expect_stops_on_the_profile(plan);
  EXPECT_THAT(planned.log, HasSubstr("1 forced stops"));
  EXPECT_THAT(planned.log, HasSubstr("  \u2192 Commit (forced): 'Lunch' @ 6.0 km in remainder"));
  EXPECT_EQ(count_of(planned.log, "Continuation iter "), 2);
}

TEST_F(ContinuationTest, PinBeyondReachComesAfterAnAutomaticStop) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}, {8, 22.0F}}));
  const Planned planned = plan(corridor, 0, 12, 65.0, {}, {pin_at(corridor.at(8), "Mittag", 8)});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), (std::vector<std::int64_t>{3, 8}));
  EXPECT_FALSE(plan.charge_stops[0].is_user_requested);
  EXPECT_TRUE(plan.charge_stops[1].is_user_requested);
  EXPECT_EQ(plan.charge_stops[1].station_label, "Mittag");
  EXPECT_NEAR(plan.charge_stops[1].distance_along_m, 8000.0, 1.0);
  EXPECT_TRUE(plan.via_waypoints.empty());
  EXPECT_TRUE(plan.warnings.empty());
  expect_stops_on_the_profile(plan);
  // The pin was offered as the requested station in both iterations.
  EXPECT_EQ(count_of(planned.log, "1 forced stops"), 2);
}

TEST_F(ContinuationTest, PinServedByAStationAwayFromItIsNotCommittedAgain) {
  struct Case {
    const char* name;
    GeoPoint pin;
    std::int64_t station_id;
    std::int64_t expected_stop;
  };
  const CorridorSpec spec;
  // Charger 9 stands at n7; charger 6 at n6.
  std::vector<ChargerRecord> chargers{charger_at(9, corridor_point(spec, 7), 50.0F),
                                      charger_at(6, corridor_point(spec, 6), 50.0F)};
  const Corridor corridor = make_corridor(spec, chargers);
  const Case cases[] = {
      {"named by id, 2 km from the pin", corridor.at(5), 9, 9},
      {"nearest to the pin, 150 m away", south_of(corridor.at(6), 150.0), 0, 6},
  };
  for (const Case& c : cases) {
    const Planned planned = plan(corridor, 0, 10, 95.0, {}, {pin_at(c.pin, "Kaffee", c.station_id)});
    const TripPlan& plan = planned.plan;
    ASSERT_TRUE(plan.success) << c.name << ": " << plan.message << "\n" << planned.log;
    EXPECT_EQ(stop_ids(plan), std::vector<std::int64_t>{c.expected_stop}) << c.name;
    ASSERT_FALSE(plan.charge_stops.empty()) << c.name;
    EXPECT_TRUE(plan.charge_stops[0].is_user_requested) << c.name;
    EXPECT_TRUE(plan.via_waypoints.empty()) << c.name;
    EXPECT_TRUE(plan.warnings.empty()) << c.name;
    EXPECT_EQ(count_of(planned.log, "Continuation iter "), 2) << c.name;
  }
}

TEST_F(ContinuationTest, PinsWithoutAChargerAreListedAmongTheViaWaypoints) {
  const CorridorSpec spec;
  ChargerRecord dead = charger_at(77, corridor_point(spec, 11), 0.0F);  // no usable power
  std::vector<ChargerRecord> chargers = chargers_on(spec, {{3, 50.0F}});
  chargers.push_back(dead);
  const Corridor corridor = make_corridor(spec, chargers);

  // Never needed: the battery lasts; one pin names no charger, the other
  // one without power.
  const Planned lasting = plan(corridor, 0, 6, 95.0, {},
                               {pin_at(corridor.at(1), "Dead", 77), pin_at(corridor.at(4), "Picnic", 999)});
  ASSERT_TRUE(lasting.plan.success) << lasting.plan.message;
  EXPECT_TRUE(lasting.plan.charge_stops.empty());
  ASSERT_EQ(lasting.plan.via_waypoints.size(), 2U);
  EXPECT_EQ(lasting.plan.via_waypoints[0].label, "Dead");
  EXPECT_EQ(lasting.plan.via_waypoints[1].label, "Picnic");
  EXPECT_EQ(lasting.plan.via_waypoints[1].distance_along_m, lasting.plan.soc_profile[4].distance_m);
  const std::string warning =
      "Manual charge-here pin '{}' at ({:.4f},{:.4f}) was reached without committing a charge stop (route "
      "had "
      "enough SOC); shown only as via waypoint";
  EXPECT_EQ(
      lasting.plan.warnings,
      (std::vector<std::string>{
          fmt::format(fmt::runtime(warning), "Dead", corridor.at(1).latitude, corridor.at(1).longitude),
          fmt::format(fmt::runtime(warning), "Picnic", corridor.at(4).latitude, corridor.at(4).longitude)}));
  EXPECT_THAT(lasting.log,
              HasSubstr("Forced charge stop 'Dead' skipped: no resolvable power for charger id 77"));
  EXPECT_THAT(lasting.log,
              HasSubstr(fmt::format("Forced charge stop 'Picnic' at ({:.4f},{:.4f}) station_id=999: no "
                                    "compatible charger found (id miss + nothing within 250 m matches "
                                    "plugs)",
                                    corridor.at(4).latitude, corridor.at(4).longitude)));
  EXPECT_THAT(lasting.log, HasSubstr("0 forced stops"));

  // Passed on the way to an automatic stop: listed where the car passed it.
  const Planned passed = plan(corridor, 0, 9, 65.0, {}, {pin_at(corridor.at(2), "Aussicht")});
  ASSERT_TRUE(passed.plan.success) << passed.plan.message;
  ASSERT_EQ(stop_ids(passed.plan), std::vector<std::int64_t>{3});
  ASSERT_EQ(passed.plan.via_waypoints.size(), 1U);
  EXPECT_EQ(passed.plan.via_waypoints[0].label, "Aussicht");
  EXPECT_EQ(passed.plan.via_waypoints[0].distance_along_m, passed.plan.soc_profile[2].distance_m);
  EXPECT_TRUE(passed.plan.warnings.empty());
}

TEST_F(ContinuationTest, UnreachableChargerDrivesOnWithWarnings) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{11, 150.0F}}));
  const Planned planned = plan(corridor, 0, 12, 65.0, {}, {waypoint_at(corridor.at(7), "Post")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_TRUE(plan.charge_stops.empty());
  EXPECT_NEAR(plan.arrival_soc_percent, -55.0, 0.05);
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "No compatible charger reachable within 5 km from current position (critical at 5 km)",
                fmt::format("Arrival SOC {:.1f}% is below threshold 10.0%", plan.arrival_soc_percent)}));
  ASSERT_EQ(plan.via_waypoints.size(), 1U);
  EXPECT_EQ(plan.via_waypoints[0].label, "Post");
  EXPECT_EQ(plan.via_waypoints[0].distance_along_m, plan.soc_profile[7].distance_m);
  EXPECT_EQ(plan.route_polyline.size(), 13U);
  EXPECT_THAT(planned.log, HasSubstr("  \u2192 Unreachable: No compatible charger reachable within 5 km"));
}

TEST_F(ContinuationTest, TwentyStopsEndTheRouteAtTheLastStation) {
  // Chargers every 5 km; every full charge takes the car to the next one.
  CorridorSpec spec;
  spec.nodes = 111;
  std::vector<std::pair<int, float>> placed;
  for (int i = 5; i < spec.nodes; i += 5) {
    placed.emplace_back(i, 50.0F);
  }
  const Corridor corridor = make_corridor(spec, chargers_on(spec, placed));
  const Planned planned = plan(corridor, 0, 110, 70.0);
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(plan.charge_stops.size(), 20U);
  for (std::size_t i = 0; i < plan.charge_stops.size(); ++i) {
    EXPECT_EQ(plan.charge_stops[i].station_id, static_cast<std::int64_t>(5 * (i + 1)));
  }
  const ChargeStopPlan& last = plan.charge_stops.back();
  // The route ends at the 20th station, and the answer says so.
  EXPECT_EQ(plan.route_polyline.size(), 101U);
  EXPECT_EQ(plan.route_polyline.back(),
            (GeoPoint{static_cast<double>(static_cast<float>(corridor.at(100).latitude)),
                      static_cast<double>(static_cast<float>(corridor.at(100).longitude))}));
  EXPECT_EQ(plan.warnings,
            std::vector<std::string>{
                "Charging stop limit of 20 reached before the destination: the route ends at 'station 100'"});
  // The plan describes the arrival at that station: its time holds the
  // charging of the 19 stops before it, not the charging there.
  EXPECT_EQ(last.distance_along_m, plan.total_distance_m);
  EXPECT_NEAR(plan.arrival_soc_percent, last.arrival_soc_percent, 1e-9);
  EXPECT_EQ(plan.legs.size(), 20U);
  double charging_s = 0.0;
  for (std::size_t i = 0; i + 1 < plan.charge_stops.size(); ++i) {
    charging_s += plan.charge_stops[i].charge_time_s;
  }
  EXPECT_NEAR(plan.total_time_s, total_driving_time_s(plan) + charging_s, 1e-6);
  EXPECT_EQ(count_of(planned.log, "Continuation iter "), 20);
  EXPECT_EQ(count_of(planned.log, "POLYLINE-CHECK"), 20);
}

TEST_F(ContinuationTest, StartingBelowTheReserveStillStopsAtACharger) {
  // Reserve 30 %, start at 25 %: already the first edge undercuts the
  // reserve, yet the charger 1 km ahead is in reach of the battery.
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{1, 50.0F}}));
  const Planned planned = plan(corridor, 0, 5, 25.0, {.capacity_edges = 10.0, .reserve_edges = 3.0});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{1});
  EXPECT_NEAR(plan.charge_stops[0].arrival_soc_percent, 15.0, 0.01);
  EXPECT_TRUE(plan.warnings.empty());
  EXPECT_GT(plan.arrival_soc_percent, planned.reserve_percent);
}

TEST_F(ContinuationTest, StationDroppedByTheMergeIsChosenWhenNothingElseIsInReach) {
  // Nodes 500 m apart. The 22 kW station at n6 (3 km) lies before the point
  // where the reserve would be undercut (3.5 km); the 150 kW one at n8
  // (4 km), 1 km further, replaces it in the merged list.
  CorridorSpec spec;
  spec.nodes = 17;
  spec.spacing_m = 500.0;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{6, 22.0F}, {8, 150.0F}}));
  const Planned planned = plan(corridor, 0, 10, 95.0, {.capacity_edges = 10.0, .reserve_edges = 2.0});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_THAT(planned.log, HasSubstr("1 corridor stations"));
  EXPECT_EQ(stop_ids(plan), std::vector<std::int64_t>{6});
  EXPECT_TRUE(plan.warnings.empty());
}

TEST_F(ContinuationTest, StationJustLeftIsNotChosenAgain) {
  // A trunk road n0 … n14; its nodes are no place to charge. The charger
  // stands 300 m south of n4, but the nearest local road node is s, 400 m
  // south of n3 on a side road: the car charges at s, and from s the
  // charger projects onto n4 again, 1.4 km ahead. Nothing else is in reach.
  CorridorSpec spec;
  spec.nodes = 15;
  spec.highway = "trunk";
  spec.extra = [&spec](TestGraph& map) {
    const GeoPoint side = south_of(corridor_point(spec, 3), 400.0);
    map.node("s", side.latitude, side.longitude);
    map.edge("s", "n3", {.highway = "tertiary", .max_speed_kmh = 50});
    map.edge("n3", "s", {.highway = "tertiary", .max_speed_kmh = 50});
  };
  const Corridor corridor =
      make_corridor(spec, {charger_at(4, south_of(corridor_point(spec, 4), 300.0), 50.0F)});
  const Planned planned = plan(corridor, 0, 14, 65.0);
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{4});
  EXPECT_EQ(plan.route_polyline[4],
            (GeoPoint{static_cast<double>(static_cast<float>(south_of(corridor.at(3), 400.0).latitude)),
                      static_cast<double>(static_cast<float>(corridor.at(3).longitude))}));  // n0 n1 n2 n3 s
  ASSERT_FALSE(plan.warnings.empty());
  EXPECT_THAT(plan.warnings[0], HasSubstr("No compatible charger reachable within "));
  EXPECT_EQ(count_of(planned.log, "Continuation iter "), 2);
}

TEST_F(ContinuationTest, ArrivingAboveTheTargetNeverLowersTheCharge) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{1, 50.0F}}));
  const Planned planned = plan(corridor, 0, 4, 95.0, {}, {pin_at(corridor.at(1), "Early")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{1});
  const ChargeStopPlan& stop = plan.charge_stops[0];
  EXPECT_NEAR(stop.arrival_soc_percent, 85.0, 0.01);
  EXPECT_EQ(stop.departure_soc_percent, stop.arrival_soc_percent);
  EXPECT_EQ(stop.charge_energy_kwh, 0.0);
  EXPECT_EQ(stop.charge_time_s, 360.0);
  EXPECT_NEAR(plan.arrival_soc_percent, 55.0, 0.01);
  EXPECT_THAT(planned.log, HasSubstr(fmt::format("dep {:.1f}%, 50.0 kW, 360s", stop.arrival_soc_percent)));
}

TEST_F(ContinuationTest, StationIdZeroNamesNoStation) {
  // A record with id 0 lies at n9; the pin with station id 0 sits on charger 5.
  const CorridorSpec spec;
  std::vector<ChargerRecord> chargers{charger_at(0, corridor_point(spec, 9), 150.0F),
                                      charger_at(5, corridor_point(spec, 2), 50.0F)};
  const Corridor corridor = make_corridor(spec, chargers);
  const Planned planned = plan(corridor, 0, 10, 95.0, {}, {pin_at(corridor.at(2), "Zero", 0)});
  ASSERT_TRUE(planned.plan.success) << planned.plan.message;
  EXPECT_EQ(stop_ids(planned.plan), std::vector<std::int64_t>{5});
  EXPECT_NEAR(planned.plan.charge_stops[0].distance_along_m, 2000.0, 1.0);
}

TEST_F(ContinuationTest, PinAtAChargerOnTheDestinationNode) {
  // After the stop the rest of the trip is the destination's node alone:
  // reached, not a remainder without simulation edges.
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}}));
  const Planned planned = plan(corridor, 0, 3, 95.0, {}, {pin_at(corridor.at(3), "Home charger")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{3});
  EXPECT_TRUE(plan.charge_stops[0].is_user_requested);
  EXPECT_TRUE(plan.warnings.empty());
  EXPECT_EQ(plan.route_polyline.size(), 4U);
  // The plan ends on arriving there: the charging at the destination is
  // listed but adds no time, and the arrival is the stop's arrival.
  EXPECT_EQ(plan.charge_stops[0].distance_along_m, plan.total_distance_m);
  EXPECT_EQ(plan.total_time_s, total_driving_time_s(plan));
  EXPECT_NEAR(plan.arrival_soc_percent, plan.charge_stops[0].arrival_soc_percent, 1e-9);
  EXPECT_EQ(plan.legs.size(), 1U);
  EXPECT_THAT(planned.log,
              HasSubstr("  remainder: 0.0 km, 0 sim edges, 0 corridor stations, 0 forced stops"));
}

TEST_F(ContinuationTest, PinWhereTheNextEdgeWouldUndercutTheReserve) {
  // From 55 % the fifth edge (n4 → n5, the last) would leave 5 %, below the
  // 10 % reserve. The pin at n4 is reached just before it: the stop is made
  // there, and its charging counts in the trip's time.
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{4, 50.0F}}));
  const Planned planned = plan(corridor, 0, 5, 55.0, {}, {pin_at(corridor.at(4), "Edge")});
  const TripPlan& plan = planned.plan;
  ASSERT_TRUE(plan.success) << plan.message;
  ASSERT_EQ(stop_ids(plan), std::vector<std::int64_t>{4});
  const ChargeStopPlan& stop = plan.charge_stops[0];
  EXPECT_TRUE(stop.is_user_requested);
  EXPECT_NEAR(stop.arrival_soc_percent, 15.0, 0.01);
  ASSERT_EQ(plan.legs.size(), 2U);
  EXPECT_NEAR(plan.legs[1].distance_m, 1000.0, 1.0);
  EXPECT_NEAR(plan.total_time_s, total_driving_time_s(plan) + stop.charge_time_s, 1e-6);
  expect_stops_on_the_profile(plan);
}

TEST_F(ContinuationTest, LegFailureEndsThePlan) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}}));
  const Planned planned = plan(corridor, 0, 5, 65.0, {}, {waypoint_at({48.0, 9.0}, "Nowhere")});
  EXPECT_FALSE(planned.plan.success);
  EXPECT_EQ(planned.plan.message, "spine-first: no routable global-graph node within 5000 m of end");
  EXPECT_TRUE(planned.plan.route_polyline.empty());
}

TEST_F(ContinuationTest, CarProfileRoutesWithoutAForecast) {
  // A car profile has no energy model: the route is driven as it is, and
  // the replay over no simulation edges leaves the totals at zero.
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}}));
  PlannerSettings settings;
  settings.context = corridor.context;
  settings.profile =
      std::make_shared<const RoutingProfile>(tarnvel_routing::CarProfile::with_builtin_tables("car", false));
  const TripPlanner planner(std::move(settings), [] { return std::int64_t{1'700'000'000'000}; });
  TripRequest request;
  request.current_position = CurrentPosition{corridor.at(0).latitude, corridor.at(0).longitude, 0};
  request.destination = waypoint_at(corridor.at(9), "Ziel");
  request.waypoints = {waypoint_at(corridor.at(4), "Post")};
  request.initial_soc_percent = 50.0;
  const TripPlan plan = planner.plan_route_v2(request);
  ASSERT_TRUE(plan.success) << plan.message;
  EXPECT_EQ(plan.warnings, std::vector<std::string>{
                               "Continuation iter 1: no sim edges on remainder; stopping with what we have"});
  EXPECT_EQ(plan.route_polyline.size(), 10U);
  EXPECT_EQ(plan.osm_node_ids.size(), 10U);
  EXPECT_TRUE(plan.charge_stops.empty());
  EXPECT_EQ(plan.total_distance_m, 0.0);
  EXPECT_EQ(plan.arrival_soc_percent, 50.0);
  EXPECT_EQ(plan.soc_profile, (std::vector<ProfileSample>{{0.0, 50.0}}));
  EXPECT_EQ(plan.segment_max_speed_kmh.size(), 9U);
}

TEST_F(ContinuationTest, TimingsAccountForEveryStage) {
  const CorridorSpec spec;
  const Corridor corridor = make_corridor(spec, chargers_on(spec, {{3, 50.0F}, {8, 150.0F}}));
  const EvConfig config = config_for(corridor, {});
  PreparedTrip trip;
  trip.routing_profile = EvProfile::from_config(config);
  trip.forecast_profile = trip.routing_profile;
  trip.capacity_kwh = static_cast<double>(config.battery_capacity_kwh);
  trip.initial_soc_percent = 65.0;
  trip.reserve_percent = 10.0;
  trip.target_percent = 80.0;
  TripRequest request;
  request.current_position = CurrentPosition{corridor.at(0).latitude, corridor.at(0).longitude, 0};
  request.destination = waypoint_at(corridor.at(12), "Ziel");
  ContinuationTimings timings;
  auto plan = plan_continuation(*corridor.context, trip, request, 60.0, &timings);
  ASSERT_TRUE(plan.ok());
  ASSERT_EQ(plan->charge_stops.size(), 2U);
  EXPECT_EQ(timings.iterations, 3);
  EXPECT_GT(timings.routing.count(), 0);
  EXPECT_GT(timings.projection.count(), 0);
  EXPECT_GT(timings.forecast.count(), 0);
  EXPECT_GT(timings.response.count(), 0);
}

}  // namespace
}  // namespace orvex_router
