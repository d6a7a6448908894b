#pragma once

#include <cstdint>
#include <optional>

namespace tarnvel_routing {

// The graph's uniform latitude/longitude grid as the header gives it.
struct GridGeometry {
  float cell_size_deg = 0.0f;
  float min_lat = 0.0f;
  float min_lon = 0.0f;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;

  std::uint64_t cell_count() const noexcept { return std::uint64_t{rows} * cols; }

  friend bool operator==(const GridGeometry&, const GridGeometry&) = default;
};

// One cell by row (latitude direction) and column. Signed so that the
// neighbours of border cells can be formed and rejected.
struct GridCell {
  std::int64_t row = 0;
  std::int64_t col = 0;

  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The cell holding a point: row ⌊(lat − min_lat) / s⌋ and column
// ⌊(lon − min_lon) / s⌋ in 32-bit floats, the point narrowed to 32 bits
// first. None when the point lies outside the grid (or the grid's numbers
// make the division meaningless).
std::optional<GridCell> grid_cell_of(const GridGeometry& grid, double lat, double lon) noexcept;

bool grid_contains(const GridGeometry& grid, GridCell cell) noexcept;

// Index of a cell inside the grid: row × cols + col.
inline std::uint64_t grid_cell_index(const GridGeometry& grid, GridCell cell) noexcept {
  return static_cast<std::uint64_t>(cell.row) * grid.cols + static_cast<std::uint64_t>(cell.col);
}

// The latitude and longitude ranges of a cell, in 64-bit floats.
struct CellBounds {
  double lat_lo = 0.0;
  double lat_hi = 0.0;
  double lon_lo = 0.0;
  double lon_hi = 0.0;
};

CellBounds cell_bounds(const GridGeometry& grid, GridCell cell) noexcept;

// Lower bound in metres on the distance from the query to any point of the
// cell: the distance to the query clamped into the cell (0 inside it).
double cell_lower_bound_m(const GridGeometry& grid, GridCell cell, double lat, double lon) noexcept;

// For a query inside `cell`: the distance to the nearest of the four points
// where the query's latitude and longitude lines meet the cell's border. A
// node outside the cell is about this far away at least.
double dist_query_inside_cell_to_boundary_m(const GridGeometry& grid, GridCell cell, double lat,
                                            double lon) noexcept;

}  // namespace tarnvel_routing
