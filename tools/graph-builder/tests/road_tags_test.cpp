// Tag mapping of road ways, checked end to end: each case is one two-node
// way of a small XML extract, and the expectations are read back from the
// written graph through the reader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/haversine.hpp"

#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// Nodes 10i+1 and 10i+2, way 100+i.
OsmExtract one_way_per_case(const std::vector<Tags>& cases) {
  OsmExtract extract;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto id = static_cast<std::int64_t>(i);
    // Each case lies 0.01 degrees of latitude north of the one before, so case 3 is at 47.03. Its
    // two nodes share that latitude and differ by 0.001 degrees of longitude, which makes every
    // way an east-west segment of about 76 m.
    const double lat = 47.0 + 0.01 * static_cast<double>(i);
    extract.nodes.push_back({10 * id + 1, lat, 9.5, {}});
    extract.nodes.push_back({10 * id + 2, lat, 9.501, {}});
    // Way i runs from node 10i+1 to node 10i+2 in that order, and this order is the forward
    // direction edges_of_case checks. For example, case 2 is way 102 from node 21 to node 22.
    extract.ways.push_back({100 + id, {10 * id + 1, 10 * id + 2}, cases[i]});
  }
  return extract;
}

// Both directed edges of one case; each one is empty when the built graph has no edge in that
// direction.
struct Edges {
  std::optional<tarnvel_routing::EdgeInfo> forward;
  std::optional<tarnvel_routing::EdgeInfo> backward;
};

// Forward means from node 10i+1 to node 10i+2, the way's own node order, and backward means the
// reverse. A case whose nodes were left out of the graph yields two empty edges.
Edges edges_of_case(const BuiltGraph& built, std::size_t i) {
  const auto id = static_cast<std::int64_t>(i);
  Edges edges;
  if (const auto e = built.edge(10 * id + 1, 10 * id + 2)) {
    edges.forward = built.graph.edge(*e);
  }
  if (const auto e = built.edge(10 * id + 2, 10 * id + 1)) {
    edges.backward = built.graph.edge(*e);
  }
  return edges;
}

struct DirectionCase {
  Tags tags;
  std::optional<std::string> road_class;  // none: not a car road, no edges
  bool forward;
  bool backward;
};

TEST(RoadTagsTest, RoadClassesAndDrivingDirections) {
  // Cases cover highway defaults, oneway values that point with or against the way's order,
  // roundabout and circular junctions that imply one way unless oneway=no overrides them, and ways
  // expected to give no edges: footways, tracks, service areas and ways without a highway tag.
  const std::vector<DirectionCase> cases = {
      {{{"highway", "motorway"}}, "motorway", true, false},
      {{{"highway", "motorway"}, {"oneway", "no"}}, "motorway", true, true},
      {{{"highway", "motorway_link"}}, "motorway_link", true, false},
      {{{"highway", "trunk"}}, "trunk", true, true},
      {{{"highway", "primary"}, {"oneway", "yes"}}, "primary", true, false},
      {{{"highway", "secondary"}, {"oneway", "true"}}, "secondary", true, false},
      {{{"highway", "tertiary"}, {"oneway", "1"}}, "tertiary", true, false},
      {{{"highway", "tertiary_link"}, {"oneway", "-1"}}, "tertiary_link", false, true},
      {{{"highway", "unclassified"}, {"oneway", "reverse"}}, "unclassified", false, true},
      {{{"highway", "residential"}, {"junction", "roundabout"}}, "residential", true, false},
      {{{"highway", "primary"}, {"junction", "circular"}}, "primary", true, false},
      {{{"highway", "residential"}, {"junction", "roundabout"}, {"oneway", "no"}}, "residential", true, true},
      {{{"highway", "service"}}, "service", true, true},
      {{{"highway", "living_street"}, {"oneway", "no"}}, "living_street", true, true},
      {{{"highway", "footway"}}, std::nullopt, false, false},
      {{{"highway", "track"}}, std::nullopt, false, false},
      {{{"highway", "service"}, {"area", "yes"}}, std::nullopt, false, false},
      {{{"building", "yes"}}, std::nullopt, false, false},
  };
  std::vector<Tags> tags;
  for (const auto& c : cases) {
    tags.push_back(c.tags);
  }
  TempDir dir;
  // All cases share one extract and one build, so each case is told apart only by its node ids.
  const auto built = build_from(dir, one_way_per_case(tags));
  ASSERT_TRUE(built);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(cases[i].tags));
    const Edges edges = edges_of_case(*built, i);
    EXPECT_EQ(edges.forward.has_value(), cases[i].forward);
    EXPECT_EQ(edges.backward.has_value(), cases[i].backward);
    // Recomputes the latitude exactly as one_way_per_case placed it, so the expected length is the
    // haversine distance between the case's two nodes.
    const double lat = 47.0 + 0.01 * static_cast<double>(i);
    for (const auto& edge : {edges.forward, edges.backward}) {
      // The 0.05 m tolerance is half a decimetre, the most that rounding a length to whole
      // decimetres can shift it.
      if (edge) {
        EXPECT_EQ(edge->highway, cases[i].road_class);
        EXPECT_NEAR(edge->length_m, common::haversine_m(lat, 9.5, lat, 9.501), 0.05);  // stored in decimetres
      }
    }
    // A way without a car road class must leave no node behind; this is checked through the case's
    // first node.
    if (!cases[i].road_class) {
      EXPECT_FALSE(built->node(10 * static_cast<std::int64_t>(i) + 1)) << "nodes of a non-road way are kept";
    }
  }
}

