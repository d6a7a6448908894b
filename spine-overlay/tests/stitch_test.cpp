#include "spine_overlay/stitch.hpp"

#include <gtest/gtest.h>

#include "chain_overlay_fixture.hpp"
#include "spine_overlay/path_metrics.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::CarProfile;
using tarnvel_routing::RoutingProfile;

const RoutingProfile kShortest = CarProfile::with_builtin_tables("shortest", true);

using Fixture = test_fixtures::ChainOverlay;
constexpr auto make_fixture = test_fixtures::make_chain_overlay;

TEST(StitchTest, FiveLegsJoinedWithTheirCostsAdded) {
  const Fixture f = make_fixture();
  auto piece =
      stitch_spine_route(f.graph, f.overlay, kShortest, f.node("a"), f.node("f"), {0, 1, 2}, {0, 1}, 1000);
  ASSERT_TRUE(piece.ok()) << common::to_string(piece.error());
  // The leg b → c arrives at b from a, where a→b→c is forbidden: it takes
  // the detour over x.
  const std::vector<std::uint32_t> expected{f.node("a"), f.node("b"), f.node("x"), f.node("c"),
                                            f.node("d"), f.node("e"), f.node("f")};
  EXPECT_EQ(piece->nodes, expected);
  // Shortest mode: each leg costs its metres, so the legs' costs add up to
  // the length of the joined path.
  EXPECT_DOUBLE_EQ(piece->cost, graph_path_length_m_pub(f.graph, expected));

  // The five legs, each arriving from where the previous one came from:
  // their search steps add up too.
  struct Leg {
    const char* from;
    const char* to;
    std::optional<const char*> approach;
  };
  const Leg legs[] = {
      {"a", "b", std::nullopt}, {"b", "c", "a"}, {"c", "d", "x"}, {"d", "e", "c"}, {"e", "f", "d"}};
  std::uint64_t steps = 0;
  for (const Leg& leg : legs) {
    const auto approach =
        leg.approach ? std::optional(f.graph.node_osm_id(f.node(*leg.approach))) : std::nullopt;
    auto found = route_leg(f.graph, kShortest, f.node(leg.from), f.node(leg.to), 1000, approach);
    ASSERT_TRUE(found.ok()) << leg.from << leg.to;
    steps += found->steps;
  }
  EXPECT_EQ(piece->steps, steps);
}

TEST(StitchTest, SingleClusterIsOneSearchWithoutApproach) {
  const Fixture f = make_fixture();
  auto piece = stitch_spine_route(f.graph, f.overlay, kShortest, f.node("a"), f.node("c"), {0}, {}, 1000);
  ASSERT_TRUE(piece.ok());
  // The route starts at a, so the forbidden turn at b applies: over x.
  EXPECT_EQ(piece->nodes, (std::vector<std::uint32_t>{f.node("a"), f.node("b"), f.node("x"), f.node("c")}));
}

TEST(StitchTest, Errors) {
  const Fixture f = make_fixture();
  struct Case {
    std::vector<std::uint32_t> clusters;
    std::vector<std::uint32_t> candidates;
    std::uint64_t max_steps;
    std::string error;
  };
  const Case cases[] = {
      {{}, {}, 1000, "empty cluster path"},
      {{0, 1, 2}, {0}, 1000, "cluster path length 3 does not match 1 hops"},
      {{0, 1}, {7}, 1000, "invalid candidate index 7"},
      {{0, 1, 2}, {0, 1}, 1, tarnvel_routing::RouteFindError::step_budget(1).message()},
  };
  for (const Case& c : cases) {
    auto piece = stitch_spine_route(f.graph, f.overlay, kShortest, f.node("a"), f.node("f"), c.clusters,
                                    c.candidates, c.max_steps);
    ASSERT_FALSE(piece.ok());
    EXPECT_EQ(common::to_string(piece.error()), c.error);
  }
}

}  // namespace
}  // namespace spine_overlay
