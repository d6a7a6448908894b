/*
 * Orders points so that nearby points get nearby positions: each point's longitude and latitude
 * are scaled onto a 65536 × 65536 grid over the points' bounding box, and the points are sorted by
 * their cell's Hilbert curve index.
 */
#include "graph_builder/node_ordering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace graph_builder {
namespace {

constexpr std::uint32_t kCurveSide = 1u << 16;

// Maps a value to a cell 0..65535; halfway across the span gives floor(0.5 × 65536) = 32768, the
// maximum gives 65536 and is clamped to 65535, and a zero span puts every point in cell 0.
std::uint32_t quantize(double value, double min, double span) noexcept {
  if (span <= 0.0) {
    return 0;
  }
  const double cell = std::floor((value - min) / span * kCurveSide);
  return static_cast<std::uint32_t>(std::clamp(cell, 0.0, static_cast<double>(kCurveSide - 1)));
}

}  // namespace

// Walks from the top bit down, adding each level's quadrant offset, so the index ends between 0
// and 2^32 − 1.
std::uint64_t hilbert_index(std::uint32_t x, std::uint32_t y) noexcept {
  std::uint64_t index = 0;
  for (std::uint32_t side = kCurveSide / 2; side > 0; side /= 2) {
    const std::uint32_t rx = (x & side) != 0 ? 1 : 0;
    const std::uint32_t ry = (y & side) != 0 ? 1 : 0;
    index += std::uint64_t{side} * side * ((3 * rx) ^ ry);
    // Rotate the quadrant so the curve inside it runs the right way.
    if (ry == 0) {
      if (rx == 1) {
        x = kCurveSide - 1 - x;
        y = kCurveSide - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return index;
}

std::vector<std::uint32_t> locality_order(std::span<const LonLat> points) {
  double min_lon = std::numeric_limits<double>::max();
  double min_lat = min_lon;
  double max_lon = std::numeric_limits<double>::lowest();
  double max_lat = max_lon;
  for (const LonLat& point : points) {
    min_lon = std::min(min_lon, point.lon);
    max_lon = std::max(max_lon, point.lon);
    min_lat = std::min(min_lat, point.lat);
    max_lat = std::max(max_lat, point.lat);
  }
  std::vector<std::uint64_t> keys(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    keys[i] = hilbert_index(quantize(points[i].lon, min_lon, max_lon - min_lon),
                            quantize(points[i].lat, min_lat, max_lat - min_lat));
  }
  // The result lists input indices in curve order; stable_sort keeps input order among points in
  // the same cell.
  std::vector<std::uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

}  // namespace graph_builder
