#pragma once

#include <cstdint>
#include <filesystem>

#include "common/result.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace orvex_bench {

// A synthetic road network for benchmarks: a rows × cols grid of nodes
// about 100 m apart, every node joined to its four neighbours in both
// directions. Every 10th row and column is a primary road, every 50th a
// motorway, the rest residential streets, so that searches meet a
// hierarchy of speeds as on real roads.
struct SyntheticGridSpec {
  std::uint32_t rows = 100;
  std::uint32_t cols = 100;
  double south_lat = 46.0;
  double west_lon = 8.0;
};

// Spacing of the grid in degrees.
inline constexpr double kGridStepLatDeg = 0.0009;
inline constexpr double kGridStepLonDeg = 0.0013;

// Writes the grid as a current-format graph file (unless one of the same
// size is already there) and returns its path inside `directory`.
common::Result<std::filesystem::path> ensure_synthetic_grid(const SyntheticGridSpec& spec,
                                                            const std::filesystem::path& directory);

// The node at (row, col) of a grid written by ensure_synthetic_grid.
inline tarnvel_routing::NodeIndex grid_node(const SyntheticGridSpec& spec, std::uint32_t row,
                                            std::uint32_t col) {
  return row * spec.cols + col;
}

}  // namespace orvex_bench
