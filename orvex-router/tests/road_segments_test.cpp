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
