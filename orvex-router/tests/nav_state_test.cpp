/*
 * Tests the path from a vehicle snapshot to a position fix on the planned route, and from a fix to
 * the updates sent to the client. read_position projects the snapshot onto the route polyline and
 * records its state of charge in the NavState. When the odometer is usable, it also carries the
 * along-route distance from an anchor kept in that state, so calls on one state depend on their
 * order. The prediction helpers turn a fix into remaining distance, inferred battery capacity and
 * arrival state of charge. The update builders wrap these for the first update, progress, reroute
 * and charge-replan notices, which must stay finite for any damaged plan.
 */
#include "orvex_router/nav_state.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "orvex_testing/straight_route.hpp"

namespace orvex_router::nav {
namespace {

using orvex_testing::StraightRoute;

// These feed invalid coordinates, capacities and odometer readings into the code under test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Projection in plain degrees against great-circle lengths: well below a
// metre on these kilometre segments.
constexpr double kMetreTolerance = 0.5;

// Sets only position, state of charge and ignition. The odometer stays out of play until
// with_odometer marks its source as usable.
VehicleSnapshot at(GeoPoint point, double soc = 70.0) {
  VehicleSnapshot snapshot;
  snapshot.latitude = point.latitude;
  snapshot.longitude = point.longitude;
  snapshot.soc_percent = soc;
  snapshot.ignition_on = true;
  return snapshot;
}

// The reading is in kilometres, while along-route distances are in metres: going from 1000.0 to
// 1000.5 km means 500 m driven.
VehicleSnapshot with_odometer(VehicleSnapshot snapshot, double odometer_km) {
  snapshot.source_ok = true;
  snapshot.odometer_fused_km = odometer_km;
  return snapshot;
}

// Gives the expected off-route distance when the route has a single point and there is no segment
// to project onto.
double distance_m(GeoPoint a, GeoPoint b) {
  return common::haversine_m(a.latitude, a.longitude, b.latitude, b.longitude);
}

// One row of the projection table: the polyline put into the plan, the snapshot given to
// read_position, and the along-route and off-route distances the fix must have.
struct PositionCase {
  const char* what;
  std::vector<GeoPoint> polyline;
  std::optional<VehicleSnapshot> snapshot;
  std::optional<double> along_m;  // none: no fix expected
  double off_route_m = 0.0;
};

// An absent position, exactly (0, 0), a NaN or a latitude beyond 90 yields a fix at the first
// point, 0 m along and 0 m off. A valid position is clamped to the route's ends, and the overshoot
// counts as off-route: 200 m behind the start gives 0 along and 200 off. Without a route, a
// position still gives a fix at 0 m with off-route the largest double. No route and no position
// give no fix.
TEST(ReadPositionTest, ProjectsTheVehicleOntoTheRouteOrFallsBackToItsFirstPoint) {
  const double segment = StraightRoute::segment_m();
  const std::vector<GeoPoint> route = StraightRoute{}.plan().route_polyline;
  const GeoPoint far_point = StraightRoute::point_at(500.0, 3000.0);
  const std::vector<PositionCase> cases = {
      {"no telemetry: the route's first point", route, std::nullopt, 0.0, 0.0},
      {"no position yet (0, 0): the route's first point", route, at({0.0, 0.0}), 0.0, 0.0},
      {"position not a number: the route's first point", route, at({kNaN, 9.5}), 0.0, 0.0},
      {"position off the globe: the route's first point", route, at({95.0, 9.5}), 0.0, 0.0},
      {"on the second segment", route, at(StraightRoute::point_at(1.5 * segment)), 1.5 * segment, 0.0},
      {"80 m east of the first segment", route, at(StraightRoute::point_at(300.0, 80.0)), 300.0, 80.0},
      {"behind the start: the start", route, at(StraightRoute::point_at(-200.0)), 0.0, 200.0},
      {"beyond the end: the end", route, at(StraightRoute::point_at(2.0 * segment + 100.0)), 2.0 * segment,
       100.0},
      {"one route point", {route[1]}, at(far_point), 0.0, distance_m(far_point, route[1])},
      {"no route and no position", {}, std::nullopt, std::nullopt},
      {"no route, a position", {}, at(far_point), 0.0, std::numeric_limits<double>::max()},
  };
  for (const PositionCase& c : cases) {
    TripPlan plan = StraightRoute{}.plan();
    plan.route_polyline = c.polyline;
    NavState state = NavState::create(plan, 50000.0);
    // Set to a value no snapshot carries, so the check below proves read_position overwrote it,
    // with 0 when there is no telemetry.
    state.last_soc_percent = -1.0;
    const std::optional<PositionFix> fix = read_position(state, c.snapshot);
    const double soc = c.snapshot ? c.snapshot->soc_percent : 0.0;
    EXPECT_EQ(state.last_soc_percent, soc) << c.what;
    ASSERT_EQ(fix.has_value(), c.along_m.has_value()) << c.what;
    if (!fix) {
      continue;
    }
    EXPECT_NEAR(fix->along_route_m, *c.along_m, kMetreTolerance) << c.what;
    EXPECT_NEAR(fix->off_route_m, c.off_route_m, kMetreTolerance) << c.what;
    EXPECT_EQ(fix->soc_percent, soc) << c.what;
  }
}

// The repeated first point forms a zero-length segment, and the NaN/infinite point cannot be
// measured. The unchanged 1500 m along shows that neither adds length nor stops the projection
// from reaching the later segments.
TEST(ReadPositionTest, SegmentsOfNoLengthAndPointsOffTheGlobeInThePlanAreHarmless) {
  TripPlan plan = StraightRoute{}.plan();
  // The first point repeated, then a point that is not one.
  plan.route_polyline.insert(plan.route_polyline.begin() + 1, plan.route_polyline.front());
  plan.route_polyline.insert(plan.route_polyline.begin() + 2, GeoPoint{kNaN, kInf});
  NavState state = NavState::create(plan, 50000.0);
  const std::optional<PositionFix> fix = read_position(state, at(StraightRoute::point_at(1500.0, 30.0)));
  ASSERT_TRUE(fix);
  EXPECT_NEAR(fix->along_route_m, 1500.0, kMetreTolerance);
  EXPECT_NEAR(fix->off_route_m, 30.0, kMetreTolerance);
}

// Dead reckoning: each step reads a position and an odometer value.
struct OdometerStep {
  const char* what;
  double projected_along_m;
  std::optional<double> odometer_km;  // none: odometer not usable (source_ok false)
  double expected_along_m;
  bool anchor_valid;
};

// Once anchored, along = anchor along + (odometer − anchor odometer) × 1000 m, kept while it stays
// near the projection. 1000.5 km from the anchor at 100 m and 1000 km gives 600 m against a 580 m
// projection. Gaps of 30 and 35 m keep the odometer, while a 300 m gap re-anchors at 1100 m, after
// which 1000.8 km gives 1200 m. The value is clamped to 0 … route length before that comparison:
// 1000 km after an anchor at 2000 km clamps to 0, only 30 m from the projection.
TEST(ReadPositionTest, TheOdometerCarriesTheAlongRouteDistanceWhileItAgreesWithTheProjection) {
  const double total = StraightRoute{}.length_m();
  const std::vector<OdometerStep> steps = {
      {"first reading anchors at the projection", 100.0, 1000.0, 100.0, true},
      {"500 m driven, projection 20 m behind: the odometer", 580.0, 1000.5, 600.0, true},
      {"odometer and projection 35 m apart: still the odometer", 665.0, 1000.6, 700.0, true},
      {"projection 300 m ahead of the odometer: re-anchored at the projection", 1100.0, 1000.7, 1100.0, true},
      {"from the new anchor", 1190.0, 1000.8, 1200.0, true},
      {"odometer unusable: projection, anchor cleared", 1250.0, std::nullopt, 1250.0, false},
      {"anchored again", 1300.0, 2000.0, 1300.0, true},
      {"odometer past the end: clamped to the total", total - 10.0, 2010.0, total, true},
      {"odometer far behind: clamped to 0, within 40 m of the projection", 30.0, 1000.0, 0.0, true},
      {"odometer negative: not usable", 200.0, -5.0, 200.0, false},
      {"odometer not a number: not usable", 210.0, kNaN, 210.0, false},
      {"odometer infinite: not usable", 220.0, kInf, 220.0, false},
  };
  // One state for all steps, because each call updates the anchor the next step relies on.
  NavState state = NavState::create(StraightRoute{}.plan(), 50000.0);
  for (const OdometerStep& step : steps) {
    VehicleSnapshot snapshot = at(StraightRoute::point_at(step.projected_along_m));
    if (step.odometer_km) {
      snapshot = with_odometer(snapshot, *step.odometer_km);
    }
    const std::optional<PositionFix> fix = read_position(state, snapshot);
    ASSERT_TRUE(fix) << step.what;
    EXPECT_NEAR(fix->along_route_m, step.expected_along_m, kMetreTolerance) << step.what;
    EXPECT_EQ(state.anchor_valid, step.anchor_valid) << step.what;
  }
}

struct CapacityCase {
  const char* what;
  bool with_legs;
  double fallback_wh;
  double along_m;
  double soc;
  double expected_capacity_wh;
};

// Inferred capacity = energy used ÷ state-of-charge drop × 100, used only once the drop reaches
// one point and some energy is used. Half the 10 kWh route with 80 → 79 % gives 5000 ÷ 1 × 100 =
// 500000 Wh, while 79.4 % keeps 75000. A rise, no legs or nothing driven keeps the configured
// value. A zero, NaN or negative configured value falls back to kDefaultBatteryCapacityWh.
TEST(PredictionTest, CapacityIsTheConfiguredOneUntilTheStateOfChargeHasDroppedAPoint) {
  const StraightRoute route;  // 10 kWh over the route, departure at 80 %
  const double half = route.length_m() / 2.0;
  const std::vector<CapacityCase> cases = {
      {"at the start", true, 75000.0, 0.0, 80.0, 75000.0},
      {"energy used, state of charge unchanged", true, 75000.0, half, 80.0, 75000.0},
      {"energy used, 0.6 points down", true, 75000.0, half, 79.4, 75000.0},
      {"energy used, 1 point down: inferred", true, 75000.0, half, 79.0, 5000.0 / 1.0 * 100.0},
      {"energy used, 10 points down: inferred", true, 75000.0, half, 70.0, 5000.0 / 10.0 * 100.0},
      {"state of charge above departure", true, 75000.0, half, 85.0, 75000.0},
      {"no energy used yet, 5 points down", true, 75000.0, 0.0, 75.0, 75000.0},
      {"no legs", false, 75000.0, half, 50.0, 75000.0},
      {"no configured capacity", true, 0.0, half, 80.0, kDefaultBatteryCapacityWh},
      {"capacity not a number", true, kNaN, half, 80.0, kDefaultBatteryCapacityWh},
      {"negative capacity", true, -1.0, half, 80.0, kDefaultBatteryCapacityWh},
  };
  for (const CapacityCase& c : cases) {
    TripPlan plan = route.plan();
    if (!c.with_legs) {
      plan.legs.clear();
    }
    const NavState state = NavState::create(plan, c.fallback_wh);
    // At half the route the fraction left is 0.5, so 5000 of the plan's 10000 Wh count as used.
    const double fraction = remaining_fraction(state, remaining_distance_m(state, c.along_m));
    EXPECT_NEAR(inferred_capacity_wh(state, fraction, c.soc), c.expected_capacity_wh, 1e-6) << c.what;
  }
}

// In the first 50 m a drop of at most 0.2 points stays under the one-point rule, so the prediction
// uses the configured 75 kWh: soc − remaining energy ÷ 75000 × 100. Inferring from 0.2 points
// would divide a few watt-hours by a tiny drop and predict a far lower arrival.
TEST(PredictionTest, TheDefaultCarAtDepartureIsNotPredictedBelowTheFloorByAnAssumedSmallBattery) {
  // 75 kWh at 80 %, 20 kWh to drive: 80 − 20/75 × 100 = 53.3 % at arrival.
  StraightRoute route;
  route.total_energy_wh = 20000.0;
  route.arrival_soc_percent = 80.0 - 20000.0 / 75000.0 * 100.0;
  const NavState state = NavState::create(route.plan(), 75000.0);
  for (const double along : {0.0, 10.0, 50.0}) {
    for (const double soc : {80.0, 79.8}) {
      PositionFix fix;
      fix.along_route_m = along;
      fix.soc_percent = soc;
      const double expected = soc - 20000.0 * (1.0 - along / route.length_m()) / 75000.0 * 100.0;
      EXPECT_NEAR(predicted_arrival_soc(state, fix), expected, 1e-9) << along << " m, " << soc << " %";
    }
  }
}

// The first update takes the plan as it is: full length, 200 s and 10000 Wh, the first leg's 80 %
// departure as current state of charge, and the plan's 60 % arrival. Without legs there is no
// departure value, and the current state of charge is 0.
TEST(NavigationUpdatesTest, FirstUpdateCarriesThePlanAndTheWindowFromTheStart) {
  const StraightRoute route;
  const NavState state = NavState::create(route.plan(), 50000.0);
  const NavigationUpdate update = first_update(state);
  EXPECT_EQ(update.kind, UpdateKind::progress);
  EXPECT_EQ(update.remaining_distance_m, route.length_m());
  EXPECT_EQ(update.remaining_time_s, 200.0);
  EXPECT_EQ(update.remaining_energy_wh, 10000.0);
  EXPECT_EQ(update.current_soc_percent, 80.0);
  EXPECT_EQ(update.predicted_arrival_soc_percent, 60.0);
  EXPECT_EQ(update.instruction_text, "Turn right onto Main Street");
  EXPECT_EQ(update.next_maneuver_distance_m, 1100.0);
  EXPECT_EQ(update.next_maneuver_id, 1u);
  ASSERT_EQ(update.upcoming_maneuvers.size(), 2u);
  EXPECT_EQ(update.upcoming_maneuvers[1].kind, 15);

  TripPlan no_legs = route.plan();
  no_legs.legs.clear();
  EXPECT_EQ(first_update(NavState::create(no_legs, 50000.0)).current_soc_percent, 0.0);
}

// At 75 % along, time and energy scale with the share left: 200 s × 0.25 = 50 s and 10000 Wh ×
// 0.25 = 2500 Wh. The last maneuver is next, 600 m ahead, and is the only one still upcoming.
TEST(NavigationUpdatesTest, ProgressAndNoticesAtAFixThreeQuartersAlong) {
  const StraightRoute route;
  const NavState state = NavState::create(route.plan(), 50000.0);
  PositionFix fix;
  fix.along_route_m = route.length_m() * 0.75;
  fix.soc_percent = 70.0;
  fix.off_route_m = 90.0;
  const double remaining = route.length_m() * 0.25;
  // Capacity from consumption: 7.5 kWh for 10 points.
  const double predicted = 70.0 - 2500.0 / 75000.0 * 100.0;

  const NavigationUpdate progress = progress_update(state, fix);
  EXPECT_EQ(progress.kind, UpdateKind::progress);
  EXPECT_NEAR(progress.remaining_distance_m, remaining, 1e-9);
  EXPECT_NEAR(progress.remaining_time_s, 50.0, 1e-9);
  EXPECT_NEAR(progress.remaining_energy_wh, 2500.0, 1e-9);
  EXPECT_EQ(progress.current_soc_percent, 70.0);
  EXPECT_NEAR(progress.predicted_arrival_soc_percent, predicted, 1e-9);
  EXPECT_EQ(progress.instruction_text, "Arrive at destination");
  EXPECT_EQ(progress.next_maneuver_distance_m, 600.0);
  EXPECT_EQ(progress.next_maneuver_id, 2u);
  EXPECT_EQ(progress.upcoming_maneuvers.size(), 1u);

  // A charge-replan notice differs from progress only in its kind, so resetting the kind must make
  // the two compare equal.
  NavigationUpdate replan = charge_replan_notice(state, fix);
  EXPECT_EQ(replan.kind, UpdateKind::charge_replan);
  replan.kind = UpdateKind::progress;
  EXPECT_EQ(replan, progress);

  // A reroute keeps distance, current state of charge, next maneuver id and upcoming maneuvers. It
  // zeroes time, energy and maneuver distance, and reports the plan's 60 % arrival rather than a
  // recomputed one.
  const NavigationUpdate reroute = reroute_notice(state, fix);
  EXPECT_EQ(reroute.kind, UpdateKind::reroute);
  EXPECT_NEAR(reroute.remaining_distance_m, remaining, 1e-9);
  EXPECT_EQ(reroute.remaining_time_s, 0.0);
  EXPECT_EQ(reroute.remaining_energy_wh, 0.0);
  EXPECT_EQ(reroute.current_soc_percent, 70.0);
  EXPECT_EQ(reroute.predicted_arrival_soc_percent, 60.0);
  EXPECT_EQ(reroute.instruction_text, "Re-routing...");
  EXPECT_EQ(reroute.next_maneuver_distance_m, 0.0);
  EXPECT_EQ(reroute.next_maneuver_id, 2u);
  EXPECT_EQ(reroute.upcoming_maneuvers, progress.upcoming_maneuvers);
}

// Past the end, every remaining figure clamps to 0, the prediction equals the current 61 %, and
// the last maneuver stays next at 0 m.
TEST(NavigationUpdatesTest, PastTheDestinationNothingRemains) {
  const StraightRoute route;
  const NavState state = NavState::create(route.plan(), 50000.0);
  PositionFix fix;
  fix.along_route_m = route.length_m() + 300.0;
  fix.soc_percent = 61.0;
  const NavigationUpdate update = progress_update(state, fix);
  EXPECT_EQ(update.remaining_distance_m, 0.0);
  EXPECT_EQ(update.remaining_time_s, 0.0);
  EXPECT_EQ(update.remaining_energy_wh, 0.0);
  EXPECT_EQ(update.predicted_arrival_soc_percent, 61.0);
  EXPECT_EQ(update.next_maneuver_id, 2u);
  EXPECT_EQ(update.next_maneuver_distance_m, 0.0);
}

// Covers every floating-point field a broken plan could turn into NaN or infinity.
bool all_finite(const NavigationUpdate& update) {
  return std::isfinite(update.remaining_distance_m) && std::isfinite(update.remaining_time_s) &&
         std::isfinite(update.remaining_energy_wh) && std::isfinite(update.current_soc_percent) &&
         std::isfinite(update.predicted_arrival_soc_percent) &&
         std::isfinite(update.next_maneuver_distance_m);
}

// Breaks one part of a freshly built, valid plan in place.
struct MalformedPlan {
  const char* what;
  void (*damage)(TripPlan&);
};

// Plans come from clients: whatever they hold, a session computes finite
// updates from them (and the sanitizers of the test build catch any
// undefined operation on the way).
TEST(NavigationUpdatesTest, MalformedPlansGiveFiniteUpdates) {
  // The lambdas index legs[0] and route_polyline[1], which the undamaged StraightRoute plan has
  // before each is applied.
  const std::vector<MalformedPlan> plans = {
      {"negative total distance", [](TripPlan& p) { p.total_distance_m = -500.0; }},
      {"total distance not a number", [](TripPlan& p) { p.total_distance_m = kNaN; }},
      {"infinite total distance", [](TripPlan& p) { p.total_distance_m = kInf; }},
      {"negative infinite total distance", [](TripPlan& p) { p.total_distance_m = -kInf; }},
      {"time and energy not numbers",
       [](TripPlan& p) {
         p.total_time_s = kNaN;
         p.total_energy_wh = kInf;
       }},
      {"arrival and departure not numbers",
       [](TripPlan& p) {
         p.arrival_soc_percent = kNaN;
         p.legs[0].departure_soc_percent = kNaN;
       }},
      {"NaN coordinates",
       [](TripPlan& p) {
         p.route_polyline[1] = {kNaN, kNaN};
       }},
      {"every coordinate NaN",
       [](TripPlan& p) {
         for (GeoPoint& point : p.route_polyline) point = {kNaN, 9.5};
       }},
      {"empty polyline", [](TripPlan& p) { p.route_polyline.clear(); }},
      {"no maneuvers", [](TripPlan& p) { p.maneuvers.clear(); }},
      {"maneuver distances not numbers",
       [](TripPlan& p) {
         for (Maneuver& m : p.maneuvers) m.distance_along_route_m = kNaN;
       }},
      {"no legs", [](TripPlan& p) { p.legs.clear(); }},
      {"nothing at all", [](TripPlan& p) { p = TripPlan{}; }},
  };
  // The last reading of 1e300 km lies astronomically far from any anchor, testing that the
  // clamping holds up.
  const std::vector<std::optional<VehicleSnapshot>> vehicles = {
      std::nullopt,
      at(StraightRoute::point_at(700.0, 20.0), 75.0),
      with_odometer(at(StraightRoute::point_at(900.0), 70.0), 12.0),
      with_odometer(at(StraightRoute::point_at(950.0), 69.0), 1e300),
  };
  for (const MalformedPlan& malformed : plans) {
    TripPlan plan = StraightRoute{}.plan();
    malformed.damage(plan);
    // Not const, because read_position updates the anchor and last state of charge. The same state
    // serves all four vehicles, so the 12 km anchor carries into the 1e300 km reading.
    NavState state = NavState::create(plan, 50000.0);
    EXPECT_TRUE(all_finite(first_update(state))) << malformed.what;
    for (const std::optional<VehicleSnapshot>& vehicle : vehicles) {
      const std::optional<PositionFix> fix = read_position(state, vehicle);
      if (!fix) {
        continue;
      }
      EXPECT_TRUE(std::isfinite(fix->along_route_m)) << malformed.what;
      EXPECT_GE(fix->along_route_m, 0.0) << malformed.what;
      // All three builders must stay finite, with non-negative remaining distance and at most
      // kUpcomingManeuvers entries.
      for (const NavigationUpdate& update :
           {progress_update(state, *fix), reroute_notice(state, *fix), charge_replan_notice(state, *fix)}) {
        EXPECT_TRUE(all_finite(update)) << malformed.what;
        EXPECT_GE(update.remaining_distance_m, 0.0) << malformed.what;
        EXPECT_LE(update.upcoming_maneuvers.size(), kUpcomingManeuvers) << malformed.what;
      }
    }
  }
}

}  // namespace
}  // namespace orvex_router::nav
