#include "tarnvel_routing/router.hpp"

#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.hpp"
#include "orvex_testing/test_graph.hpp"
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

// A gated loop holding the destination e: the public road s ↔ p leads to
// it, one-way restricted roads p → q → e lead in, and the public one-way
// exit e → p leads out.
TestGraph gated_loop(Lists lists, std::uint8_t access) {
  constexpr NodeIndex s = 0, p = 1, q = 2, e = 3;
  TestGraph graph;
  graph.nodes = {{0.0, 0.0}, {0.0, 0.001}, {0.001, 0.0015}, {0.0, 0.002}};
  graph.add_two_way(s, p);
  graph.edges.push_back({p, q, access});
  graph.edges.push_back({q, e, access});
  graph.edges.push_back({e, p});
  add_inert_restriction(graph, lists);
  return graph;
}

TEST(RouterTest, TheEndsAreaIsGrownOverIncomingEdges) {
  TestGraph fixture = gated_loop(Lists::none, 4);
  const MappedGraph graph = fixture.build();
  EXPECT_EQ(private_island_to(graph, 3), (RestrictedArea{3, 2, 1}));
  EXPECT_EQ(private_island_from(graph, 3), (RestrictedArea{3}));
  EXPECT_EQ(private_island_to(graph, 1), (RestrictedArea{1}));
  EXPECT_EQ(private_island_from(graph, 1), (RestrictedArea{1, 2, 3}));
}

TEST(RouterTest, RouteEntersTheGatedAreaOfItsEnd) {
  // Access 4 is closed outside both areas and access 1 … 3 costs ten times
  // its length there: inside the end's area both cost their length.
  for (const std::uint8_t access : {std::uint8_t{4}, std::uint8_t{1}, std::uint8_t{3}}) {
    for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
      SCOPED_TRACE(::testing::Message() << "access " << int{access} << " lists " << static_cast<int>(lists));
      TestGraph fixture = gated_loop(lists, access);
      const MappedGraph graph = fixture.build();
      const RoutePath path =
          expect_path(find_route_with_approach(graph, 0, 3, kShortest, 1000, std::nullopt));
      EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{0, 1, 2, 3}));
      EXPECT_DOUBLE_EQ(path.cost, static_cast<double>(fixture.great_circle_m(0, 1)) +
                                      static_cast<double>(fixture.great_circle_m(1, 2)) +
                                      static_cast<double>(fixture.great_circle_m(2, 3)));
      // From p, or to q, every restricted edge on the way touches an area whichever way the end's area grows.
      EXPECT_EQ(expect_path(find_route_with_approach(graph, 1, 3, kShortest, 1000, std::nullopt)).nodes,
                (std::vector<std::uint32_t>{1, 2, 3}));
      EXPECT_EQ(expect_path(find_route_with_approach(graph, 0, 2, kShortest, 1000, std::nullopt)).nodes,
                (std::vector<std::uint32_t>{0, 1, 2}));
    }
  }
}

TEST(RouterTest, RestrictedAreasStopAtTenThousandNodes) {
  // A one-way chain 0 → 1 → … → 10010 of access-1 roads.
  constexpr NodeIndex kLast = 10010;
  TestGraph fixture;
  for (NodeIndex i = 0; i <= kLast; ++i) {
    fixture.nodes.push_back({0.0, 0.00001 * i});
  }
  for (NodeIndex i = 0; i < kLast; ++i) {
    fixture.edges.push_back({i, i + 1, 1});
  }
  const MappedGraph graph = fixture.build();
  const RestrictedArea from_start = private_island_from(graph, 0);
  EXPECT_EQ(from_start.size(), 10000u);
  EXPECT_TRUE(from_start.contains(9999) && !from_start.contains(10000));
  const RestrictedArea to_end = private_island_to(graph, kLast);
  EXPECT_EQ(to_end.size(), 10000u);
  EXPECT_TRUE(to_end.contains(kLast - 9999) && !to_end.contains(kLast - 10000));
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

TEST(RouterTest, ARouteBackThroughItsStartKeepsTheLoop) {
  // Arriving from p, turning from p → s into s → e is forbidden: the route
  // leaves towards a, comes back to s and turns to e from there. The path
  // must hold the loop its cost pays for.
  constexpr NodeIndex s = 0, p = 1, a = 2, e = 3;
  TestGraph fixture;
  fixture.nodes = {{0.0, 0.0}, {0.0, -0.001}, {0.001, 0.0}, {0.0, 0.001}};
  fixture.edges = {{s, e}, {s, a}, {p, s}, {a, s}};
  fixture.pairs.push_back({fixture.edge_index(p, s), fixture.edge_index(s, e)});
  const MappedGraph graph = fixture.build();
  const RoutePath path =
      expect_path(find_route_with_approach(graph, s, e, kShortest, 100, TestGraph::osm_id(p)));
  EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{s, a, s, e}));
  EXPECT_DOUBLE_EQ(path.cost, 2.0 * static_cast<double>(fixture.great_circle_m(s, a)) +
                                  static_cast<double>(fixture.great_circle_m(s, e)));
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

