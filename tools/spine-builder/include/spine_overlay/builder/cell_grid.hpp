#pragma once

#include <compare>
#include <cstdint>
#include <cstdlib>

namespace spine_overlay::builder {

// A latitude/longitude box, degrees.
struct GeoBox {
  double south = 0.0;
  double west = 0.0;
  double north = 0.0;
  double east = 0.0;
};

// A cell of the grid: row from the south, column from the west. Ordered
// by row, then column.
struct CellCoord {
  std::int64_t row = 0;
  std::int64_t col = 0;

  friend auto operator<=>(const CellCoord&, const CellCoord&) = default;
};

// Whether two different cells touch at a side or a corner.
inline bool are_neighbour_cells(CellCoord a, CellCoord b) noexcept {
  return !(a == b) && std::abs(a.row - b.row) <= 1 && std::abs(a.col - b.col) <= 1;
}

// The grid the clusters are cut from: rows of equal latitude span and
// columns of equal longitude span over a box, sized so that a cell is
// `cell_size_m` square at the box's middle latitude (cells further from it
// are narrower or wider east to west).
class CellGrid {
 public:
  CellGrid(const GeoBox& box, double cell_size_m);

  CellCoord cell_of(double lat, double lon) const noexcept;

  double cell_height_deg() const noexcept { return height_deg_; }
  double cell_width_deg() const noexcept { return width_deg_; }

 private:
  GeoBox box_;
  double height_deg_;
  double width_deg_;
};

}  // namespace spine_overlay::builder
