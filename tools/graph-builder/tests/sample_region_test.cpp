// The bundled sample region (Liechtenstein extract and its elevation tile)
// built and read back through the reader, the spatial lookup and the
// charger reader.

#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "graph_builder/graph_build.hpp"
#include "graph_builder/junction_kinds.hpp"
#include "osm_fixture.hpp"
#include "routing_store/charger_overlay_reader.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/router.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace graph_builder::testing {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

// Builds the sample region once for the whole suite, with elevation and charger output. The
// directory, summary and graph live behind static pointers from SetUpTestSuite until
// TearDownTestSuite, and every test reads this one build.
class SampleRegionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    BuildOptions options;
    options.input = ORVEX_SAMPLE_EXTRACT;
    options.output = dir_->path() / "liechtenstein.graph";
    options.elevation_directory = ORVEX_SAMPLE_ELEVATION;
    options.chargers_output = dir_->path() / "liechtenstein.chargers.json";
    auto progress = common::Progress::silent();
    auto summary = build_graph(options, progress);
    // A failing ASSERT returns from SetUpTestSuite early and leaves graph_ null (and summary_ too
    // if the build itself failed), which SetUp then reports in every test.
    ASSERT_TRUE(summary) << common::to_string(summary.error());
    summary_ = new BuildSummary(std::move(summary).value());
    auto graph = MappedGraph::open(options.output);
    ASSERT_TRUE(graph) << common::to_string(graph.error());
    graph_ = new MappedGraph(std::move(graph).value());
  }
  // Deletes in reverse order of creation, so the graph is closed before the directory holding its
  // file is removed; deleting a null pointer does nothing.
  static void TearDownTestSuite() {
    delete graph_;
    delete summary_;
    delete dir_;
  }
  void SetUp() override { ASSERT_NE(graph_, nullptr) << "the sample region did not build"; }

  static TempDir* dir_;
  static BuildSummary* summary_;
  static MappedGraph* graph_;
};

TempDir* SampleRegionTest::dir_ = nullptr;
BuildSummary* SampleRegionTest::summary_ = nullptr;
MappedGraph* SampleRegionTest::graph_ = nullptr;

