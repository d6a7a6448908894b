#include "orvex_router/road_segments.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "orvex_testing/test_graph.hpp"
#include "orvex_testing/town_map.hpp"
#include "spine_overlay/overlay_writer.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

struct Fixture {
  BuiltTestGraph built;
  RoadSegmentsService service;
};

Fixture make_service(const TestGraph& map) {
  BuiltTestGraph built = map.build();
  auto graph = MappedGraph::from_bytes(built.image.bytes, "segments test");
  EXPECT_TRUE(graph.ok());
  spine_overlay::OverlayContents contents;
  contents.graph = {graph->node_count(), graph->edge_count()};
  contents.clusters = {{47.0F, 9.0F, {}, {}}};
  auto overlay =
      spine_overlay::SpineOverlay::from_bytes(spine_overlay::OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok());
  auto context = std::make_shared<const SpineRoutingContext>(
      std::move(graph).value(), std::move(overlay).value(), std::vector<routing_store::ChargerRecord>{});
  return Fixture{std::move(built), RoadSegmentsService(EvProfile::from_config(EvConfig{}), context)};
}

RoadSegmentQuery box_of(const MappedGraph& graph, std::initializer_list<std::uint32_t> nodes,
                        std::int32_t zoom = 14) {
  RoadSegmentQuery query{1e9, 1e9, -1e9, -1e9, zoom};
  for (const std::uint32_t node : nodes) {
    const auto at = graph.node_lat_lon(node);
    query.min_latitude = std::min(query.min_latitude, static_cast<double>(at.lat));
    query.max_latitude = std::max(query.max_latitude, static_cast<double>(at.lat));
    query.min_longitude = std::min(query.min_longitude, static_cast<double>(at.lon));
    query.max_longitude = std::max(query.max_longitude, static_cast<double>(at.lon));
  }
  return query;
}

TEST(RoadSegmentsTest, OrderDedupAndAttributes) {
  Fixture f = make_service(test_maps::town_map());
  auto graph = MappedGraph::from_bytes(f.built.image.bytes, "again");
  const auto n = [&](const char* name) { return f.built.node(name); };
  // The box spans r … p but not x.
  const RoadSegmentQuery query = box_of(*graph, {n("r"), n("t"), n("d"), n("p")});
  const std::vector<RoadSegment> segments = f.service.get_road_segments(query);

  std::vector<std::string> listed;
  for (const RoadSegment& s : segments) {
    listed.push_back(std::string(s.highway));
  }
  // Motorways and the link first, then trunk, primary, the local streets,
  // and last the edges without a class ("road").
  ASSERT_GE(listed.size(), 6u);
  EXPECT_EQ(segments.front().class_rank, 0);
  for (std::size_t i = 1; i < segments.size(); ++i) {
    EXPECT_LE(segments[i - 1].class_rank, segments[i].class_rank);
    if (segments[i - 1].class_rank == segments[i].class_rank) {
      EXPECT_LE(segments[i - 1].centre_distance_m, segments[i].centre_distance_m);
    }
  }
  // One segment per road and class: m–d appears as service and as a road
  // without class.
  std::size_t md_roads = 0;
  for (const RoadSegment& s : segments) {
    const std::uint32_t source = static_cast<std::uint32_t>(s.id >> 32);
    const auto edge = f.built.edges[s.id & 0xFFFFFFFFu];
    EXPECT_EQ(edge.first, source);
    if ((edge.first == n("m") && edge.second == n("d")) || (edge.first == n("d") && edge.second == n("m"))) {
      ++md_roads;
    }
    EXPECT_NE(edge.first, n("x"));  // x is outside the box
  }
  EXPECT_EQ(md_roads, 2u);
  // t → x leaves the box and is listed; x → t enters it and is not (and the
  // pair's key is already taken).
  EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [&](const RoadSegment& s) {
    return f.built.edges[s.id & 0xFFFFFFFFu] == std::pair{n("t"), n("x")};
  }));

  for (const RoadSegment& s : segments) {
    if (s.highway == "primary") {
      EXPECT_EQ(s.elevation_start_m + s.elevation_end_m, 810.0F);
      EXPECT_EQ(std::abs(s.elevation_start_m - s.elevation_end_m), 10.0F);
    } else {
      EXPECT_EQ(s.elevation_start_m, -1.0F);
      EXPECT_EQ(s.elevation_end_m, -1.0F);
    }
    if (s.highway == "road") {
      EXPECT_EQ(s.class_rank, 6);
    }
    if (s.length_m <= 1.0F) {
      EXPECT_EQ(s.energy_wh_per_km(), 0.0);
    } else {
      EXPECT_NEAR(s.energy_wh_per_km(), s.energy_wh / (s.length_m / 1000.0), 1e-9);
    }
  }
}

