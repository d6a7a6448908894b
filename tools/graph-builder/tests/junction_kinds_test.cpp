/*
 * Checks how graph nodes are classified as junctions, which labels they carry as exits, and the
 * bearing and turn-angle helpers. The fixture places several small junction layouts far enough
 * apart that they do not affect each other. The tests build one graph from it and check each
 * node's kind and exit label. The expected kinds show that geometry, road classes, street names
 * and node tags all count. Where a node has several kinds, the fork ranks above traffic signals.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "graph_builder/junction_kinds.hpp"
#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// Several small junctions far enough apart not to touch each other.
OsmExtract junctions() {
  OsmExtract extract;
  // Shared tags for the unnamed residential roads.
  const Tags residential = {{"highway", "residential"}};
  // Roundabout 1..4 (driven west, south, east, north), entered from 5 at node 1.
  extract.nodes.insert(extract.nodes.end(), {{1, 47.0600, 9.5595, {}},
                                             {2, 47.0603, 9.5600, {}},
                                             {3, 47.0600, 9.5605, {}},
                                             {4, 47.0597, 9.5600, {}},
                                             {5, 47.0600, 9.5580, {}}});
  // Only node 1, where road 5 enters, becomes a roundabout junction. Nodes 2 and 4 on the ring,
  // and node 5 before it, stay kNone.
  extract.ways.push_back({10, {1, 4, 3, 2, 1}, {{"highway", "residential"}, {"junction", "roundabout"}}});
  extract.ways.push_back({11, {5, 1}, residential});
  // Fork at 21: 20 -> 21 -> 22 due east, branch 21 -> 23 at a bearing of about 70 degrees.
  // 21 also carries traffic signals, which the fork outranks.
  extract.nodes.insert(extract.nodes.end(), {{20, 47.02, 9.519, {}},
                                             {21, 47.02, 9.520, {{"highway", "traffic_signals"}}},
                                             {22, 47.02, 9.521, {}},
                                             {23, 47.020248, 9.521, {}}});
  // The branch end lies 0.000248° north (about 28 m) and 0.001° east (about 76 m) of node 21,
  // giving a bearing of about 70°.
  extract.ways.push_back({20, {20, 21, 22}, {{"highway", "primary"}}});
  extract.ways.push_back({21, {21, 23}, {{"highway", "secondary"}}});
  // Same geometry, but the branch is a service road: no fork.
  extract.nodes.insert(
      extract.nodes.end(),
      {{24, 47.08, 9.519, {}}, {25, 47.08, 9.520, {}}, {26, 47.08, 9.521, {}}, {27, 47.080248, 9.521, {}}});
  extract.ways.push_back({22, {24, 25, 26}, {{"highway", "primary"}}});
  // The same angle with a service branch leaves node 25 as kNone, so the branch's road class
  // matters.
  extract.ways.push_back({23, {25, 27}, {{"highway", "service"}}});
  // Motorway exit at 31 (tagged, ref 12), the link leaving at 60 degrees.
  extract.nodes.insert(extract.nodes.end(),
                       {{30, 47.03, 9.529, {}},
                        {31, 47.03, 9.530, {{"highway", "motorway_junction"}, {"ref", "12"}}},
                        {32, 47.03, 9.531, {}},
                        {33, 47.02941, 9.5305, {}}});
  extract.ways.push_back({30, {30, 31, 32}, {{"highway", "motorway"}}});
  // The ref on the motorway_junction node becomes its exit label.
  extract.ways.push_back({31, {31, 33}, {{"highway", "motorway_link"}}});
  // Name change straight on at 41 (A -> B, side street C); none at 51 (D -> D, side street E).
  extract.nodes.insert(extract.nodes.end(), {{40, 47.04, 9.539, {}},
                                             {41, 47.04, 9.540, {}},
                                             {42, 47.04, 9.541, {}},
                                             {43, 47.041, 9.540, {}},
                                             {50, 47.05, 9.539, {}},
                                             {51, 47.05, 9.540, {}},
                                             {52, 47.05, 9.541, {}},
                                             {53, 47.051, 9.540, {}}});
  // A change of name straight on at 41, from A to B, marks a name change. At 51 the name stays D
  // on both sides, so there is none.
  extract.ways.push_back({40, {40, 41}, {{"highway", "residential"}, {"name", "A"}}});
  extract.ways.push_back({41, {41, 42}, {{"highway", "residential"}, {"name", "B"}}});
  extract.ways.push_back({42, {41, 43}, {{"highway", "residential"}, {"name", "C"}}});
  extract.ways.push_back({50, {50, 51}, {{"highway", "residential"}, {"name", "D"}}});
  extract.ways.push_back({51, {51, 52}, {{"highway", "residential"}, {"name", "D"}}});
  extract.ways.push_back({52, {51, 53}, {{"highway", "residential"}, {"name", "E"}}});
  // Tagged nodes along one road.
  extract.nodes.insert(extract.nodes.end(), {{60, 47.07, 9.570, {}},
                                             {61, 47.07, 9.571, {{"highway", "traffic_signals"}}},
                                             {62, 47.07, 9.572, {{"highway", "stop"}}},
                                             {63, 47.07, 9.573, {{"highway", "give_way"}}},
                                             {64, 47.07, 9.574, {{"railway", "level_crossing"}}},
                                             {65, 47.07, 9.575, {{"barrier", "lift_gate"}}},
                                             {66, 47.07, 9.576, {{"highway", "mini_roundabout"}}},
                                             {67, 47.07, 9.577, {{"junction:ref", "3a"}}},
                                             {68, 47.07, 9.578, {{"barrier", "no"}}}});
  // Each tagged node takes the kind of its tag, and mini_roundabout counts as a roundabout. A
  // junction:ref alone gives no kind, and neither does barrier=no.
  extract.ways.push_back({60, {60, 61, 62, 63, 64, 65, 66, 67, 68}, residential});
  return extract;
}

TEST(JunctionKindsTest, KindsFromGeometryAndTags) {
  TempDir dir;
  const auto built = build_from(dir, junctions());
  ASSERT_TRUE(built);
  const struct {
    std::int64_t osm_id;
    std::uint8_t kind;
  } expected[] = {
      {1, junction::kRoundabout},
      {2, junction::kNone},
      {4, junction::kNone},
      {5, junction::kNone},
      {21, junction::kFork},
      {20, junction::kNone},
      {25, junction::kNone},
      {31, junction::kMotorwayJunction},
      {41, junction::kNameChange},
      {51, junction::kNone},
      {61, junction::kTrafficSignals},
      {62, junction::kStopOrGiveWay},
      {63, junction::kStopOrGiveWay},
      {64, junction::kLevelCrossing},
      {65, junction::kBarrier},
      {66, junction::kRoundabout},
      {67, junction::kNone},
      {68, junction::kNone},
  };
  for (const auto& [osm_id, kind] : expected) {
    const auto node = built->node(osm_id);
    ASSERT_TRUE(node) << osm_id;
    EXPECT_EQ(built->graph.node_junction_kind(*node), kind) << "node " << osm_id;
  }
}

// Exit labels come from ref on a motorway_junction node and from junction:ref. Plain road nodes
// and signal nodes have no label.
TEST(JunctionKindsTest, ExitReferencesOfJunctionNodes) {
  TempDir dir;
  const auto built = build_from(dir, junctions());
  ASSERT_TRUE(built);
  EXPECT_EQ(built->graph.node_exit_ref_label_utf8(*built->node(31)), "12");
  EXPECT_EQ(built->graph.node_exit_ref_label_utf8(*built->node(67)), "3a");
  EXPECT_EQ(built->graph.node_exit_ref_label_utf8(*built->node(30)), std::nullopt);
  EXPECT_EQ(built->graph.node_exit_ref_label_utf8(*built->node(61)), std::nullopt);
}

TEST(JunctionKindsTest, BearingsAndTurnAngles) {
  // Points are (lon, lat). Bearings are degrees clockwise from north, in the range 0 to 360, so
  // due west is 270.
  EXPECT_NEAR(bearing_deg({9.5, 47.0}, {9.5, 47.1}), 0.0, 1e-9);
  EXPECT_NEAR(bearing_deg({9.5, 47.0}, {9.6, 47.0}), 90.0, 0.1);
  EXPECT_NEAR(bearing_deg({9.5, 47.0}, {9.4, 47.0}), 270.0, 0.1);
  // The turn angle is the unsigned smallest difference across the 0/360 wrap, at most 180.
  EXPECT_DOUBLE_EQ(turn_angle_deg(350.0, 10.0), 20.0);
  EXPECT_DOUBLE_EQ(turn_angle_deg(10.0, 350.0), 20.0);
  EXPECT_DOUBLE_EQ(turn_angle_deg(90.0, 270.0), 180.0);
}

}  // namespace
}  // namespace graph_builder::testing
