/*
 * Checks how country codes reach the edges of the graph. join_rings chains way node lists into
 * closed rings. CountryPolygons answers point lookups, excluding holes and falling back to a set
 * code. The build tests use boundary relations at admin_level 2, taken either from the input
 * extract or from a separate boundary file. A boundary with a member way missing from the extract
 * is listed in the summary as unused, with a reason, and gives no country.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "graph_builder/boundary_relations.hpp"
#include "graph_builder/country_polygons.hpp"
#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// Ways chain through their shared end nodes and are reversed where needed: {5,4,3} is read as
// 3,4,5 after {1,2,3}, and {5,6,1} closes the ring at 1. A way that is already closed forms a ring
// of its own. A chain that never returns to its start makes the whole call fail.
TEST(CountryPolygonsTest, RingsJoinWhateverTheWayDirections) {
  const auto rings = join_rings({{1, 2, 3}, {5, 4, 3}, {5, 6, 1}, {10, 11, 12, 10}});
  ASSERT_TRUE(rings);
  ASSERT_EQ(rings->size(), 2u);
  EXPECT_EQ((*rings)[0], (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 1}));
  EXPECT_EQ((*rings)[1], (std::vector<std::int64_t>{10, 11, 12, 10}));
  EXPECT_FALSE(join_rings({{1, 2, 3}, {3, 4}}));  // does not close
}

TEST(CountryPolygonsTest, PointsInsideOuterRingsAndOutsideHoles) {
  CountryPolygons polygons;
  // Ring points are (lon, lat), whereas country_at takes (lat, lon).
  const Ring outer = {{9.5, 47.0}, {9.6, 47.0}, {9.6, 47.1}, {9.5, 47.1}, {9.5, 47.0}};
  const Ring hole = {{9.54, 47.04}, {9.56, 47.04}, {9.56, 47.06}, {9.54, 47.06}, {9.54, 47.04}};
  const Ring triangle = {{9.4, 47.0}, {9.5, 47.0}, {9.4, 47.1}, {9.4, 47.0}};
  // A country's second ring acts as a hole in its first.
  polygons.add_country(40, {outer, hole});
  polygons.add_country(3, {triangle});
  EXPECT_EQ(polygons.country_at(47.02, 9.52), 40);
  EXPECT_EQ(polygons.country_at(47.05, 9.55), 0);  // in the hole
  EXPECT_EQ(polygons.country_at(47.02, 9.42), 3);
  // The triangle's diagonal runs from 9.5 E at 47.0 N to 9.4 E at 47.1 N, so at 47.08 N it lies at
  // 9.42 E and 9.48 is east of it.
  EXPECT_EQ(polygons.country_at(47.08, 9.48), 0);  // beyond the triangle's diagonal
  EXPECT_EQ(polygons.country_at(47.2, 9.52), 0);
  // The fallback applies only where no polygon matches; points inside a country keep that country.
  polygons.set_fallback(1);
  EXPECT_EQ(polygons.country_at(47.2, 9.52), 1);
  EXPECT_EQ(polygons.country_at(47.02, 9.52), 40);
}

// A square LI boundary (47.0–47.1 N, 9.5–9.6 E) from four ways, one of them
// drawn backwards, with a hole; an AT boundary with a member way missing
// from the extract. Roads: inside LI, inside the hole, and north of it.
OsmExtract boundaries_and_roads() {
  OsmExtract extract;
  extract.nodes = {{1, 47.0, 9.5, {}},    {2, 47.0, 9.6, {}},     {3, 47.1, 9.6, {}},
                   {4, 47.1, 9.5, {}},    {5, 47.04, 9.54, {}},   {6, 47.04, 9.56, {}},
                   {7, 47.06, 9.56, {}},  {8, 47.06, 9.54, {}},   {20, 47.02, 9.52, {}},
                   {21, 47.02, 9.53, {}}, {22, 47.05, 9.545, {}}, {23, 47.05, 9.555, {}},
                   {24, 47.2, 9.52, {}},  {25, 47.2, 9.53, {}}};
  // Way 3 runs 4→3, against the direction of the ring. Way 5 is the closed inner ring.
  extract.ways = {{1, {1, 2}, {}},
                  {2, {2, 3}, {}},
                  {3, {4, 3}, {}},
                  {4, {4, 1}, {}},
                  {5, {5, 6, 7, 8, 5}, {}},
                  {20, {20, 21}, {{"highway", "primary"}}},
                  {21, {22, 23}, {{"highway", "primary"}}},
                  {22, {24, 25}, {{"highway", "primary"}}}};
  const Tags national = {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "2"}};
  Tags li = national;
  li.emplace_back("ISO3166-1:alpha2", "LI");
  Tags at = national;
  // This key is not the alpha2 one and its value is lower case, yet the summary reports "AT".
  at.emplace_back("ISO3166-1", "at");
  extract.relations = {
      {100,
       {{'w', 1, "outer"}, {'w', 2, "outer"}, {'w', 3, "outer"}, {'w', 4, "outer"}, {'w', 5, "inner"}},
       li},
      {101, {{'w', 1, "outer"}, {'w', 999, "outer"}}, at},
  };
  return extract;
}

// Records a test failure when no edge joins the two OSM nodes, and returns no country in that
// case.
std::optional<std::string_view> country_of(const BuiltGraph& built, std::int64_t from, std::int64_t to) {
  const auto edge = built.edge(from, to);
  EXPECT_TRUE(edge);
  return edge ? built.graph.edge(*edge).country : std::nullopt;
}

// Both directions of a road take the country. Roads in the hole and north of the square get none.
TEST(CountryPolygonsTest, EdgesTakeTheCountryOfCompleteBoundaries) {
  TempDir dir;
  const auto built = build_from(dir, boundaries_and_roads());
  ASSERT_TRUE(built);
  EXPECT_EQ(country_of(*built, 20, 21), "LI");
  EXPECT_EQ(country_of(*built, 21, 20), "LI");
  EXPECT_EQ(country_of(*built, 22, 23), std::nullopt);
  EXPECT_EQ(country_of(*built, 24, 25), std::nullopt);
  // Boundaries are listed in relation order: LI (100), then AT (101).
  ASSERT_EQ(built->summary.boundaries.size(), 2u);
  EXPECT_TRUE(built->summary.boundaries[0].used);
  EXPECT_FALSE(built->summary.boundaries[1].used);
  EXPECT_EQ(built->summary.boundaries[1].code, "AT");
  EXPECT_EQ(built->summary.boundaries[1].reason, "member way 999 is not in the extract");
  // Boundary nodes are not road nodes.
  EXPECT_EQ(built->graph.node_count(), 6u);
}

// The default covers every road outside all used boundaries, including the one in LI's hole.
TEST(CountryPolygonsTest, DefaultCountryForRoadsOutsideEveryBoundary) {
  TempDir dir;
  BuildOptions options;
  options.default_country = "AT";
  const auto built = build_from(dir, boundaries_and_roads(), options);
  ASSERT_TRUE(built);
  EXPECT_EQ(country_of(*built, 20, 21), "LI");
  EXPECT_EQ(country_of(*built, 22, 23), "AT");
  EXPECT_EQ(country_of(*built, 24, 25), "AT");

  // A code missing from the country table makes the build fail instead of being stored.
  options.default_country = "XX";
  const auto refused = try_build(dir, boundaries_and_roads(), options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(common::to_string(refused.error()), "default country \"XX\" is not a code of the country table");
}

TEST(CountryPolygonsTest, BoundariesFromASeparateFile) {
  TempDir dir;
  OsmExtract roads = boundaries_and_roads();
  // The boundary copy keeps the relations, while the road extract loses them. Countries therefore
  // come only from the separate file.
  OsmExtract boundaries = roads;
  roads.relations.clear();
  BuildOptions options;
  options.boundary_file = dir.write("boundaries.osm", boundaries.xml());
  const auto built = build_from(dir, roads, options);
  ASSERT_TRUE(built);
  EXPECT_EQ(country_of(*built, 20, 21), "LI");
  EXPECT_EQ(country_of(*built, 22, 23), std::nullopt);
  EXPECT_EQ(built->summary.boundaries.size(), 2u);
}

}  // namespace
}  // namespace graph_builder::testing
