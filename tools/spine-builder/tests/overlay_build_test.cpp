/*
 * Runs build_overlay end to end and checks its statistics. The built contents go through
 * OverlayWriter and SpineOverlay::from_bytes, and routes over that overlay are compared with the
 * plain router. Option validation is also checked, as is the progress reporter's output for
 * terminals and plain streams. Each test builds its overlay from one of the shared test graphs
 * with 1 km cells, so the figures follow the diagrams in builder_test_support.hpp.
 */
#include "spine_overlay/builder/overlay_build.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder_test_support.hpp"
#include "spine_overlay/overlay.hpp"
#include "spine_overlay/route.hpp"
#include "tarnvel_routing/router.hpp"

namespace spine_overlay::builder {
namespace {

using tarnvel_routing::EvConfig;
using tarnvel_routing::EvProfile;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing::open_graph;

constexpr std::uint64_t kMaxSteps = 1'000'000;

// 1 km cells give the four clusters the corridor diagrams assume; two threads exercise the
// parallel candidate search.
BuildOptions corridor_options() {
  BuildOptions options;
  options.cell_size_m = testing::kCorridorCellM;
  options.threads = 2;
  return options;
}

// A failed build is reported and then value() stops the test, so callers get only successful
// builds.
BuiltOverlay build(const MappedGraph& graph, const BuildOptions& options) {
  auto progress = common::Progress::silent();
  auto built = build_overlay(graph, options, progress);
  EXPECT_TRUE(built.ok()) << common::to_string(built.error());
  return std::move(built).value();
}

// Writes the contents to bytes and reads them back, so every check goes through the file format.
SpineOverlay open_overlay(const OverlayContents& contents) {
  auto overlay = SpineOverlay::from_bytes(OverlayWriter(contents).bytes(), contents.graph);
  EXPECT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  return std::move(overlay).value();
}

// Starts from the default EV configuration and marks one country's tolls as avoided.
RoutingProfile ev_avoiding(const char* country) {
  EvProfile profile = EvProfile::from_config(EvConfig{});
  profile.toll_avoidance.emplace(country, true);
  return profile;
}

TEST(OverlayBuildTest, CorridorOverlayFileAndFigures) {
  const BuiltTestGraph built = testing::toll_corridor();
  const MappedGraph graph = open_graph(built);
  const BuiltOverlay overlay_built = build(graph, corridor_options());

  const BuildStats& stats = overlay_built.stats;
  // The 12 main-road nodes are a to l; t and u are residential.
  EXPECT_EQ(stats.main_road_nodes, 12u);
  EXPECT_EQ(stats.clusters, 4u);
  // Neighbouring clusters pair both ways, 0↔1, 1↔2 and 2↔3, which makes 6.
  EXPECT_EQ(stats.cluster_pairs, 6u);
  EXPECT_EQ(stats.pairs_without_route, 2u);  // to and from the cluster behind the closed road
  EXPECT_EQ(stats.pairs_over_step_limit, 0u);
  // One toll-free alternative each for 1→2 and 2→1 across f-g.
  EXPECT_EQ(stats.toll_free_alternatives, 2u);
  EXPECT_EQ(stats.off_main_shortcuts_dropped, 0u);
  // 6 pairs − 2 without a route + 2 toll-free alternatives = 6.
  EXPECT_EQ(stats.candidates, 6u);
  EXPECT_EQ(stats.clusters_outside_largest_component, 1u);

  const SpineOverlay overlay = open_overlay(overlay_built.contents);
  ASSERT_EQ(overlay.cluster_count(), 4u);
  const auto b = graph.node_lat_lon(built.node("b"));
  // A cluster's coordinate is its representative's position, here b's for cluster 0.
  EXPECT_EQ(overlay.cluster_coordinate(0), (ClusterCoordinate{b.lat, b.lon}));
  EXPECT_EQ(overlay.cluster_of_node(built.node("e")), 1u);
  // t is not a member of any cluster.
  EXPECT_EQ(overlay.cluster_of_node(built.node("t")), std::nullopt);
  // Candidates by source cluster: 0→1, 1→0, 1→2 tolled and toll-free, 2→1 likewise.
  EXPECT_THAT(overlay.adjacency(1),
              ElementsAre(AdjacencyPair{0, 1}, AdjacencyPair{2, 2}, AdjacencyPair{2, 3}));
  // Cluster 3 is cut off by the closed road, so it has no outgoing candidate.
  EXPECT_TRUE(overlay.adjacency(3).empty());
  ASSERT_EQ(overlay.portals().size(), 6u);
  // Candidate k uses portal k, which starts at the candidate's entry node.
  for (std::uint32_t k = 0; k < overlay.candidate_count(); ++k) {
    const Candidate candidate = *overlay.candidate(k);
    EXPECT_EQ(candidate.source_portal, k);
    EXPECT_EQ(overlay.portals()[k].tail_node, candidate.entry_node);
  }
}

TEST(OverlayBuildTest, AvoidedTollsSendTheSpineRouteOverTheTollFreeCandidate) {
  const BuiltTestGraph built = testing::toll_corridor();
  const MappedGraph graph = open_graph(built);
  const SpineOverlay overlay = open_overlay(build(graph, corridor_options()).contents);
  const auto route = [&](const RoutingProfile& profile) {
    // Routes from a to i, past the toll edge.
    auto found = try_spine_global_route(graph, overlay, profile, built.node("a"), built.node("i"), kMaxSteps);
    EXPECT_TRUE(found.ok()) << common::to_string(found.error());
    return std::move(found).value().path;
  };
  // The default profile takes the tolled f-g. Avoiding CH tolls makes the route use the toll-free
  // candidate through t.
  EXPECT_THAT(route(EvProfile::from_config(EvConfig{})), Not(Contains(built.node("t"))));
  EXPECT_THAT(route(ev_avoiding("CH")), Contains(built.node("t")));
}

TEST(OverlayBuildTest, StitchedRoutesKeepToTheCarriagewayOfTheirDirection) {
  // Each cluster's representative lies on one carriageway; a route the
  // other way must not turn to it.
  const BuiltTestGraph built = testing::dual_carriageway();
  const MappedGraph graph = open_graph(built);
  const BuiltOverlay overlay_built = build(graph, corridor_options());
  EXPECT_EQ(overlay_built.stats.clusters, 4u);
  // With twins on the road back no candidate turns round at an end of the
  // corridor: anchors of neighbouring clusters are at most 1050 m apart,
  // plus the 200 m link at the eastern end.
  for (const Candidate& candidate : overlay_built.contents.candidates) {
    EXPECT_LE(candidate.car_distance_cost, 1251.0F)
        << candidate.source_cluster << " to " << candidate.target_cluster;
  }
  const SpineOverlay overlay = open_overlay(overlay_built.contents);
  const RoutingProfile profile = EvProfile::from_config(EvConfig{});
  // In both directions the spine route must match the direct route node for node, with costs
  // within a relative 1e-6.
  for (const auto& [from, to] : {std::pair{"a", "j"}, std::pair{"t", "k"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    auto spine = try_spine_global_route(graph, overlay, profile, built.node(from), built.node(to), kMaxSteps);
    ASSERT_TRUE(spine.ok()) << common::to_string(spine.error());
    auto direct = tarnvel_routing::find_route_with_approach(graph, built.node(from), built.node(to), profile,
                                                            kMaxSteps, std::nullopt);
    const auto& direct_path = std::get<tarnvel_routing::RoutePath>(direct);
    EXPECT_EQ(spine->path, direct_path.nodes);
    EXPECT_NEAR(spine->cost, direct_path.cost, 1e-6 * direct_path.cost);
  }
}

TEST(OverlayBuildTest, RejectsBadOptions) {
  const BuiltTestGraph built = testing::toll_corridor();
  const MappedGraph graph = open_graph(built);
  struct Case {
    void (*change)(BuildOptions&);
    const char* message;
  };
  // Each case changes one option. The messages echo the bad value, and NaN prints as "nan".
  const Case cases[] = {
      {[](BuildOptions& o) { o.cell_size_m = 0.0; }, "cell size must be a positive number of metres, not 0"},
      {[](BuildOptions& o) { o.cell_size_m = std::numeric_limits<double>::quiet_NaN(); },
       "cell size must be a positive number of metres, not nan"},
      {[](BuildOptions& o) { o.max_steps = 0; }, "the step limit must be at least 1"},
      {[](BuildOptions& o) { o.off_main.max_off_main_share = 1.5; },
       "the off-main share must lie between 0 and 1"},
      {[](BuildOptions& o) { o.off_main.detour_factor = 0.5; }, "the detour factor must be at least 1"},
      {[](BuildOptions& o) {
         o.main_classes = {"motorway", "autobahn"};
       },
       "unknown road class \"autobahn\""},
  };
  for (const Case& c : cases) {
    BuildOptions options = corridor_options();
    c.change(options);
    auto progress = common::Progress::silent();
    auto built_overlay = build_overlay(graph, options, progress);
    ASSERT_FALSE(built_overlay.ok()) << c.message;
    EXPECT_EQ(built_overlay.error().message(), c.message);
  }
}

TEST(BuildProgressTest, BarOnATerminalSummaryLinesElsewhere) {
  std::ostringstream plain_out;
  // Starts a hand-driven clock at its epoch, so elapsed times in the output are exact.
  common::Progress::Clock::time_point now{};
  common::Progress plain(plain_out, false, kOverlayBuildProgressStyle, [&now] { return now; });
  plain.start_phase("candidate searches", 40);
  plain.advance(8);  // within the first 3 s: no line
  now += std::chrono::seconds(4);
  plain.advance(4);
  plain.advance(2);   // the same tenth: no second line
  plain.advance(26);  // complete: the summary says the rest
  plain.finish_phase("40 candidates");
  // The 4 s point reports 12 of 40 = 30%. The summary gives the 4.0 s since the phase began.
  EXPECT_EQ(plain_out.str(),
            "candidate searches: 30% (12 of 40)\n"
            "candidate searches: 40 candidates (4.0 s)\n");

  std::ostringstream terminal_out;
  // The terminal reporter shares the clock, which already reads 4 s. Its phase starts then, so its
  // summary shows 0.0 s.
  common::Progress terminal(terminal_out, true, kOverlayBuildProgressStyle, [&now] { return now; });
  terminal.start_phase("candidate searches", 4);
  terminal.advance(4);
  terminal.finish_phase("4 candidates");
  // The bar is redrawn after a carriage return, and the summary first clears the line with the
  // escape sequence "\033[K".
  EXPECT_EQ(terminal_out.str(),
            "\rcandidate searches       [##############################] 100%  4/4"
            "\r\033[Kcandidate searches: 4 candidates (0.0 s)\n");
}

}  // namespace
}  // namespace spine_overlay::builder