struct SpeedCase {
  Tags tags;
  std::uint8_t forward_kmh;
  std::uint8_t backward_kmh;
};

TEST(RoadTagsTest, PostedSpeedsPerDirection) {
  // Expected speeds are whole km/h. 30 mph becomes 48. Zone codes such as AT:rural map to a
  // number, and values with no number (none, signals, fast) give 0. A forward or backward tag
  // overrides maxspeed for its own direction only, an unreadable directional value falls back to
  // maxspeed, and 300 is capped at 255, the largest uint8_t.
  const std::vector<SpeedCase> cases = {
      {{{"maxspeed", "50"}}, 50, 50},        {{{"maxspeed", "30 mph"}}, 48, 48},
      {{{"maxspeed", "none"}}, 0, 0},        {{{"maxspeed", "AT:rural"}}, 100, 100},
      {{{"maxspeed", "CH:urban"}}, 50, 50},  {{{"maxspeed", "signals"}}, 0, 0},
      {{{"maxspeed", "fast"}}, 0, 0},        {{{"maxspeed", "80"}, {"maxspeed:backward", "60"}}, 80, 60},
      {{{"maxspeed:forward", "70"}}, 70, 0}, {{{"maxspeed", "50"}, {"maxspeed:forward", "bogus"}}, 50, 50},
      {{{"maxspeed", "300"}}, 255, 255},     {{}, 0, 0},
  };
  std::vector<Tags> tags;
  // Each case is copied so that highway=primary can be added to it; primary is two-way here, so
  // both edges must exist for every case.
  for (auto c : cases) {
    c.tags.emplace_back("highway", "primary");
    tags.push_back(c.tags);
  }
  TempDir dir;
  const auto built = build_from(dir, one_way_per_case(tags));
  ASSERT_TRUE(built);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(cases[i].tags));
    const Edges edges = edges_of_case(*built, i);
    ASSERT_TRUE(edges.forward && edges.backward);
    EXPECT_EQ(edges.forward->max_speed_kmh, cases[i].forward_kmh);
    EXPECT_EQ(edges.backward->max_speed_kmh, cases[i].backward_kmh);
  }
}

struct AttributeCase {
  Tags tags;
  std::uint8_t access;
  bool toll;
  bool tunnel;  // flag bit 1
  bool bridge;  // flag bit 2
  std::uint8_t forward_lanes;
  std::uint8_t backward_lanes;
};

