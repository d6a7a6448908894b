#include "tarnvel_routing/router.hpp"

#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.hpp"
#include "router_test_graph.hpp"

namespace tarnvel_routing {
namespace {

using testing::TestGraph;
using testing::TestNode;

const RoutingProfile kShortest = CarProfile::with_builtin_tables("shortest", /*shortest=*/true);

enum class Lists { none, pairs, triples };

// Gives the graph an irrelevant restriction of the requested kind, which
// selects the search strategy: pairs → turn-aware, triples only →
// triple-aware, none → bidirectional.
void add_inert_restriction(TestGraph& graph, Lists lists) {
  if (lists == Lists::pairs) {
    graph.pairs.push_back({0xFFFFFFF0u, 0xFFFFFFF1u});
  } else if (lists == Lists::triples) {
    graph.triples.push_back({-1, -2, -3});
  }
}

// 0 — 1 — 2 — 3 along the equator, 100 m apart.
TestGraph line_graph(Lists lists, std::uint8_t middle_access = 0) {
  TestGraph graph;
  for (int i = 0; i < 4; ++i) {
    graph.nodes.push_back({0.0, 0.0009 * i});
  }
  graph.add_two_way(0, 1);
  graph.add_two_way(1, 2, middle_access);
  graph.add_two_way(2, 3);
  add_inert_restriction(graph, lists);
  return graph;
}

RoutePath expect_path(const RouteResult& result) {
  if (const auto* error = std::get_if<RouteFindError>(&result)) {
    ADD_FAILURE() << "no path: " << error->message();
    return {};
  }
  return std::get<RoutePath>(result);
}

RouteFindError expect_error(const RouteResult& result) {
  if (std::holds_alternative<RoutePath>(result)) {
    ADD_FAILURE() << "unexpected path";
    return RouteFindError::no_route();
  }
  return std::get<RouteFindError>(result);
}

TEST(RouterTest, ErrorTexts) {
  EXPECT_EQ(RouteFindError::no_route().message(),
            "No drivable route found between these points on the loaded map (disconnected network or "
            "impassable roads).");
  EXPECT_EQ(RouteFindError::step_budget(2000000).message(),
            "Route search hit the step budget (2000000). The trip may be too long for this limit\u2014try "
            "increasing MaxSteps or splitting into shorter legs.");
}

TEST(RouterTest, StartEqualsEnd) {
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    TestGraph fixture = line_graph(lists);
    const MappedGraph graph = fixture.build();
    const RoutePath path = expect_path(find_route_with_approach(graph, 2, 2, kShortest, 100, std::nullopt));
    EXPECT_EQ(path.nodes, std::vector<std::uint32_t>{2});
    EXPECT_EQ(path.cost, 0.0);
    EXPECT_EQ(path.steps, 1u);
  }
}

TEST(RouterTest, ZeroStepBudget) {
  std::ostringstream captured;
  common::logging::install(common::logging::LevelFilter::info(),
                           std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));

  TestGraph unrestricted = line_graph(Lists::none);
  const MappedGraph bidirectional = unrestricted.build();
  const RoutePath same =
      expect_path(find_route_with_approach(bidirectional, 1, 1, kShortest, 0, std::nullopt));
  EXPECT_EQ(same.nodes, std::vector<std::uint32_t>{1});
  EXPECT_EQ(same.cost, 0.0);
  EXPECT_EQ(expect_error(find_route_with_approach(bidirectional, 0, 3, kShortest, 0, std::nullopt)),
            RouteFindError::step_budget(0));
  const std::string log = captured.str();
  EXPECT_NE(log.find("INFO tarnvel_routing::router: Route search hit step limit (0 steps)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("INFO tarnvel_routing::router: Forward search DID reach end node with cost=0.0, using "
                     "forward-only path"),
            std::string::npos)
      << log;
  common::logging::install(common::logging::LevelFilter::info());

  // The state-based searches fail before their first pop, even when start = end.
  for (const Lists lists : {Lists::pairs, Lists::triples}) {
    TestGraph fixture = line_graph(lists);
    const MappedGraph graph = fixture.build();
    EXPECT_EQ(expect_error(find_route_with_approach(graph, 1, 1, kShortest, 0, std::nullopt)),
              RouteFindError::step_budget(0));
  }
}

TEST(RouterTest, StepBudgetStopsTheStateSearchesBeforeTheEnd) {
  for (const Lists lists : {Lists::pairs, Lists::triples}) {
    TestGraph fixture = line_graph(lists);
    const MappedGraph graph = fixture.build();
    const RoutePath full = expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt));
    EXPECT_EQ(expect_error(find_route_with_approach(graph, 0, 3, kShortest, full.steps - 1, std::nullopt)),
              RouteFindError::step_budget(full.steps - 1));
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 3, kShortest, full.steps, std::nullopt)).nodes,
              full.nodes);
  }
}