TEST(RouterTest, InfiniteProfileNumbersCloseEveryRoadWithoutStallingTheSearch) {
  // Every edge costs infinity (closed) and every estimate is infinite: the
  // bidirectional search then has one empty heap while the other's top is
  // infinite, and must not take from the empty one.
  const float infinity = std::numeric_limits<float>::infinity();
  for (const bool infinite_time_weight : {true, false}) {
    EvConfig config;
    if (infinite_time_weight) {
      config.time_weight = infinity;
    } else {
      config.base_consumption_wh_per_km = infinity;
    }
    const RoutingProfile profile = EvProfile::from_config(config);
    for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
      SCOPED_TRACE(::testing::Message() << (infinite_time_weight ? "time weight" : "consumption") << " lists "
                                        << static_cast<int>(lists));
      TestGraph fixture = line_graph(lists);
      const MappedGraph graph = fixture.build();
      EXPECT_EQ(expect_error(find_route_with_approach(graph, 0, 3, profile, 1000, std::nullopt)),
                RouteFindError::no_route());
    }
  }
}

TEST(RouterTest, ZeroSpeedOnAZeroLengthEdgeCostsTheFloor) {
  // a → b is a zero-length service road, and service roads have speed 0:
  // its time term is 0 / 0, which must cost the floor, not close the road.
  EvConfig config;
  config.speed_table = {{"service", 0.0f}};
  const RoutingProfile profile = EvProfile::from_config(config);
  const float residential_cost = std::get<EvProfile>(profile).compute_cost_inline(
      ProfileEdge{.highway = "residential", .length_m = 100.0f});
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    SCOPED_TRACE(static_cast<int>(lists));
    test_graph::TestGraph map;
    map.node("a", 47.0, 9.0)
        .node("b", 47.0, 9.0)
        .node("c", 47.0009, 9.0)
        .node("x", 46.0, 9.0)
        .node("y", 46.0, 9.001)
        .node("z", 46.0, 9.002)
        .oneway("ab", {.highway = "service", .length_m = 0.0f})
        .oneway("bc", {.highway = "residential", .length_m = 100.0f})
        .oneway("xyz");
    if (lists == Lists::pairs) {
      map.forbid_pair("x", "y", "z");  // far away: only selects the strategy
    } else if (lists == Lists::triples) {
      map.forbid_triple("x", "y", "z");
    }
    const test_graph::BuiltTestGraph built = map.build();
    auto graph = MappedGraph::from_bytes(built.image.bytes, "zero speed");
    ASSERT_TRUE(graph.ok());
    const RoutePath path = expect_path(
        find_route_with_approach(*graph, built.node("a"), built.node("c"), profile, 1000, std::nullopt));
    EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{built.node("a"), built.node("b"), built.node("c")}));
    EXPECT_DOUBLE_EQ(path.cost, static_cast<double>(0.1f) + static_cast<double>(residential_cost));
  }
}

