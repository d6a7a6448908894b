#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "graph_builder/node_ordering.hpp"

namespace graph_builder {
namespace {

TEST(NodeOrderingTest, HilbertCurveFillsTheCornerBlockCellByNeighbouringCell) {
  // The first 256 positions of the curve are the 16 × 16 block at the
  // origin, and each step moves to an edge neighbour.
  constexpr std::uint32_t kBlock = 16;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cell_at(kBlock * kBlock, {kBlock, kBlock});
  for (std::uint32_t x = 0; x < kBlock; ++x) {
    for (std::uint32_t y = 0; y < kBlock; ++y) {
      const std::uint64_t index = hilbert_index(x, y);
      ASSERT_LT(index, kBlock * kBlock) << x << ", " << y;
      cell_at[index] = {x, y};
    }
  }
  for (std::size_t i = 1; i < cell_at.size(); ++i) {
    const auto [x0, y0] = cell_at[i - 1];
    const auto [x1, y1] = cell_at[i];
    const auto step = std::abs(static_cast<int>(x1) - static_cast<int>(x0)) +
                      std::abs(static_cast<int>(y1) - static_cast<int>(y0));
    EXPECT_EQ(step, 1) << "between curve positions " << i - 1 << " and " << i;
  }
  EXPECT_EQ(hilbert_index(0, 0), 0u);
  EXPECT_EQ(hilbert_index(65535, 0),
            (std::uint64_t{1} << 32) - 1);  // the curve ends at the other bottom corner
}

TEST(NodeOrderingTest, LocalityOrderKeepsNeighboursTogether) {
  // Points of a 4 × 4 grid, given row by row; in curve order each point is
  // next to the previous one, which row order is not (3 of 15 steps jump).
  std::vector<LonLat> points;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      points.push_back({9.0 + 0.01 * col, 47.0 + 0.01 * row});
    }
  }
  points.push_back(points[5]);  // a duplicate position stays after its twin
  const auto order = locality_order(points);
  ASSERT_EQ(order.size(), points.size());
  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> all(points.size());
  std::iota(all.begin(), all.end(), 0u);
  EXPECT_EQ(sorted, all);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const LonLat a = points[order[i - 1]];
    const LonLat b = points[order[i]];
    EXPECT_LE(std::abs(a.lon - b.lon) + std::abs(a.lat - b.lat), 0.0100001) << "step " << i;
  }
  const auto twin = std::find(order.begin(), order.end(), 5u);
  ASSERT_NE(twin + 1, order.end());
  EXPECT_EQ(*(twin + 1), 16u);
}

}  // namespace
}  // namespace graph_builder