TEST(RouterTest, RestrictedAccessNearTheEndsOnly) {
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    SCOPED_TRACE(static_cast<int>(lists));
    // Access 4 between 1 and 2: closed in the middle of a route…
    TestGraph destination_only = line_graph(lists, 4);
    const MappedGraph graph = destination_only.build();
    EXPECT_EQ(expect_error(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt)),
              RouteFindError::no_route());
    // …free as the first edge of the route, and as the last.
    const double expected = destination_only.great_circle_m(1, 2) + destination_only.great_circle_m(2, 3);
    const RoutePath leaving =
        expect_path(find_route_with_approach(graph, 1, 3, kShortest, 1000, std::nullopt));
    EXPECT_EQ(leaving.nodes, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(leaving.cost, expected);
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 2, kShortest, 1000, std::nullopt)).nodes,
              (std::vector<std::uint32_t>{0, 1, 2}));

    // Access 2 away from both ends costs ten times the edge.
    TestGraph private_road = line_graph(lists, 2);
    const MappedGraph penalised = private_road.build();
    const RoutePath through =
        expect_path(find_route_with_approach(penalised, 0, 3, kShortest, 1000, std::nullopt));
    EXPECT_DOUBLE_EQ(through.cost, private_road.great_circle_m(0, 1) +
                                       10.0 * private_road.great_circle_m(1, 2) +
                                       private_road.great_circle_m(2, 3));

    // Access 5 … 7 is never used.
    for (const std::uint8_t closed : {std::uint8_t{5}, std::uint8_t{6}, std::uint8_t{7}}) {
      TestGraph closed_road = line_graph(lists, closed);
      const MappedGraph closed_graph = closed_road.build();
      EXPECT_EQ(expect_error(find_route_with_approach(closed_graph, 1, 2, kShortest, 1000, std::nullopt)),
                RouteFindError::no_route());
    }
  }
}

TEST(RouterTest, RestrictedAreaGrowsOverAccessOneToFour) {
  TestGraph fixture = line_graph(Lists::none, 3);
  fixture.edges.push_back({3, 0, 4});  // 3 → 0 closes the ring for the area walk
  const MappedGraph graph = fixture.build();
  EXPECT_EQ(private_island_from(graph, 1), (RestrictedArea{1, 2}));
  EXPECT_EQ(private_island_from(graph, 0), (RestrictedArea{0}));
  EXPECT_EQ(private_island_from(graph, 3), (RestrictedArea{3, 0}));
  EXPECT_TRUE(edge_is_terminus({1}, {7}, 0, 1));
  EXPECT_TRUE(edge_is_terminus({1}, {7}, 7, 5));
  EXPECT_FALSE(edge_is_terminus({1}, {7}, 2, 3));
}

// Start 0, end 3: the short way 0 → 2 → 3 and the detour 0 → 1 → 2 → 3.
TestGraph fork_graph() {
  TestGraph graph;
  graph.nodes = {{0.0, 0.0}, {0.0005, 0.0005}, {0.0, 0.001}, {0.0, 0.002}};
  graph.edges = {{0, 1}, {0, 2}, {1, 2}, {2, 3}};
  return graph;
}

TEST(RouterTest, RestrictionPairForbidsOnlyTheTurnFromItsEdge) {
  TestGraph fixture = fork_graph();
  fixture.pairs.push_back({fixture.edge_index(0, 2), fixture.edge_index(2, 3)});
  const MappedGraph graph = fixture.build();
  const RoutePath path = expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt));
  EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{0, 1, 2, 3}));

  TestGraph unrestricted = fork_graph();
  add_inert_restriction(unrestricted, Lists::pairs);
  const MappedGraph open = unrestricted.build();
  EXPECT_EQ(expect_path(find_route_with_approach(open, 0, 3, kShortest, 1000, std::nullopt)).nodes,
            (std::vector<std::uint32_t>{0, 2, 3}));
}

TEST(RouterTest, TripleForbidsPassingItsViaNodeFromItsFirstNode) {
  for (const Lists lists : {Lists::pairs, Lists::triples}) {
    TestGraph fixture = fork_graph();
    fixture.triples.push_back({TestGraph::osm_id(0), TestGraph::osm_id(2), TestGraph::osm_id(3)});
    add_inert_restriction(fixture, lists);
    const MappedGraph graph = fixture.build();
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt)).nodes,
              (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // From 1 the same turn at 2 is allowed.
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 1, 3, kShortest, 1000, std::nullopt)).nodes,
              (std::vector<std::uint32_t>{1, 2, 3}));
  }
}

