/*
 * Tests the maneuver code at three levels: the bearing and turn-angle helpers, build_maneuvers on
 * small graphs, and the wording and upcoming-window functions that present the resulting
 * instructions. Drive lays out a route from compass bearings and lengths in a TestGraph. Its
 * maneuvers call builds the graph image, maps it through MappedGraph, turns the route's node names
 * into ids and passes that path to build_maneuvers. Most tests are tables of cases, and
 * SCOPED_TRACE labels the row that fails.
 */
#include "orvex_router/maneuver.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "orvex_testing/test_graph.hpp"

namespace orvex_router::maneuver {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodePosition;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::EdgeSpec;
using tarnvel_routing::test_graph::NodeSpec;
using tarnvel_routing::test_graph::TestGraph;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Length of one degree of arc on the Earth's surface: the radius times the radians in a degree.
// ahead divides a north offset in metres by this to get degrees of latitude.
constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;
constexpr std::int32_t kNone = -1;  // "no instruction at the node" in the tables below

// Wraps kind_code so that the tables can mix ManeuverKind values with the int32 kind field of
// ManeuverInstruction and with kNone.
constexpr std::int32_t code(ManeuverKind kind) { return kind_code(kind); }

// A route driven from (47, 9): every step leaves the previous node on a
// compass bearing for a distance and ends at a new node, named "a", "b", …
// in driving order, joined to the previous one by a two-way road. Side
// roads ("X", "Y", …) add neighbours without being driven.
class Drive {
 public:
  // bearing_deg is an absolute compass bearing, not a turn relative to the previous step, so after
  // a northward step a turn of t is written as bearing t. An empty spec leaves the edge's length
  // to the graph builder.
  struct Step {
    double bearing_deg;
    double length_m = 100.0;
    EdgeSpec spec{};
  };

  // Node a sits at (47, 9). Each step places the next node from the last stored position and joins
  // the pair. After add_node has counted the new node, route_nodes_ - 2 and route_nodes_ - 1 name
  // the previous and the new node. For the first step these are 0 and 1, so the road is "ab".
  explicit Drive(const std::vector<Step>& steps) {
    add_node(47.0, 9.0);
    for (const Step& step : steps) {
      const auto [lat, lon] = ahead(positions_.back(), step.bearing_deg, step.length_m);
      add_node(lat, lon);
      const std::string pair = route_name(route_nodes_ - 2) + route_name(route_nodes_ - 1);
      map_.road(pair, step.spec);
    }
  }

  // Replaces the NodeSpec of a named node, for example to set junction_kind or exit_ref. It
  // returns *this so calls chain after side_road.
  Drive& node(char name, NodeSpec spec) {
    map_.set_node(std::string(1, name), std::move(spec));
    return *this;
  }

  // Side roads are named 'X', 'Y', … in call order and end 50 m from the route node `at`. `at` -
  // 'a' indexes positions_, so `at` must already be a node placed by the constructor. The road is
  // named from its two ends, for example "bX".
  Drive& side_road(char at, double bearing_deg, EdgeSpec spec = {}) {
    const std::string side(1, static_cast<char>('X' + side_roads_++));
    const auto [lat, lon] = ahead(positions_[static_cast<std::size_t>(at - 'a')], bearing_deg, 50.0);
    map_.node(side, lat, lon);
    map_.road(std::string(1, at) + side, std::move(spec));
    return *this;
  }

  // The instructions along the route a, b, … to the last node.
  std::vector<ManeuverInstruction> maneuvers(tarnvel_routing::GraphWriterOptions options = {}) const {
    // The graph is rebuilt on every call with the given writer options. One Drive can therefore be
    // read back at several graph versions, as the older-versions test does.
    const BuiltTestGraph built = map_.build(std::move(options));
    auto graph = MappedGraph::from_bytes(built.image.bytes, "maneuver test");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(graph.ok());
    std::vector<std::uint32_t> path;
    // The path holds only the driven nodes a, b, … in order; side roads give the junctions extra
    // neighbours but are never on it.
    for (int i = 0; i < route_nodes_; ++i) {
      path.push_back(built.node(route_name(i)));
    }
    return build_maneuvers(*graph, path);
  }

 private:
  static std::string route_name(int i) { return std::string(1, static_cast<char>('a' + i)); }

  // Flat offset on a local tangent plane. cos(b) of the distance goes north and becomes degrees of
  // latitude. sin(b) goes east and is divided by the shorter length of a degree of longitude,
  // which shrinks by cos(latitude). For example, 100 m at bearing 0 adds only 100 /
  // kMetresPerDegree to the latitude.
  static std::pair<double, double> ahead(std::pair<double, double> from, double bearing_deg, double metres) {
    const double b = bearing_deg * common::kDegToRad;
    const double lat = from.first + metres * std::cos(b) / kMetresPerDegree;
    const double lon =
        from.second + metres * std::sin(b) / (kMetresPerDegree * std::cos(from.first * common::kDegToRad));
    return {lat, lon};
  }