TEST(RoadTagsTest, AccessTollTunnelBridgeAndLanes) {
  // Access levels are compared as the stored numbers. A more specific tag wins over a general one:
  // access=no with motorcar=yes reads as 0, and an unknown access value also reads as 0.
  // toll:motorcar likewise overrides toll. Without per-direction tags, lanes=4 gives 2 each way,
  // while lanes=1 gives 1 each way rather than 0.
  const std::vector<AttributeCase> cases = {
      {{}, 0, false, false, false, 0, 0},
      {{{"access", "discouraged"}}, 1, false, false, false, 0, 0},
      {{{"access", "destination"}}, 2, false, false, false, 0, 0},
      {{{"vehicle", "delivery"}}, 3, false, false, false, 0, 0},
      {{{"motor_vehicle", "customers"}}, 3, false, false, false, 0, 0},
      {{{"motor_vehicle", "private"}}, 4, false, false, false, 0, 0},
      {{{"access", "permit"}}, 4, false, false, false, 0, 0},
      {{{"motor_vehicle", "agricultural;forestry"}}, 5, false, false, false, 0, 0},
      {{{"access", "no"}}, 6, false, false, false, 0, 0},
      {{{"access", "no"}, {"motorcar", "yes"}}, 0, false, false, false, 0, 0},
      {{{"access", "yes"}, {"motor_vehicle", "no"}, {"motorcar", "destination"}},
       2,
       false,
       false,
       false,
       0,
       0},
      {{{"motor_vehicle", "psv"}}, 7, false, false, false, 0, 0},
      {{{"service", "emergency_access"}}, 7, false, false, false, 0, 0},
      {{{"access", "something_new"}}, 0, false, false, false, 0, 0},
      {{{"toll", "yes"}}, 0, true, false, false, 0, 0},
      {{{"toll", "yes"}, {"toll:motorcar", "no"}}, 0, false, false, false, 0, 0},
      {{{"toll:motorcar", "yes"}}, 0, true, false, false, 0, 0},
      {{{"tunnel", "yes"}}, 0, false, true, false, 0, 0},
      {{{"tunnel", "building_passage"}}, 0, false, true, false, 0, 0},
      {{{"tunnel", "no"}, {"bridge", "viaduct"}}, 0, false, false, true, 0, 0},
      {{{"lanes", "4"}}, 0, false, false, false, 2, 2},
      {{{"lanes", "1"}}, 0, false, false, false, 1, 1},
      {{{"lanes", "3"}, {"lanes:forward", "2"}, {"lanes:backward", "1"}}, 0, false, false, false, 2, 1},
      {{{"lanes", "many"}}, 0, false, false, false, 0, 0},
  };
  std::vector<Tags> tags;
  // Every case is tagged highway=service, and keep_closed_roads below keeps cases such as
  // access=no in the graph so their attributes can be read back.
  for (auto c : cases) {
    c.tags.emplace_back("highway", "service");
    tags.push_back(c.tags);
  }
  TempDir dir;
  BuildOptions options;
  options.keep_closed_roads = true;
  const auto built = build_from(dir, one_way_per_case(tags), options);
  ASSERT_TRUE(built);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(cases[i].tags));
    const Edges edges = edges_of_case(*built, i);
    ASSERT_TRUE(edges.forward && edges.backward);
    // Access, toll, tunnel and bridge must match on both directed edges, while lanes are checked
    // per direction below.
    for (const auto& edge : {*edges.forward, *edges.backward}) {
      EXPECT_EQ(edge.access, cases[i].access);
      EXPECT_EQ(edge.toll, cases[i].toll);
      EXPECT_EQ(edge.flag_bit1, cases[i].tunnel);
      EXPECT_EQ(edge.flag_bit2, cases[i].bridge);
    }
    EXPECT_EQ(edges.forward->lanes, cases[i].forward_lanes);
    EXPECT_EQ(edges.backward->lanes, cases[i].backward_lanes);
  }
}