TEST(RouterTest, ApproachAppliesTriplesAtTheStart) {
  for (const Lists lists : {Lists::pairs, Lists::triples}) {
    TestGraph fixture = fork_graph();
    fixture.edges.push_back({1, 0});  // so that 1 → 0 is an incoming edge of 0
    fixture.triples.push_back({TestGraph::osm_id(1), TestGraph::osm_id(0), TestGraph::osm_id(2)});
    add_inert_restriction(fixture, lists);
    const MappedGraph graph = fixture.build();
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, TestGraph::osm_id(1))).nodes,
              (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt)).nodes,
              (std::vector<std::uint32_t>{0, 2, 3}));
  }
}

// u at the origin with an approach from p to the west (bearing 90 into u)
// and further roads to the north and to `turn_deg` degrees off the incoming
// direction; with `third_road` false u has only two outgoing edges.
struct TurnFixture {
  TestGraph graph;
  static constexpr NodeIndex kU = 0, kP = 1, kNorth = 2, kTarget = 3;
};

TurnFixture turn_fixture(double turn_deg, bool third_road) {
  TurnFixture fixture;
  const TestNode u{0.0, 0.0};
  fixture.graph.nodes = {
      u, {0.0, -0.001}, {0.001, 0.0}, testing::destination_point(u, 90.0 + turn_deg, 100.0)};
  auto& edges = fixture.graph.edges;
  edges = {{TurnFixture::kU, TurnFixture::kTarget}, {TurnFixture::kU, TurnFixture::kP}};
  if (third_road) {
    edges.push_back({TurnFixture::kU, TurnFixture::kNorth});
  }
  edges.push_back({TurnFixture::kP, TurnFixture::kU});  // the north road is a dead end: no way round the turn
  add_inert_restriction(fixture.graph, Lists::pairs);
  return fixture;
}

TEST(RouterTest, TurnBackPenaltyNeedsAnIncomingEdgeAThreeWayNodeAndMoreThan150Degrees) {
  struct Case {
    double turn_deg;
    bool third_road;
    bool with_approach;
    double penalty;
  };
  const Case cases[] = {
      {180.0, true, true, 500.0}, {150.1, true, true, 500.0}, {151.0, true, true, 500.0},
      {149.9, true, true, 0.0},   {90.0, true, true, 0.0},    {180.0, false, true, 0.0},
      {180.0, true, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.turn_deg) + (c.third_road ? " three-way" : " two-way") +
                 (c.with_approach ? " approach" : ""));
    TurnFixture fixture = turn_fixture(c.turn_deg, c.third_road);
    const MappedGraph graph = fixture.graph.build();
    const std::optional<std::int64_t> approach =
        c.with_approach ? std::optional<std::int64_t>(TestGraph::osm_id(TurnFixture::kP)) : std::nullopt;
    const RoutePath path = expect_path(
        find_route_with_approach(graph, TurnFixture::kU, TurnFixture::kTarget, kShortest, 100, approach));
    EXPECT_DOUBLE_EQ(path.cost,
                     fixture.graph.great_circle_m(TurnFixture::kU, TurnFixture::kTarget) + c.penalty);
  }
}

TEST(RouterTest, PenaltyAppliesToTurnsInsideTheRoute) {
  // p → u, then sharply back towards the south-west: a 170-degree turn at u.
  TurnFixture fixture = turn_fixture(170.0, true);
  const MappedGraph graph = fixture.graph.build();
  const RoutePath path = expect_path(
      find_route_with_approach(graph, TurnFixture::kP, TurnFixture::kTarget, kShortest, 100, std::nullopt));
  EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{1, 0, 3}));
  EXPECT_DOUBLE_EQ(path.cost,
                   fixture.graph.great_circle_m(1, 0) + fixture.graph.great_circle_m(0, 3) + 500.0);
}

TEST(RouterTest, BidirectionalSearchIgnoresTheApproach) {
  TurnFixture fixture = turn_fixture(180.0, true);
  fixture.graph.pairs.clear();
  const MappedGraph graph = fixture.graph.build();
  const RoutePath path = expect_path(find_route_with_approach(
      graph, TurnFixture::kU, TurnFixture::kTarget, kShortest, 100, TestGraph::osm_id(TurnFixture::kP)));
  EXPECT_DOUBLE_EQ(path.cost, fixture.graph.great_circle_m(TurnFixture::kU, TurnFixture::kTarget));
}

TEST(RouterTest, UnreachableEnd) {
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    TestGraph fixture = line_graph(lists);
    fixture.nodes.push_back({0.01, 0.01});  // node 4, no edges
    const MappedGraph graph = fixture.build();
    EXPECT_EQ(expect_error(find_route_with_approach(graph, 0, 4, kShortest, 1000, std::nullopt)),
              RouteFindError::no_route());
  }
}

}  // namespace
}  // namespace tarnvel_routing
