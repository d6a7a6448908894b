#include "spine_overlay/builder/cell_grid.hpp"

#include <algorithm>
#include <cmath>

#include "common/haversine.hpp"

namespace spine_overlay::builder {
namespace {

// Metres per degree of latitude on the haversine sphere.
constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;
// Longitude spans are computed no closer to the poles than this.
constexpr double kMinimumCosine = 0.01;

std::int64_t index_in(double value, double origin, double step) noexcept {
  return static_cast<std::int64_t>(std::floor((value - origin) / step));
}

}  // namespace

CellGrid::CellGrid(const GeoBox& box, double cell_size_m) : box_(box) {
  const double middle_lat = (box.south + box.north) / 2.0;
  height_deg_ = cell_size_m / kMetresPerDegree;
  width_deg_ = height_deg_ / std::max(std::cos(middle_lat * common::kDegToRad), kMinimumCosine);
}

CellCoord CellGrid::cell_of(double lat, double lon) const noexcept {
  return {index_in(lat, box_.south, height_deg_), index_in(lon, box_.west, width_deg_)};
}

}  // namespace spine_overlay::builder
