/*
 * Checks reading elevation tiles and attaching elevations to edges. A synthetic one-degree tile of
 * 11 × 11 samples is written to a directory. ElevationTiles then reads it, picks the tile from the
 * tile's name, and interpolates between the four samples around a point. The build test shows that
 * an edge gets elevations only when both of its ends have one.
 */
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "graph_builder/elevation_tiles.hpp"
#include "osm_fixture.hpp"

namespace graph_builder::testing {
namespace {

// Eleven samples span one degree in ten steps.
constexpr int kSide = 11;  // samples 0.1 degree apart

// Sample (row, col) = 100 × row + col metres, with rows from the north
// edge; one void at row 5, column 5.
std::string synthetic_tile() {
  // Each sample is a big-endian 16-bit value, stored row by row from the north edge. The elevation
  // is a linear function of row and column, so any bilinear result equals 100 × row + col.
  std::string bytes;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const auto value = static_cast<std::uint16_t>(row == 5 && col == 5 ? kVoidSample : 100 * row + col);
      bytes += static_cast<char>(value >> 8);
      bytes += static_cast<char>(value & 0xFF);
    }
  }
  return bytes;
}

// Latitude and longitude of sample (row, col) of tile N47E009.
double lat_of_row(double row) { return 48.0 - row / (kSide - 1); }
// Row 0 is 48.0 N (the north edge) and row 10 is 47.0 N; for example, row 2.5 is 47.75 N. Column 0
// is 9.0 E and column 10 is 10.0 E.
double lon_of_col(double col) { return 9.0 + col / (kSide - 1); }

TEST(ElevationTilesTest, TileNames) {
  // Hemisphere letters and the extension are accepted in either case. S and W make the corner
  // negative, and latitude needs two digits while longitude needs three.
  EXPECT_EQ(tile_corner_of_name("N47E009.hgt"), (TileCorner{47, 9}));
  EXPECT_EQ(tile_corner_of_name("s12w077.HGT"), (TileCorner{-12, -77}));
  EXPECT_EQ(tile_corner_of_name("N00E000.hgt"), (TileCorner{0, 0}));
  EXPECT_FALSE(tile_corner_of_name("N47E009.txt"));
  EXPECT_FALSE(tile_corner_of_name("X47E009.hgt"));
  EXPECT_FALSE(tile_corner_of_name("N47E09.hgt"));
}

TEST(ElevationTilesTest, BilinearInterpolationAndVoids) {
  TempDir dir;
  dir.write("N47E009.hgt", synthetic_tile());
  // A wrong-sized file still counts as a tile file; it is reported only as a tile problem.
  dir.write("N46E009.hgt", "not a tile");
  auto tiles = ElevationTiles::open_directory(dir.path());
  ASSERT_TRUE(tiles) << common::to_string(tiles.error());
  EXPECT_EQ(tiles->tile_files(), 2u);

  const struct {
    double row;
    double col;
    std::optional<double> metres;
  } cases[] = {
      {2, 3, 203.0},      // on a sample
      {0, 0, 0.0},        // the north-west corner
      {10, 10, 1010.0},   // the south-east corner
      {2.5, 3, 253.0},    // between two rows
      {2, 3.25, 203.25},  // between two columns
      {2.5, 3.5, 253.5},  // amid four samples
      {7.2, 1.6, 721.6},
      {4.5, 4.5, std::nullopt},  // a void among the four samples
      {5.5, 5.9, std::nullopt},
      {5, 6, 506.0},  // next to the void, on a sample of its own cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " col " << c.col);
    const auto elevation = tiles->elevation_at(lat_of_row(c.row), lon_of_col(c.col));
    ASSERT_EQ(elevation.has_value(), c.metres.has_value());
    if (c.metres) {
      EXPECT_NEAR(*elevation, *c.metres, 1e-6);
    }
  }
  // A tile is looked up by the integer corner of the point, so 45.5 N needs N45E009, which is
  // absent.
  EXPECT_FALSE(tiles->elevation_at(45.5, 9.5));  // no tile there
  EXPECT_FALSE(tiles->elevation_at(46.5, 9.5));  // tile file of the wrong size
  ASSERT_EQ(tiles->tile_problems().size(), 1u);
  // The content "not a tile" is 10 bytes long, which is not the size of any square tile.
  EXPECT_NE(tiles->tile_problems()[0].find("10 bytes is not a square tile"), std::string::npos);
}

// A missing directory fails the call itself instead of becoming a tile problem.
TEST(ElevationTilesTest, MissingDirectoryIsAnError) {
  TempDir dir;
  const auto tiles = ElevationTiles::open_directory(dir.path() / "absent");
  ASSERT_FALSE(tiles);
  EXPECT_NE(common::to_string(tiles.error()).find("read elevation directory"), std::string::npos);
}

TEST(ElevationTilesTest, EdgesCarryElevationsOnlyWhereBothEndsAreCovered) {
  TempDir dir;
  const auto tile_dir = dir.path() / "tiles";
  std::filesystem::create_directories(tile_dir);
  std::ofstream(tile_dir / "N47E009.hgt", std::ios::binary) << synthetic_tile();
  OsmExtract extract;
  // Node 3 falls in a cell that touches the void, and node 4 lies outside every tile.
  extract.nodes = {{1, lat_of_row(2), lon_of_col(3), {}},
                   {2, lat_of_row(2.5), lon_of_col(3.5), {}},
                   {3, lat_of_row(4.5), lon_of_col(4.5), {}},  // void
                   {4, 46.9, 9.5, {}}};                        // no tile
  extract.ways = {{10, {1, 2, 3, 4}, {{"highway", "secondary"}}}};
  BuildOptions options;
  options.elevation_directory = tile_dir;
  const auto built = build_from(dir, extract, options);
  ASSERT_TRUE(built);

  const auto uphill = built->graph.edge(*built->edge(1, 2));
  EXPECT_TRUE(uphill.has_elevation);
  EXPECT_FLOAT_EQ(uphill.elevation_from_m, 203.0f);
  EXPECT_FLOAT_EQ(uphill.elevation_to_m, 253.5f);
  const auto downhill = built->graph.edge(*built->edge(2, 1));
  EXPECT_FLOAT_EQ(downhill.elevation_from_m, 253.5f);
  EXPECT_FLOAT_EQ(downhill.elevation_to_m, 203.0f);
  // Elevations that are not covered stay at zero.
  for (const auto& [from, to] : {std::pair{2, 3}, {3, 2}, {3, 4}, {4, 3}}) {
    const auto edge = built->graph.edge(*built->edge(from, to));
    EXPECT_FALSE(edge.has_elevation) << from << " -> " << to;
    EXPECT_EQ(edge.elevation_from_m, 0.0f);
  }
  // Only the two directions of edge 1–2 have elevations.
  EXPECT_EQ(built->summary.edges_with_elevation, 2u);
}

}  // namespace
}  // namespace graph_builder::testing
