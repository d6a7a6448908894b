// The bundled sample region end to end: the graph and overlay the test run
// built with both builders as a user runs them (and what the overlay
// builder printed), then a trip through the country planned over the
// overlay.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvex_router/spine.hpp"
#include "orvex_router/spine_plan.hpp"
#include "spine_overlay/route.hpp"
#include "spine_overlay/stitch.hpp"

namespace spine_overlay::builder {
namespace {

using orvex_router::LegEndpoint;
using orvex_router::SpineRoutingContext;
using ::testing::HasSubstr;

// Step limit shared by the planner and the spine search below; the direct search uses the router's
// own kDirectSearchMaxSteps instead.
constexpr std::uint64_t kSpineMaxSteps = 30'000'000;

// Loads the builder's printed text and the routing context once for the whole suite; they are held
// by raw pointers because the static members live across tests and are freed in TearDownTestSuite.
class SpineSampleRegionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream printed(ORVEX_SAMPLE_SPINE_BUILD_OUTPUT);
    // An ASSERT in SetUpTestSuite only returns from this function, so a missing file leaves
    // context_ null and SetUp then fails each test instead of dereferencing it.
    ASSERT_TRUE(printed) << ORVEX_SAMPLE_SPINE_BUILD_OUTPUT;
    std::ostringstream text;
    text << printed.rdbuf();
    spine_build_output_ = new std::string(text.str());
    auto context = SpineRoutingContext::load(ORVEX_SAMPLE_GRAPH, ORVEX_SAMPLE_OVERLAY);
    ASSERT_TRUE(context.ok()) << common::to_string(context.error());
    context_ = new SpineRoutingContext(std::move(context).value());
  }
  static void TearDownTestSuite() {
    delete context_;
    delete spine_build_output_;
  }
  // Turns a failed suite load into a clear failure of every test rather than a null dereference.
  void SetUp() override { ASSERT_NE(context_, nullptr) << "the sample region did not load"; }

  static std::string* spine_build_output_;
  static SpineRoutingContext* context_;
};

// Null until SetUpTestSuite loads the region, which is what SetUp checks.
std::string* SpineSampleRegionTest::spine_build_output_ = nullptr;
SpineRoutingContext* SpineSampleRegionTest::context_ = nullptr;

// Both counters in the builder's report must read 0: every cluster lies in the largest connected
// part and every cluster pair got a route.
TEST_F(SpineSampleRegionTest, OverlayCoversTheCountryInOnePiece) {
  EXPECT_THAT(*spine_build_output_, HasSubstr("clusters outside the largest connected part: 0\n"));
  EXPECT_THAT(*spine_build_output_, HasSubstr("pairs without route: 0\n"));
  EXPECT_GE(context_->overlay().cluster_count(), 8u);
}

// Checks one trip three ways: the full plan, the chain of clusters in the macro search, and the
// spine route against a direct road search.
TEST_F(SpineSampleRegionTest, TripThroughTheCountryFollowsTheSkeleton) {
  // Ruggell in the north to Balzers in the south, about 20 km apart.
  const LegEndpoint ruggell{47.2390, 9.5270, std::nullopt};
  const LegEndpoint balzers{47.0660, 9.5030, std::nullopt};
  const auto profile = tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{});
  const auto& graph = context_->graph();
  const auto& overlay = context_->overlay();

  auto plan =
      orvex_router::plan_route_extras_with_hints(profile, kSpineMaxSteps, context_, ruggell, balzers, 60.0);
  ASSERT_TRUE(plan.ok()) << common::to_string(plan.error());
  // Road distance must be 18 to 30 km for points about 20 km apart, which excludes both a straight
  // line and a large detour.
  EXPECT_GT(plan->distance_m, 18'000.0);
  EXPECT_LT(plan->distance_m, 30'000.0);

  // Snaps each end to a routable node within 5000 m and assumes the snap succeeds for these
  // in-country points.
  const auto start = *snap_global_routable(graph, ruggell.lat, ruggell.lon, 5000.0);
  const auto end = *snap_global_routable(graph, balzers.lat, balzers.lon, 5000.0);
  const auto start_cluster = overlay.cluster_of_node(*nearest_skeleton_node(graph, overlay, start));
  const auto end_cluster = overlay.cluster_of_node(*nearest_skeleton_node(graph, overlay, end));
  const auto macro = macro_dijkstra(overlay, graph, profile, *start_cluster, *end_cluster);
  ASSERT_TRUE(macro);
  // At least five clusters on the macro route, so the trip really crosses the overlay instead of
  // staying inside one cluster.
  EXPECT_GE(macro->clusters.size(), 5u);

  auto spine = try_spine_global_route(graph, overlay, profile, start, end, kSpineMaxSteps);
  ASSERT_TRUE(spine.ok()) << common::to_string(spine.error());
  auto direct = route_leg(graph, profile, start, end, orvex_router::kDirectSearchMaxSteps, std::nullopt);
  ASSERT_TRUE(direct.ok()) << common::to_string(direct.error());
  // The spine route may cost at most 25% more than the direct search, so a direct cost of 1000
  // allows up to 1250; the full plan must not cost more than direct at all.
  EXPECT_LE(spine->cost, 1.25 * direct->cost);
  EXPECT_LE(plan->cost, direct->cost);
}

}  // namespace
}  // namespace spine_overlay::builder