TEST(RouterTest, ShortSearchesOnALargeGraphKeepLittleScratch) {
  // A 150 × 150 lattice: 22,500 nodes and 89,400 edges; label storage for
  // all of them would take more than a megabyte per direction or strategy.
  constexpr NodeIndex kSide = 150;
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    SCOPED_TRACE(static_cast<int>(lists));
    TestGraph fixture;
    for (NodeIndex row = 0; row < kSide; ++row) {
      for (NodeIndex col = 0; col < kSide; ++col) {
        fixture.nodes.push_back({0.0009 * row, 0.0009 * col});
        if (col > 0) {
          fixture.add_two_way(row * kSide + col - 1, row * kSide + col);
        }
        if (row > 0) {
          fixture.add_two_way((row - 1) * kSide + col, row * kSide + col);
        }
      }
    }
    add_inert_restriction(fixture, lists);
    const MappedGraph graph = fixture.build();
    const RoutePath path =
        expect_path(find_route_with_approach(graph, 11000, 11001, kShortest, 1000, std::nullopt));
    EXPECT_EQ(path.nodes, (std::vector<std::uint32_t>{11000, 11001}));
  }
  // What each strategy keeps is what its last search touched.
  EXPECT_LT(search_scratch_bytes_kept(), std::size_t{1} << 20);
}

// A 12 × 12 lattice with uneven spacing (so that estimates and bearings
// differ from node to node), a few restricted roads and, on request, a
// restriction list that selects the strategy.
MappedGraph uneven_lattice(Lists lists) {
  constexpr NodeIndex kSide = 12;
  TestGraph fixture;
  for (NodeIndex row = 0; row < kSide; ++row) {
    for (NodeIndex col = 0; col < kSide; ++col) {
      const double jitter = 0.0002 * static_cast<double>((row * 7 + col * 13) % 5);
      fixture.nodes.push_back({47.0 + 0.0009 * row + jitter, 9.0 + 0.0013 * col - jitter});
      if (col > 0) {
        fixture.add_two_way(row * kSide + col - 1, row * kSide + col, (row + col) % 9 == 0 ? 2 : 0);
      }
      if (row > 0) {
        fixture.add_two_way((row - 1) * kSide + col, row * kSide + col, (row * col) % 11 == 5 ? 4 : 0);
      }
    }
  }
  add_inert_restriction(fixture, lists);
  return fixture.build();
}

struct Query {
  NodeIndex from;
  NodeIndex to;
  std::optional<std::int64_t> approach;
};

// Everything a search answers, with the cost's bits.
std::string outcome(const RouteResult& result) {
  if (const auto* error = std::get_if<RouteFindError>(&result)) {
    return error->message();
  }
  const RoutePath& path = std::get<RoutePath>(result);
  std::uint64_t cost_bits = 0;
  std::memcpy(&cost_bits, &path.cost, sizeof cost_bits);
  std::ostringstream text;
  text << cost_bits << " " << path.steps << ":";
  for (const std::uint32_t node : path.nodes) {
    text << " " << node;
  }
  return text.str();
}

TEST(RouterTest, SearchesAfterOtherSearchesAnswerAsOnAFreshThread) {
  // What a thread keeps between searches (labels, heaps, the memos of
  // estimates and bearings) must never leak into the next search's answer.
  const RoutingProfile ev = EvProfile::from_config(EvConfig{});
  const Query queries[] = {{0, 143, std::nullopt},           {143, 0, std::nullopt},
                           {13, 130, TestGraph::osm_id(12)}, {130, 13, TestGraph::osm_id(131)},
                           {60, 67, TestGraph::osm_id(61)},  {5, 5, std::nullopt},
                           {100, 42, std::nullopt}};
  for (const Lists lists : {Lists::none, Lists::pairs, Lists::triples}) {
    SCOPED_TRACE(static_cast<int>(lists));
    const MappedGraph graph = uneven_lattice(lists);
    const MappedGraph small = line_graph(lists).build();
    std::vector<std::string> fresh;
    for (const Query& query : queries) {
      std::thread([&] {
        fresh.push_back(
            outcome(find_route_with_approach(graph, query.from, query.to, ev, 10'000, query.approach)));
      }).join();
    }
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < std::size(queries); ++i) {
        const Query& query = queries[i];
        EXPECT_EQ(outcome(find_route_with_approach(graph, query.from, query.to, ev, 10'000, query.approach)),
                  fresh[i])
            << "query " << i << ", round " << round;
      }
      // A search on another graph in between: other sizes, other nodes.
      (void)find_route_with_approach(small, 0, 3, ev, 1000, std::nullopt);
    }
  }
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
