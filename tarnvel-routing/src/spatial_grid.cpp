/*
 * Maps coordinates to cells of a uniform grid and measures distances from a point to a cell. A
 * cell index is computed in 32-bit floats from the grid's origin and cell size. Cell bounds are
 * rebuilt in doubles from the same origin, and distances clamp the query into those bounds before
 * taking the haversine distance.
 */
#include "tarnvel_routing/spatial_grid.hpp"

#include <algorithm>
#include <cmath>

#include "common/haversine.hpp"

namespace tarnvel_routing {
namespace {

// ⌊(value − origin) / size⌋ in 32-bit floats, when it is an index below `count`.
std::optional<std::int64_t> grid_index(float value, float origin, float size, std::uint32_t count) noexcept {
  // Example: origin 10, size 0.5 and value 11.2 give ⌊1.2 / 0.5⌋ = ⌊2.4⌋ = 2, which is accepted
  // when count exceeds 2.
  const float index = std::floor((value - origin) / size);
  // The negated comparisons also reject NaN, and the upper check compares in double.
  if (!(index >= 0.0f) || !(static_cast<double>(index) < static_cast<double>(count))) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(index);
}

// Clamps into the range spanned by `a` and `b`, whichever is lower.
double clamp_between(double value, double a, double b) noexcept {
  // std::clamp needs lo ≤ hi, so the bounds are ordered first.
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

// A coordinate outside the grid on either axis yields no cell.
std::optional<GridCell> grid_cell_of(const GridGeometry& grid, double lat, double lon) noexcept {
  const auto row = grid_index(static_cast<float>(lat), grid.min_lat, grid.cell_size_deg, grid.rows);
  const auto col = grid_index(static_cast<float>(lon), grid.min_lon, grid.cell_size_deg, grid.cols);
  if (!row || !col) {
    return std::nullopt;
  }
  return GridCell{*row, *col};
}

bool grid_contains(const GridGeometry& grid, GridCell cell) noexcept {
  return cell.row >= 0 && cell.col >= 0 && cell.row < std::int64_t{grid.rows} &&
         cell.col < std::int64_t{grid.cols};
}

CellBounds cell_bounds(const GridGeometry& grid, GridCell cell) noexcept {
  const double size = grid.cell_size_deg;
  CellBounds bounds;
  bounds.lat_lo = static_cast<double>(grid.min_lat) + static_cast<double>(cell.row) * size;
  bounds.lat_hi = bounds.lat_lo + size;
  bounds.lon_lo = static_cast<double>(grid.min_lon) + static_cast<double>(cell.col) * size;
  bounds.lon_hi = bounds.lon_lo + size;
  return bounds;
}

// Clamping each coordinate gives the cell point nearest in latitude and longitude, so a query
// inside the cell gives 0.
double cell_lower_bound_m(const GridGeometry& grid, GridCell cell, double lat, double lon) noexcept {
  const CellBounds bounds = cell_bounds(grid, cell);
  return common::haversine_m(lat, lon, clamp_between(lat, bounds.lat_lo, bounds.lat_hi),
                             clamp_between(lon, bounds.lon_lo, bounds.lon_hi));
}

double dist_query_inside_cell_to_boundary_m(const GridGeometry& grid, GridCell cell, double lat,
                                            double lon) noexcept {
  const CellBounds bounds = cell_bounds(grid, cell);
  const double inside_lat = clamp_between(lat, bounds.lat_lo, bounds.lat_hi);
  const double inside_lon = clamp_between(lon, bounds.lon_lo, bounds.lon_hi);
  // Each side is measured at the query's other coordinate clamped into the cell, and the nearest
  // of the four sides wins.
  return std::min({common::haversine_m(lat, lon, bounds.lat_lo, inside_lon),
                   common::haversine_m(lat, lon, bounds.lat_hi, inside_lon),
                   common::haversine_m(lat, lon, inside_lat, bounds.lon_lo),
                   common::haversine_m(lat, lon, inside_lat, bounds.lon_hi)});
}

}  // namespace tarnvel_routing