TEST(RoadSegmentsTest, ListsTheSegmentsOfASmallMapInDrawingOrderWithTheirEnergy) {
  // 25 m per column, 50 m per line. The box spans a, c and d; the centre
  // lies 75 m south of b. Distances from it: b 75 m, d 90 m, a and c 125 m,
  // so d's edges are met before a's.
  TestGraph map = TestGraph::from_ascii(R"(
a---b---c-------x


  d
)",
                                        {.metres_per_column = 25.0, .metres_per_line = 50.0});
  map.oneway("ab", {.highway = "motorway", .max_speed_kmh = 100, .length_m = 2000.0F})
      .road("bc", {.highway = "residential", .length_m = 100.0F})
      .oneway("bd", {.highway = "residential", .length_m = 160.0F})
      .oneway("da", {.highway = "primary", .length_m = 1000.0F, .elevations_m = std::pair{410.0F, 400.0F}})
      .oneway("ad", {.highway = "primary", .length_m = 1000.0F, .elevations_m = std::pair{400.0F, 410.0F}})
      .oneway("cx", {.highway = "trunk"})
      .oneway("xc", {.highway = "service"})
      .oneway("cb", {.length_m = 100.0F});
  Fixture f = make_service(map);
  auto graph = MappedGraph::from_bytes(f.built.image.bytes, "again");
  const auto n = [&](const char* name) { return f.built.node(name); };
  const std::vector<RoadSegment> segments =
      f.service.get_road_segments(box_of(*graph, {n("a"), n("c"), n("d")}));

  struct Expected {
    const char* from;
    const char* to;
    const char* highway;
  };
  // By class rank, then centre distance: the motorway; the trunk leaving
  // the box (the service road entering it is not listed); the primary in
  // the direction met first; the residential b → d (midpoint 25 m from the
  // centre) before b → c (90 m), whose reverse is the same road; and the
  // road without class between c and b, another road than the residential.
  const Expected expected[] = {{"a", "b", "motorway"},    {"c", "x", "trunk"},       {"d", "a", "primary"},
                               {"b", "d", "residential"}, {"b", "c", "residential"}, {"c", "b", "road"}};
  ASSERT_EQ(segments.size(), std::size(expected));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(i);
    const RoadSegment& s = segments[i];
    const auto edge = static_cast<std::uint32_t>(s.id & 0xFFFFFFFFu);
    EXPECT_EQ(s.id >> 32, n(expected[i].from));
    EXPECT_EQ(f.built.edges[edge], std::pair(n(expected[i].from), n(expected[i].to)));
    EXPECT_EQ(s.highway, expected[i].highway);
  }

  // Energies by the profile's formulas for the default vehicle: distance,
  // climb (regained downhill at 0.65) and the speed-squared term at the
  // class speed, or the posted maximum where that is lower.
  const auto aero_wh = [](double length_m, double speed_kmh) {
    const double v = speed_kmh / 3.6;
    return length_m * 0.6 * v * v / 3600.0;
  };
  const RoadSegment& motorway = segments[0];
  EXPECT_NEAR(motorway.energy_wh, 2.0 * 180.0 + aero_wh(2000.0, 100.0), 1e-3);
  EXPECT_EQ(motorway.length_m, 2000.0F);
  EXPECT_EQ(motorway.elevation_start_m, -1.0F);
  EXPECT_NEAR(motorway.energy_wh_per_km(), (360.0 + aero_wh(2000.0, 100.0)) / 2.0, 1e-3);
  const RoadSegment& descent = segments[2];
  EXPECT_NEAR(descent.energy_wh, 180.0 - 2000.0 * 9.81 * 10.0 * 0.65 / 3600.0 + aero_wh(1000.0, 80.0), 1e-3);
  EXPECT_EQ(descent.elevation_start_m, 410.0F);
  EXPECT_EQ(descent.elevation_end_m, 400.0F);
  EXPECT_NEAR(segments[3].energy_wh, 0.16 * 180.0 + aero_wh(160.0, 30.0), 1e-3);
  // The road without class is driven at the "unclassified" speed, 40 km/h.
  EXPECT_NEAR(segments[5].energy_wh, 0.1 * 180.0 + aero_wh(100.0, 40.0), 1e-3);
}

TEST(RoadSegmentsTest, InvertedBoxIsEmptyAndCapsFollowZoom) {
  Fixture f = make_service(test_maps::town_map());
  RoadSegmentQuery inverted{9.0, 48.0, 9.1, 46.0, 14};
  EXPECT_TRUE(f.service.get_road_segments(inverted).empty());

  struct Case {
    std::int32_t zoom;
    std::size_t cap;
  };
  for (const Case c : {Case{0, 5000}, Case{9, 5000}, Case{10, 10000}, Case{11, 10000}, Case{12, 18000},
                       Case{14, 18000}, Case{15, 30000}, Case{22, 30000}, Case{-3, 5000}}) {
    EXPECT_EQ(road_segment_cap(c.zoom), c.cap) << c.zoom;
  }
}

TEST(RoadSegmentsTest, CapKeepsTheFirstSegmentsInDrawingOrder) {
  // 60 × 60 residential grid: 7080 two-way roads, more than the 5000 cap.
  const TestGraph map = TestGraph::lattice(60, 60, {}, {.highway = "residential"});
  Fixture f = make_service(map);
  // The box centre must lie on the graph's grid, or nothing is found.
  const RoadSegmentQuery everything{8.9999, 46.9999, 9.0178, 47.0119, 0};
  const auto capped = f.service.get_road_segments(everything);
  ASSERT_EQ(capped.size(), 5000u);
  RoadSegmentQuery wide = everything;
  wide.zoom_level = 15;
  const auto all = f.service.get_road_segments(wide);
  EXPECT_EQ(all.size(), 7080u);
  EXPECT_TRUE(std::equal(capped.begin(), capped.end(), all.begin(),
                         [](const RoadSegment& a, const RoadSegment& b) { return a.id == b.id; }));
}

}  // namespace
}  // namespace orvex_router