TEST(RoadTagsTest, ClosedRoadsAreLeftOutUnlessKept) {
  // Without keep_closed_roads, the first two ways (access=no and motor_vehicle=forestry) are
  // expected to be left out and counted as closed, while private access stays. Only the two kept
  // ways leave nodes, four in all.
  const std::vector<Tags> tags = {{{"highway", "residential"}, {"access", "no"}},
                                  {{"highway", "residential"}, {"motor_vehicle", "forestry"}},
                                  {{"highway", "residential"}, {"motor_vehicle", "private"}},
                                  {{"highway", "residential"}}};
  TempDir dir;
  const auto built = build_from(dir, one_way_per_case(tags));
  ASSERT_TRUE(built);
  EXPECT_FALSE(edges_of_case(*built, 0).forward);
  EXPECT_FALSE(edges_of_case(*built, 1).forward);
  EXPECT_TRUE(edges_of_case(*built, 2).forward);
  EXPECT_TRUE(edges_of_case(*built, 3).forward);
  EXPECT_EQ(built->summary.closed_ways_left_out, 2u);
  EXPECT_EQ(built->graph.node_count(), 4u);
}

TEST(RoadTagsTest, LabelsFollowTheDrivingDirection) {
  // Case 3 repeats only the name of case 0, to check that an identical text is stored once.
  const std::vector<Tags> tags = {
      {{"highway", "primary"}, {"name", "Landstrasse"}, {"ref", "28"}},
      {{"highway", "motorway_link"}, {"destination", "Feldkirch;Buchs"}, {"destination:ref", "A14"}},
      {{"highway", "secondary"},
       {"destination:forward", "Vaduz"},
       {"destination:backward", "Schaan"},
       {"destination:ref:backward", "16"}},
      {{"highway", "secondary"}, {"name", "Landstrasse"}},
  };
  TempDir dir;
  const auto built = build_from(dir, one_way_per_case(tags));
  ASSERT_TRUE(built);
  const auto& graph = built->graph;

  const Edges named = edges_of_case(*built, 0);
  ASSERT_TRUE(named.forward && named.backward);
  EXPECT_EQ(graph.name_label_utf8(named.forward->name_label), "Landstrasse");
  EXPECT_EQ(graph.name_label_utf8(named.backward->name_label), "Landstrasse");
  EXPECT_EQ(graph.ref_label_utf8(named.forward->ref_label), "28");
  // An edge with no destination is expected to carry label 0.
  EXPECT_EQ(named.forward->destination_label, 0u);

  const Edges link = edges_of_case(*built, 1);
  ASSERT_TRUE(link.forward);
  // Both the destination and destination:ref texts are read from the dest_ref pool, and the
  // semicolon list stays one text.
  EXPECT_EQ(graph.dest_ref_label_utf8(link.forward->destination_label), "Feldkirch;Buchs");
  EXPECT_EQ(graph.dest_ref_label_utf8(link.forward->destination_ref_label), "A14");
  EXPECT_EQ(link.forward->name_label, 0u);
  EXPECT_EQ(link.forward->ref_label, 0u);

  const Edges split = edges_of_case(*built, 2);
  ASSERT_TRUE(split.forward && split.backward);
  // The directional tags give each edge its own destination text; only the backward direction has
  // a destination ref, so the forward ref is 0.
  EXPECT_EQ(graph.dest_ref_label_utf8(split.forward->destination_label), "Vaduz");
  EXPECT_EQ(split.forward->destination_ref_label, 0u);
  EXPECT_EQ(graph.dest_ref_label_utf8(split.backward->destination_label), "Schaan");
  EXPECT_EQ(graph.dest_ref_label_utf8(split.backward->destination_ref_label), "16");

  // Equal texts share one label.
  EXPECT_EQ(edges_of_case(*built, 3).forward->name_label, named.forward->name_label);
}

}  // namespace
}  // namespace graph_builder::testing