TEST_F(SampleRegionTest, CountsAndConnectivity) {
  const MappedGraph& graph = *graph_;
  // The format version is fixed, while node and edge counts are checked only against ranges
  // plausible for the region.
  EXPECT_EQ(graph.version(), 7u);
  EXPECT_GT(graph.node_count(), 25'000u);
  EXPECT_LT(graph.node_count(), 40'000u);
  EXPECT_GT(graph.edge_count(), 50'000u);
  EXPECT_LT(graph.edge_count(), 80'000u);
  EXPECT_TRUE(graph.reverse_adjacency_is_mapped());
  EXPECT_TRUE(graph.main_component_is_mapped());
  // Counts main-component nodes through the reader. The count must equal the number the build
  // reported and exceed 95 percent of all nodes.
  std::uint32_t members = 0;
  for (NodeIndex n = 0; n < graph.node_count(); ++n) {
    members += graph.in_main_component(n) ? 1u : 0u;
  }
  EXPECT_EQ(members, summary_->main_component_nodes);
  EXPECT_GT(members, graph.node_count() * 95 / 100);
  EXPECT_GT(graph.restriction_pairs().size(), 50u);
  EXPECT_GT(summary_->restrictions.used, 60u);
}

TEST_F(SampleRegionTest, EdgeAttributesLabelsAndElevations) {
  const MappedGraph& graph = *graph_;
  std::uint32_t named = 0;
  std::uint32_t with_ref = 0;
  std::uint32_t in_liechtenstein = 0;
  std::uint32_t with_elevation = 0;
  std::uint32_t tunnels = 0;
  std::uint32_t zero_length = 0;
  // One pass counts edge properties, which are then checked against fractions of the edge count.
  // For example, with 60,000 edges more than 30,000 must be named and more than 59,400 must carry
  // an elevation.
  for (std::uint32_t e = 0; e < graph.edge_count(); ++e) {
    const auto edge = graph.edge(e);
    // Every edge in the graph must carry a road class.
    ASSERT_TRUE(edge.highway) << e;
    named += graph.name_label_utf8(edge.name_label).has_value() ? 1u : 0u;
    with_ref += graph.ref_label_utf8(edge.ref_label).has_value() ? 1u : 0u;
    in_liechtenstein += edge.country == "LI" ? 1u : 0u;
    tunnels += edge.flag_bit1 ? 1u : 0u;
    if (edge.has_elevation) {
      ++with_elevation;
      // The country lies between the Rhine valley (about 430 m) and its mountain roads.
      ASSERT_GT(edge.elevation_from_m, 400.0f) << e;
      ASSERT_LT(edge.elevation_from_m, 2100.0f) << e;
    }
    ASSERT_GE(edge.length_m, 0.0f) << e;
    // Only distinct nodes drawn at (almost) the same spot give edges below a decimetre.
    zero_length += edge.length_m == 0.0f ? 1u : 0u;
  }
  EXPECT_LT(zero_length, 20u);
  const std::uint32_t edges = graph.edge_count();
  EXPECT_GT(named, edges / 2);
  EXPECT_GT(with_ref, 1000u);
  EXPECT_GT(in_liechtenstein, edges * 95 / 100);
  EXPECT_GT(with_elevation, edges * 99 / 100);
  EXPECT_GT(tunnels, 0u);
  EXPECT_TRUE(graph.has_destination_pool());
  EXPECT_TRUE(graph.has_exit_pool());
}

TEST_F(SampleRegionTest, JunctionKinds) {
  std::uint32_t roundabouts = 0;
  std::uint32_t forks = 0;
  // Counts nodes of the two junction kinds over the whole graph; only lower bounds are checked.
  for (NodeIndex n = 0; n < graph_->node_count(); ++n) {
    roundabouts += graph_->node_junction_kind(n) == junction::kRoundabout ? 1u : 0u;
    forks += graph_->node_junction_kind(n) == junction::kFork ? 1u : 0u;
  }
  EXPECT_GT(roundabouts, 20u);
  EXPECT_GT(forks, 10u);
}

TEST_F(SampleRegionTest, EveryNodeIsFoundAtItsOwnPosition) {
  const MappedGraph& graph = *graph_;
  // The predicate accepts every node, so searching at a node's own position within 1 m must find a
  // node at distance exactly 0: the node itself or another at the same spot.
  const auto any_node = [](NodeIndex) { return true; };
  for (NodeIndex n = 0; n < graph.node_count(); ++n) {
    const auto position = graph.node_lat_lon(n);
    const auto found = tarnvel_routing::find_nearest(graph, any_node, position.lat, position.lon, 1.0);
    ASSERT_TRUE(found) << "node " << n;
    ASSERT_EQ(found->distance_m, 0.0) << "node " << n;
  }
}

TEST_F(SampleRegionTest, KnownPlacesSnapToRoutableNodesNearby) {
  const struct {
    const char* place;
    double lat;
    double lon;
  } places[] = {
      {"Vaduz, Städtle", 47.1395, 9.5222}, {"Schaan, Landstrasse", 47.1652, 9.5094},
      {"Balzers", 47.0665, 9.5030},        {"Triesenberg", 47.1180, 9.5430},
      {"Malbun", 47.1020, 9.6090},         {"Eschen", 47.2110, 9.5220},
      {"Ruggell", 47.2380, 9.5270},
  };
  for (const auto& place : places) {
    // Each place must have a routable node within 50 m.
    const auto snapped = tarnvel_routing::find_nearest_routable(*graph_, place.lat, place.lon, 50.0);
    EXPECT_TRUE(snapped) << place.place;
  }
}

// Length of a node path over the graph's edges; none when two
// consecutive nodes are not joined by an edge.
std::optional<double> path_length_m(const MappedGraph& graph, const std::vector<std::uint32_t>& nodes) {
  double length = 0.0;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const auto out = graph.out_edges(nodes[i - 1]);
    // When two nodes are joined by more than one edge, the length of the first one found is used.
    const auto edge =
        std::find_if(out.begin(), out.end(), [&](auto e) { return graph.edge(e).target == nodes[i]; });
    if (edge == out.end()) {
      return std::nullopt;
    }
    length += graph.edge(*edge).length_m;
  }
  return length;
}

TEST_F(SampleRegionTest, RoutesAcrossTheCountry) {
  const struct {
    const char* trip;
    double from_lat, from_lon, to_lat, to_lon;
  } trips[] = {
      {"Balzers -> Ruggell", 47.0665, 9.5030, 47.2380, 9.5270},
      {"Vaduz -> Malbun", 47.1395, 9.5222, 47.1020, 9.6090},
      {"Schaan -> Eschen", 47.1652, 9.5094, 47.2110, 9.5220},
  };
  const auto profile =
      tarnvel_routing::RoutingProfile(tarnvel_routing::CarProfile::with_builtin_tables("car", false));
  for (const auto& trip : trips) {
    SCOPED_TRACE(trip.trip);
    const auto from = tarnvel_routing::find_nearest_routable(*graph_, trip.from_lat, trip.from_lon, 50.0);
    const auto to = tarnvel_routing::find_nearest_routable(*graph_, trip.to_lat, trip.to_lon, 50.0);
    ASSERT_TRUE(from && to);
    const auto result = tarnvel_routing::find_route_with_approach(*graph_, from->node, to->node, profile,
                                                                  2'000'000, std::nullopt);
    // The result is a variant: a RoutePath on success, otherwise a RouteFindError whose message is
    // printed.
    const auto* path = std::get_if<tarnvel_routing::RoutePath>(&result);
    ASSERT_NE(path, nullptr) << std::get<tarnvel_routing::RouteFindError>(result).message();
    // The length is summed from stored edge lengths; consecutive route nodes with no joining edge
    // make this return empty and fail the test.
    const auto length = path_length_m(*graph_, path->nodes);
    ASSERT_TRUE(length);
    const double crow_flies = common::haversine_m(trip.from_lat, trip.from_lon, trip.to_lat, trip.to_lon);
    // The route must be at least 90 percent of, and under twice, the straight-line distance; for
    // 10 km straight-line it must lie between 9 and 20 km.
    EXPECT_GT(*length, crow_flies * 0.9);
    EXPECT_LT(*length, crow_flies * 2.0);
  }
}

TEST_F(SampleRegionTest, ChargersLoadWithTheChargerReader) {
  // The charger file written during the build must load with the charger reader, match the count
  // in the build summary, contain at least three fast DC chargers and keep every latitude between
  // 47.0 and 47.3.
  const auto chargers =
      routing_store::load_charger_overlay_records(dir_->path() / "liechtenstein.chargers.json");
  ASSERT_TRUE(chargers) << common::to_string(chargers.error());
  EXPECT_EQ(chargers->size(), summary_->chargers);
  EXPECT_GE(chargers->size(), 10u);
  const auto fast_dc =
      std::count_if(chargers->begin(), chargers->end(), [](const auto& c) { return c.is_fast_dc; });
  EXPECT_GE(fast_dc, 3);
  for (const auto& charger : *chargers) {
    EXPECT_GT(charger.lat, 47.0);
    EXPECT_LT(charger.lat, 47.3);
  }
}

}  // namespace
}  // namespace graph_builder::testing
