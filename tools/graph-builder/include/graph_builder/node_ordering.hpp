#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_builder/country_polygons.hpp"

namespace graph_builder {

// Position of the cell (x, y) of a 2^16 × 2^16 grid along a Hilbert curve.
std::uint64_t hilbert_index(std::uint32_t x, std::uint32_t y) noexcept;

// An order of the points along a Hilbert curve over their bounding box, so
// that nodes near each other on the map get nearby indices (and the
// searches touch few memory pages). Returns the point indices in that
// order; equal curve positions keep their input order.
std::vector<std::uint32_t> locality_order(std::span<const LonLat> points);

}  // namespace graph_builder