  void add_node(double lat, double lon) {
    map_.node(route_name(route_nodes_++), lat, lon);
    positions_.emplace_back(lat, lon);
  }

  TestGraph map_;
  std::vector<std::pair<double, double>> positions_;
  int route_nodes_ = 0;
  int side_roads_ = 0;
};

// Keeps only the kind codes, so a whole route can be matched against a table row with
// ElementsAreArray.
std::vector<std::int32_t> kinds_of(const std::vector<ManeuverInstruction>& maneuvers) {
  std::vector<std::int32_t> kinds;
  for (const ManeuverInstruction& m : maneuvers) {
    kinds.push_back(m.kind);
  }
  return kinds;
}

// The kinds a route a → b → c gives: the one made at b (if any), then the arrival.
std::vector<std::int32_t> expected_at_b(std::int32_t kind) {
  // kNone means b is driven straight through without an instruction, so only the arrival remains.
  if (kind == kNone) {
    return {code(ManeuverKind::kArrive)};
  }
  return {kind, code(ManeuverKind::kArrive)};
}

// An EdgeSpec with nothing but the road class set; every other field keeps its default.
EdgeSpec of_class(const char* highway) { return EdgeSpec{.highway = highway}; }

// --- geometry ---------------------------------------------------------------

TEST(ManeuverGeometryTest, BearingsAreCompassDegreesFromNorth) {
  struct Case {
    NodePosition to;
    double expected;
  };
  const NodePosition from{47.0F, 9.0F};
  // North, east, south and west of `from`, plus a diagonal. A hundredth of a degree of longitude
  // at 47° N is about 0.682 of a hundredth of latitude, so the diagonal lies atan(0.682) ≈ 34.3°
  // west of north, not 45°.
  const Case cases[] = {
      {{47.01F, 9.0F}, 0.0},
      {{47.0F, 9.01F}, 90.0},
      {{46.99F, 9.0F}, 180.0},
      {{47.0F, 8.99F}, 270.0},  // west is 270, not −90
      {{47.01F, 8.99F}, 360.0 - 34.27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const float b = bearing_deg(from, c.to);
    // The result must lie in [0, 360): north is 0, never 360.
    EXPECT_GE(b, 0.0F);
    EXPECT_LT(b, 360.0F);
    EXPECT_NEAR(b, c.expected, 0.1);
  }
  // Great circle, not a flat map: due east along a parallel at 60° N the
  // initial bearing is well short of 90°.
  EXPECT_NEAR(bearing_deg({60.0F, 0.0F}, {60.0F, 20.0F}), 81.3, 0.1);
}

TEST(ManeuverGeometryTest, BearingJustWestOfNorthStaysBelow360) {
  // In 64-bit maths 359.99999998°, which a float rounds up to 360.
  const float b = bearing_deg({0.0F, 9.0F}, {80.0F, std::nextafter(9.0F, 0.0F)});
  // The float result that would round to 360 must wrap to exactly 0.
  EXPECT_EQ(b, 0.0F);
}

// unsigned_deg is the size of the smaller rotation from `in` to `out`, from 0 to 180. signed_deg
// carries the side, with right positive: 350 → 10 is +20 across north. A half turn keeps the sign
// of out − in, so 0 → 180 gives +180 and 180 → 0 gives −180.
TEST(ManeuverGeometryTest, TurnAngleIsUnsignedAndSignedWithLeftNegative) {
  struct Case {
    float in, out;
    double unsigned_deg, signed_deg;
  };
  const Case cases[] = {
      {0, 90, 90, 90},    {90, 0, 90, -90},     {350, 10, 20, 20},    {10, 350, 20, -20},
      {0, 180, 180, 180}, {180, 0, 180, -180},  {10, 200, 170, -170}, {200, 10, 170, 170},
      {45, 45, 0, 0},     {359.5F, 0.5F, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
    const TurnAngle angle = turn_angle(c.in, c.out);
    EXPECT_DOUBLE_EQ(angle.unsigned_deg, c.unsigned_deg);
    EXPECT_DOUBLE_EQ(angle.signed_deg, c.signed_deg);
  }
}

// Each band includes its lower bound. Below 25° is continue, then slight from 25°, turn from 35°,
// sharp from 55° and U-turn from 165°. The sign of signed_deg picks right or left, and U-turn and
// continue have no side.
TEST(ManeuverGeometryTest, AngleKindThresholds) {
  using K = ManeuverKind;
  struct Case {
    double degrees;
    K right;
    K left;
  };
  // A step of 1e-9 probes the value just under each boundary.
  const double below = 1e-9;
  const Case cases[] = {
      {0.0, K::kContinue, K::kContinue},
      {25.0 - below, K::kContinue, K::kContinue},
      {25.0, K::kSlightRight, K::kSlightLeft},
      {35.0 - below, K::kSlightRight, K::kSlightLeft},
      {35.0, K::kTurnRight, K::kTurnLeft},
      {55.0 - below, K::kTurnRight, K::kTurnLeft},
      {55.0, K::kSharpRight, K::kSharpLeft},
      {90.0, K::kSharpRight, K::kSharpLeft},
      {165.0 - below, K::kSharpRight, K::kSharpLeft},
      {165.0, K::kUTurn, K::kUTurn},
      {180.0, K::kUTurn, K::kUTurn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // angle_kind takes a TurnAngle as {unsigned_deg, signed_deg}, so the same magnitude is tried
    // on both sides.
    EXPECT_EQ(angle_kind({c.degrees, c.degrees}), c.right);
    EXPECT_EQ(angle_kind({c.degrees, -c.degrees}), c.left);
  }
}

// --- build_maneuvers --------------------------------------------------------

TEST(BuildManeuversTest, TurnAnglesAlongARoadGiveKindsAndBearings) {
  // a → b northwards, then b → c turning by `turn` (right positive); b has
  // only the two neighbours of the road.
  struct Case {
    double turn;
    std::int32_t kind;
  };
  const Case cases[] = {
      {0, kNone},
      {10, kNone},
      {-24, kNone},
      {24, kNone},
      {26, code(ManeuverKind::kSlightRight)},
      {-26, code(ManeuverKind::kSlightLeft)},
      {34, code(ManeuverKind::kSlightRight)},
      {36, code(ManeuverKind::kTurnRight)},
      {-40, code(ManeuverKind::kTurnLeft)},
      {54, code(ManeuverKind::kTurnRight)},
      {56, code(ManeuverKind::kSharpRight)},
      {-90, code(ManeuverKind::kSharpLeft)},
      {164, code(ManeuverKind::kSharpRight)},
      {-164, code(ManeuverKind::kSharpLeft)},
      {166, code(ManeuverKind::kUTurn)},
      {-170, code(ManeuverKind::kUTurn)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    // A negative turn is simply a negative bearing; sin and cos in ahead place c west of north.
    // With only two neighbours at b, the angle bands alone decide, so ±24° gives nothing and 26°
    // gives a slight turn.
    const auto maneuvers = Drive({{0.0}, {c.turn}}).maneuvers();
    ASSERT_THAT(kinds_of(maneuvers), ElementsAreArray(expected_at_b(c.kind)));
    if (c.kind != kNone) {
      // Node coordinates are 32-bit floats (about 0.4 m of latitude here),
      // so a 100 m edge's bearing is off by up to a few tenths of a degree.
      EXPECT_NEAR(maneuvers[0].bearing_in_deg, 0.0, 0.01);
      // fmod(turn + 360, 360) maps the signed turn to a compass bearing, for example −26 to 334.
      EXPECT_NEAR(maneuvers[0].bearing_out_deg, std::fmod(c.turn + 360.0, 360.0), 0.3);
    }
  }
}

TEST(BuildManeuversTest, ShortPathsAndArrival) {
  // In the ASCII layout, a and b are joined by a road whose length is set to 123.4 m, and c is a
  // separate node with no road.
  const BuiltTestGraph built = TestGraph::from_ascii("a--b  c").road("ab", {.length_m = 123.4F}).build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "arrival");
  ASSERT_TRUE(graph.ok());
  const auto a = built.node("a");
  const auto b = built.node("b");
  const auto c = built.node("c");

  // Empty and one-node paths give no instructions at all, not even an arrival.
  EXPECT_TRUE(build_maneuvers(*graph, std::vector<std::uint32_t>{}).empty());
  EXPECT_TRUE(build_maneuvers(*graph, std::vector<std::uint32_t>{a}).empty());

  ManeuverInstruction arrival;
  arrival.id = 1;
  arrival.kind = code(ManeuverKind::kArrive);
  // The length is stored as a float, so the expected distance is the float 123.4 widened to
  // double, not the double literal 123.4.
  arrival.distance_along_route_m = static_cast<double>(123.4F);
  EXPECT_THAT(build_maneuvers(*graph, std::vector<std::uint32_t>{a, b}), ElementsAre(arrival));
  // The path leaves the roads after b: the arrival is at b.
  EXPECT_THAT(build_maneuvers(*graph, std::vector<std::uint32_t>{a, b, c, a}), ElementsAre(arrival));
  // No road from the first node on: the arrival is at the start.
  arrival.distance_along_route_m = 0.0;
  // The path starts at c, which has no road to a, so no distance is added before the route stops.
  EXPECT_THAT(build_maneuvers(*graph, std::vector<std::uint32_t>{c, a, b}), ElementsAre(arrival));
}

// All labels on the instruction come from the edge leaving the node, and exit_ref comes from node
// b. The 90° turn falls in the sharp band. The side road carries the incoming street name straight
// on, so the name change onto Mill Lane gives the turn.
TEST(BuildManeuversTest, FieldsComeFromTheLeavingEdgeAndTheNode) {
  //   a (south) → b, turn right onto the labelled road b → c → d (east),
  //   straight on at c, a side road at b.
  const EdgeSpec labelled{.length_m = 250.0F,
                          .ref = "B 12",
                          .name = "Mill Lane",
                          .destination = "Harbour",
                          .destination_ref = "A 7",
                          .lanes = 3};
  // The step after b is labelled and set to 250 m. The last step has an empty spec, so its length
  // is measured from the coordinates.
  Drive drive({{0.0, 100.0, {.length_m = 100.0F, .name = "High Street"}}, {90.0, 100.0, labelled}, {90.0}});
  drive.side_road('b', 0.0, {.name = "High Street"}).node('b', {.exit_ref = "14"});
  const auto maneuvers = drive.maneuvers();

  ManeuverInstruction turn;
  turn.id = 1;
  turn.kind = code(ManeuverKind::kSharpRight);
  turn.distance_along_route_m = 100.0;
  turn.step_distance_m = 100.0;
  turn.street_name = "Mill Lane";
  turn.road_ref = "B 12";
  turn.destination = "Harbour";
  turn.destination_ref = "A 7";
  turn.exit_ref = "14";
  turn.lanes = 3;
  ASSERT_EQ(maneuvers.size(), 2u);
  EXPECT_NEAR(maneuvers[0].bearing_in_deg, 0.0, 0.01);
  EXPECT_NEAR(maneuvers[0].bearing_out_deg, 90.0, 0.01);
  // The measured bearings are copied across so that the whole-struct equality checks every other
  // field exactly.
  turn.bearing_in_deg = maneuvers[0].bearing_in_deg;
  turn.bearing_out_deg = maneuvers[0].bearing_out_deg;
  EXPECT_EQ(maneuvers[0], turn);
  EXPECT_EQ(instruction_text(maneuvers[0]), "Sharp right onto Mill Lane");

  // The arrival sums every edge (c → d keeps its measured length) and carries nothing else.
  EXPECT_EQ(maneuvers[1].id, 2u);
  EXPECT_EQ(maneuvers[1].kind, code(ManeuverKind::kArrive));
  // 100 m + 250 m + about 100 m measured for c → d, so roughly 450 m.
  EXPECT_GT(maneuvers[1].distance_along_route_m, 449.0);
  EXPECT_LT(maneuvers[1].distance_along_route_m, 451.0);
  EXPECT_EQ(maneuvers[1].step_distance_m, 0.0);
  EXPECT_TRUE(maneuvers[1].street_name.empty());
  EXPECT_EQ(maneuvers[1].lanes, 0u);
}

// Builds the same drive at older writer versions. At version 6, junction kind 1 still becomes a
// roundabout entry and road_ref survives, but street name, destination, exit_ref and lanes read as
// empty or zero. At version 5 neither kinds nor refs are present.
TEST(BuildManeuversTest, OlderGraphVersionsLackSomeLabelsAndJunctionKinds) {
  const EdgeSpec labelled{.ref = "B 12", .name = "Mill Lane", .destination = "Harbour", .lanes = 2};
  Drive drive({{0.0}, {90.0, 100.0, labelled}});
  drive.node('b', {.junction_kind = 1, .exit_ref = "14"});

  // Version 6: junction kinds and road references, no other labels.
  const auto v6 = drive.maneuvers({.version = 6});
  ASSERT_EQ(v6.size(), 2u);
  EXPECT_EQ(v6[0].kind, code(ManeuverKind::kEnterRoundabout));
  EXPECT_EQ(v6[0].road_ref, "B 12");
  EXPECT_EQ(v6[0].street_name, "");
  EXPECT_EQ(v6[0].destination, "");
  EXPECT_EQ(v6[0].exit_ref, "");
  EXPECT_EQ(v6[0].lanes, 0u);

  // Version 5: no junction kinds, so the plain angle decides.
  const auto v5 = drive.maneuvers({.version = 5});
  EXPECT_THAT(kinds_of(v5), ElementsAre(code(ManeuverKind::kSharpRight), code(ManeuverKind::kArrive)));
  EXPECT_EQ(v5[0].road_ref, "");
}

TEST(BuildManeuversTest, JunctionRuleFollowsStreetsAndRoadNumbers) {
  // a → b north, then a 90° right turn onto b → c; with `side_road` the
  // junction b has a third neighbour.
  struct Case {
    const char* label;
    bool side_road;
    const char* name_in;
    const char* name_out;
    const char* ref_in;
    const char* ref_out;
    std::uint8_t junction;
    std::int32_t kind;
  };
  const std::int32_t sharp_right = code(ManeuverKind::kSharpRight);
  // As the table shows, at a junction with a side road the turn is dropped when the road goes on:
  // the same non-empty street name or the same non-empty number in and out, with junction kind 0
  // or 3. Kind 2 always gives the angle instruction. Kind 1 makes it a roundabout entry. Without a
  // side road, b has only two neighbours and the angle decides. A shared number wins over
  // different names.
  const Case cases[] = {
      {"street name changes", true, "High Street", "Mill Lane", "", "", 0, sharp_right},
      {"same street", true, "High Street", "High Street", "", "", 0, kNone},
      {"same street, junction kind 2", true, "High Street", "High Street", "", "", 2, sharp_right},
      {"same street, roundabout", true, "High Street", "High Street", "", "", 1,
       code(ManeuverKind::kEnterRoundabout)},
      {"same street, junction kind 3", true, "High Street", "High Street", "", "", 3, kNone},
      {"same street, different numbers", true, "High Street", "High Street", "B 1", "B 2", 0, kNone},
      {"same street, no side road", false, "High Street", "High Street", "", "", 0, sharp_right},
      {"unnamed, no number in", true, "", "", "", "B 2", 0, sharp_right},
      {"named only in", true, "High Street", "", "", "", 0, sharp_right},
      {"same number", true, "", "", "B 1", "B 1", 0, kNone},
      {"same number, other names", true, "High Street", "Mill Lane", "B 1", "B 1", 0, kNone},
      {"same number, junction kind 2", true, "", "", "B 1", "B 1", 2, sharp_right},
      {"number changes", true, "", "", "B 1", "B 2", 0, sharp_right},
      {"number ends", true, "", "", "B 1", "", 0, sharp_right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Drive drive({{0.0, 100.0, {.ref = c.ref_in, .name = c.name_in}},
                 {90.0, 100.0, {.ref = c.ref_out, .name = c.name_out}}});
    drive.node('b', {.junction_kind = c.junction});
    if (c.side_road) {
      // The side road leaves westwards, on the opposite side from the right turn.
      drive.side_road('b', 270.0);
    }
    EXPECT_THAT(kinds_of(drive.maneuvers()), ElementsAreArray(expected_at_b(c.kind)));
  }
}

// As the table shows, junction kind 4 is a fork: keep left for a negative turn, keep right
// otherwise, including straight on. Kind 1 enters a roundabout at any angle and kind 3 gives
// continue. Kinds 0, 2, 5 and 8 fall back to the angle bands, so 10° or ±20° gives nothing.
TEST(BuildManeuversTest, JunctionKindsForksAndRoundabouts) {
  // a → b north, then b → c at `turn`; the other branch of the fork, a side
  // road at b, leaves on the other side.
  struct Case {
    double turn;
    std::uint8_t junction;
    std::int32_t kind;
  };
  using K = ManeuverKind;
  const Case cases[] = {
      {-20, 4, code(K::kKeepLeft)},
      {20, 4, code(K::kKeepRight)},
      {0, 4, code(K::kKeepRight)},
      {-90, 4, code(K::kKeepLeft)},
      {20, 0, kNone},
      {-20, 0, kNone},
      {10, 1, code(K::kEnterRoundabout)},
      {-120, 1, code(K::kEnterRoundabout)},
      {10, 3, code(K::kContinue)},
      {10, 2, kNone},
      {40, 2, code(K::kTurnRight)},
      {10, 5, kNone},
      {10, 8, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn << ", junction kind " << int{c.junction});
    Drive drive({{0.0}, {c.turn}});
    // The side road is placed 30° to the other side of north, so it and b → c form the two
    // branches of the fork.
    drive.node('b', {.junction_kind = c.junction}).side_road('b', c.turn < 0 ? 30.0 : -30.0);
    EXPECT_THAT(kinds_of(drive.maneuvers()), ElementsAreArray(expected_at_b(c.kind)));
  }
}

TEST(BuildManeuversTest, RampsAndExits) {
  struct Case {
    const char* in;
    const char* out;
    double turn;
    std::uint8_t junction;
    std::int32_t kind;
  };
  using K = ManeuverKind;
  // As the table shows, leaving a non-link onto a "_link" class enters a ramp, and leaving a link
  // onto a non-link takes an exit, whatever the angle. Between two links or two non-links, the
  // angle decides. A fork (junction kind 4) takes precedence over the ramp.
  const Case cases[] = {
      {"primary", "primary_link", 10, 0, code(K::kEnterRamp)},
      {"motorway", "motorway_link", -90, 0, code(K::kEnterRamp)},  // the ramp wins over the angle
      {"motorway_link", "trunk", 10, 0, code(K::kTakeExit)},
      {"trunk_link", "primary", -60, 0, code(K::kTakeExit)},
      {"tertiary_link", "residential", 0, 0, code(K::kTakeExit)},
      {"motorway_link", "motorway_link", 10, 0, kNone},
      {"motorway_link", "motorway_link", 40, 0, code(K::kTurnRight)},
      {"primary", "secondary", 10, 0, kNone},
      {"service", "secondary_link", 10, 0, code(K::kEnterRamp)},
      {"motorway", "motorway_link", -20, 4, code(K::kKeepLeft)},  // a fork wins over the ramp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " at " << c.turn);
    Drive drive({{0.0, 100.0, of_class(c.in)}, {c.turn, 100.0, of_class(c.out)}});
    drive.node('b', {.junction_kind = c.junction});
    EXPECT_THAT(kinds_of(drive.maneuvers()), ElementsAreArray(expected_at_b(c.kind)));
  }
  // Without a class an edge is no link.
  Drive unclassified({{0.0}, {10.0, 100.0, of_class("primary_link")}});
  EXPECT_THAT(kinds_of(unclassified.maneuvers()), ElementsAre(code(K::kEnterRamp), code(K::kArrive)));
}

// The rows show which first instructions hide a following slight turn after a short step. A short
// b → c, at most 25 m as 25 vs 25.5 shows, hides the slight right at c after a turn, a sharp turn,
// a U-turn, a roundabout or a ramp. The slight right is kept after a slight left, a keep or a
// continue.
TEST(BuildManeuversTest, ShortSlightTurnAfterARealTurnIsDropped) {
  // a → b north; at b the first turn (`first`, onto a road of class
  // `first_class` at junction kind `first_junction`); b → c is `step_m`
  // long; at c a 30° slight right.
  struct Case {
    const char* label;
    double first;
    const char* first_class;
    std::uint8_t first_junction;
    float step_m;
    std::vector<std::int32_t> kinds;
  };
  using K = ManeuverKind;
  const std::int32_t arrive = code(K::kArrive);
  const std::int32_t slight_right = code(K::kSlightRight);
  const Case cases[] = {
      {"after a turn right", 40, "primary", 0, 20.0F, {code(K::kTurnRight), arrive}},
      {"after a turn right, 25 m", 40, "primary", 0, 25.0F, {code(K::kTurnRight), arrive}},
      {"after a turn right, 25.5 m", 40, "primary", 0, 25.5F, {code(K::kTurnRight), slight_right, arrive}},
      {"after a slight left", -30, "primary", 0, 20.0F, {code(K::kSlightLeft), slight_right, arrive}},
      {"after a sharp left", -90, "primary", 0, 20.0F, {code(K::kSharpLeft), arrive}},
      {"after a U-turn", 170, "primary", 0, 20.0F, {code(K::kUTurn), arrive}},
      {"after a roundabout", 10, "primary", 1, 20.0F, {code(K::kEnterRoundabout), arrive}},
      {"after a ramp", 10, "primary_link", 0, 20.0F, {code(K::kEnterRamp), arrive}},
      {"after keep right", 10, "primary", 4, 20.0F, {code(K::kKeepRight), slight_right, arrive}},
      {"after continue", 10, "primary", 3, 20.0F, {code(K::kContinue), slight_right, arrive}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // b → c is placed 20 m long, but its length_m comes from step_m. c → d turns a further 30°,
    // which is a slight right, and keeps b → c's class, so there is no ramp or exit at c.
    Drive drive({{0.0, 100.0, of_class("primary")},
                 {c.first, 20.0, {.highway = c.first_class, .length_m = c.step_m}},
                 {c.first + 30.0, 100.0, of_class(c.first_class)}});
    drive.node('b', {.junction_kind = c.first_junction});
    EXPECT_THAT(kinds_of(drive.maneuvers()), ElementsAreArray(c.kinds));
  }

  // The first instruction of a route is never dropped this way.
  Drive first({{0.0, 20.0}, {30.0}});
  EXPECT_THAT(kinds_of(first.maneuvers()), ElementsAre(slight_right, arrive));
}

// The instruction at c has distance_along_route_m 100 + 110 = 210. Its step_distance_m is 110, the
// length of b → c, not the 210 m from the start. At d the road turns from 90° to 45°, which is
// −45, a left turn. The arrival is at 100 + 110 + 120 + 130 = 460.
TEST(BuildManeuversTest, TownRouteGivesIdsAndDistancesInOrder) {
  //   a → b north on High Street (straight through a crossing, no
  //   instruction), b → c → d turning right onto Mill Lane (c has a side
  //   road), left at d onto Quay Road; lengths fixed per edge.
  Drive drive({{0.0, 100.0, {.length_m = 100.0F, .name = "High Street"}},
               {0.0, 100.0, {.length_m = 110.0F, .name = "High Street"}},
               {90.0, 100.0, {.length_m = 120.0F, .name = "Mill Lane"}},
               {45.0, 100.0, {.length_m = 130.0F, .name = "Quay Road"}}});
  // b becomes a crossroads driven straight through on the same street, and c gains a third
  // neighbour north.
  drive.side_road('b', 90.0).side_road('b', 270.0).side_road('c', 0.0);
  const auto maneuvers = drive.maneuvers();

  ASSERT_EQ(maneuvers.size(), 3u);
  EXPECT_EQ(maneuvers[0].id, 1u);
  EXPECT_EQ(maneuvers[0].kind, code(ManeuverKind::kSharpRight));
  EXPECT_EQ(maneuvers[0].distance_along_route_m, 210.0);
  EXPECT_EQ(maneuvers[0].step_distance_m, 110.0);
  EXPECT_EQ(maneuvers[1].id, 2u);
  EXPECT_EQ(maneuvers[1].kind, code(ManeuverKind::kTurnLeft));
  EXPECT_EQ(maneuvers[1].street_name, "Quay Road");
  EXPECT_EQ(maneuvers[1].distance_along_route_m, 330.0);
  EXPECT_EQ(maneuvers[1].step_distance_m, 120.0);
  EXPECT_EQ(maneuvers[2].id, 3u);
  EXPECT_EQ(maneuvers[2].distance_along_route_m, 460.0);
}

// --- wording and the upcoming window ----------------------------------------

TEST(ManeuverTextTest, KindWording) {
  // Pins the text of every numeric code. Codes outside the named range, negative ones included,
  // fall back to "Continue".
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "Continue"},
      {1, "Continue"},
      {2, "Turn left"},
      {3, "Turn right"},
      {4, "Slight left"},
      {5, "Slight right"},
      {6, "Sharp left"},
      {7, "Sharp right"},
      {8, "U-turn"},
      {9, "Enter ramp"},
      {10, "Take exit"},
      {11, "Enter roundabout"},
      {12, "Continue"},
      {13, "Keep left"},
      {14, "Keep right"},
      {15, "Arrive at destination"},
      {16, "Continue"},
      {-1, "Continue"},
      {std::numeric_limits<std::int32_t>::min(), "Continue"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(maneuver_text(kind), text) << kind;
  }
}

TEST(ManeuverTextTest, OneSuffixFromTheFirstLabelPresent) {
  struct Case {
    const char* street_name;
    const char* road_ref;
    const char* exit_ref;
    const char* destination_ref;
    const char* destination;
    const char* text;
  };
  // Only the first non-empty label is appended, in this order: street name ("onto"), road ref in
  // parentheses, exit ref bare, destination ref in parentheses, then destination ("toward").
  const Case cases[] = {
      {"Mill Lane", "", "", "", "", "Turn left onto Mill Lane"},
      {"", "B 12", "", "", "", "Turn left (B 12)"},
      {"", "", "14", "", "", "Turn left 14"},
      {"", "", "", "A 7", "", "Turn left (A 7)"},
      {"", "", "", "", "Harbour", "Turn left toward Harbour"},
      {"Mill Lane", "B 12", "14", "A 7", "Harbour", "Turn left onto Mill Lane"},
      {"", "B 12", "14", "A 7", "Harbour", "Turn left (B 12)"},
      {"", "", "14", "A 7", "Harbour", "Turn left 14"},
      {"", "", "", "A 7", "Harbour", "Turn left (A 7)"},
      {"", "", "", "", "", "Turn left"},
  };
  for (const Case& c : cases) {
    ManeuverInstruction m;
    m.kind = code(ManeuverKind::kTurnLeft);
    m.street_name = c.street_name;
    m.road_ref = c.road_ref;
    m.exit_ref = c.exit_ref;
    m.destination_ref = c.destination_ref;
    m.destination = c.destination;
    EXPECT_EQ(instruction_text(m), c.text);
  }
}

TEST(UpcomingWindowTest, DistanceRoundsToTensThenHundredsHalvesAwayFromZero) {
  // Distances below 100 m round to tens and larger ones to hundreds, with halves going up. So 94.9
  // gives 90, while 95 rounds to 100 and then stays 100; 149.9 gives 100 and 150 gives 200.
  // Negative, infinite and NaN inputs give 0.
  const std::pair<double, double> cases[] = {
      {0.0, 0.0},
      {4.9, 0.0},
      {5.0, 10.0},
      {25.0, 30.0},
      {45.0, 50.0},
      {46.0, 50.0},
      {94.9, 90.0},
      {95.0, 100.0},
      {99.9, 100.0},
      {100.0, 100.0},
      {149.9, 100.0},
      {150.0, 200.0},
      {250.0, 300.0},
      {1234.0, 1200.0},
      {1250.0, 1300.0},
      {-5.0, 0.0},
      {std::numeric_limits<double>::infinity(), 0.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const auto& [distance, rounded] : cases) {
    EXPECT_EQ(rounded_maneuver_distance(distance), rounded) << distance;
  }
}

std::vector<ManeuverInstruction> three_instructions() {
  std::vector<ManeuverInstruction> list(3);
  // Kinds 3, 10 and 15 read "Turn right", "Take exit" and "Arrive at destination" in the wording
  // table.
  list[0] = {.id = 1, .kind = 3, .distance_along_route_m = 1234.0, .street_name = "Mill Lane"};
  list[1] = {.id = 2, .kind = 10, .distance_along_route_m = 2000.0, .destination = "Harbour"};
  list[2] = {.id = 3, .kind = 15, .distance_along_route_m = 2500.0};
  return list;
}

TEST(UpcomingWindowTest, NextInstructionIsTheFirstBeyondTheVehicle) {
  const auto list = three_instructions();
  struct Case {
    double along;
    std::uint32_t id;
    double distance;
    const char* text;
  };
  // The next instruction is the first lying strictly beyond `along`, or the last one when none
  // does. The distance is the rounded remainder. At 0 m, 1234 m remain, giving 1200; at 1188 m, 46
  // remain, giving 50; at 1234 m the next is id 2, 766 m away, giving 800. At or past 2500 m, the
  // arrival is next and the negative remainder rounds to 0.
  const Case cases[] = {
      {0.0, 1, 1200.0, "Turn right onto Mill Lane"},
      {1188.0, 1, 50.0, "Turn right onto Mill Lane"},
      {1234.0, 2, 800.0, "Take exit toward Harbour"},  // at an instruction, the next one follows
      {1999.0, 2, 0.0, "Take exit toward Harbour"},
      {2500.0, 3, 0.0, "Arrive at destination"},  // exactly at the last one
      {9000.0, 3, 0.0, "Arrive at destination"},  // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.along);
    // A maximum of 10 exceeds the list, so ahead runs from the next instruction to the last.
    const UpcomingWindow window = upcoming_window(list, 10, c.along);
    EXPECT_EQ(window.next_id, c.id);
    EXPECT_EQ(window.distance_m, c.distance);
    EXPECT_EQ(window.text, c.text);
    ASSERT_FALSE(window.ahead.empty());
    EXPECT_EQ(window.ahead.front(), list[c.id - 1]);
    EXPECT_EQ(window.ahead.back(), list.back());
  }
}

TEST(UpcomingWindowTest, AheadHoldsAtMostTheMaximumButAlwaysTheNext) {
  const auto list = three_instructions();
  const auto ids = [](const UpcomingWindow& window) {
    std::vector<std::uint32_t> out;
    for (const auto& m : window.ahead) {
      out.push_back(m.id);
    }
    return out;
  };
  // The maximum caps how many instructions ahead holds, but even 0 still keeps the next
  // instruction.
  EXPECT_THAT(ids(upcoming_window(list, 2, 0.0)), ElementsAre(1u, 2u));
  EXPECT_THAT(ids(upcoming_window(list, 10, 0.0)), ElementsAre(1u, 2u, 3u));
  EXPECT_THAT(ids(upcoming_window(list, 1, 1500.0)), ElementsAre(2u));
  EXPECT_THAT(ids(upcoming_window(list, 0, 1500.0)), ElementsAre(2u));
  EXPECT_THAT(ids(upcoming_window(list, 0, 9000.0)), ElementsAre(3u));
}

TEST(UpcomingWindowTest, EmptyListGivesAnEmptyWindow) {
  // With no instructions, every field keeps its default: no text, next_id 0 and distance 0.
  const UpcomingWindow window = upcoming_window({}, 10, 100.0);
  EXPECT_TRUE(window.ahead.empty());
  EXPECT_EQ(window.text, "");
  EXPECT_EQ(window.next_id, 0u);
  EXPECT_EQ(window.distance_m, 0.0);
}

}  // namespace
}  // namespace orvex_router::maneuver
