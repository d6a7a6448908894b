/*
 * Builds a grid road graph for benchmarks and writes it to a file named by its size. Nodes are
 * placed row by row at fixed degree steps from the south-west corner, which is the order
 * grid_node's row * cols + col assumes. Each node then gets edges to up to four neighbours, with a
 * haversine length and a road class set by the edge's row or column. A later call with the same
 * size returns the existing path.
 */
#include "synthetic_graph.hpp"

#include <cmath>
#include <string>

#include "common/haversine.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/graph_writer.hpp"

namespace orvex_bench {
namespace {

using tarnvel_routing::GraphWriter;
using tarnvel_routing::WriterEdge;
using tarnvel_routing::WriterNode;

std::uint8_t road_class_of_line(std::uint32_t line) {
  if (line % 50 == 0) {
    return *tarnvel_routing::road_class_code("motorway");
  }
  if (line % 10 == 0) {
    return *tarnvel_routing::road_class_code("primary");
  }
  return *tarnvel_routing::road_class_code("residential");
}

struct GridPoint {
  double lat;
  double lon;
};

GridPoint position(const SyntheticGridSpec& spec, std::uint32_t row, std::uint32_t col) {
  return {spec.south_lat + row * kGridStepLatDeg, spec.west_lon + col * kGridStepLonDeg};
}

WriterEdge grid_edge(const SyntheticGridSpec& spec, std::uint32_t from_row, std::uint32_t from_col,
                     std::uint32_t to_row, std::uint32_t to_col) {
  const GridPoint a = position(spec, from_row, from_col);
  const GridPoint b = position(spec, to_row, to_col);
  WriterEdge edge;
  edge.from = grid_node(spec, from_row, from_col);
  edge.to = grid_node(spec, to_row, to_col);
  // The stored length is the great-circle distance scaled up by 1.05 and narrowed to float.
  edge.length_m = static_cast<float>(common::haversine_m(a.lat, a.lon, b.lat, b.lon) * 1.05);
  // Horizontal edges take the class of their row, vertical ones of their column.
  edge.road_class = from_row == to_row ? road_class_of_line(from_row) : road_class_of_line(from_col);
  return edge;
}

}  // namespace

common::Result<std::filesystem::path> ensure_synthetic_grid(const SyntheticGridSpec& spec,
                                                            const std::filesystem::path& directory) {
  // The name uses only rows and cols, e.g. synthetic-grid-600x3200.graph, so south_lat and
  // west_lon play no part in reusing a file.
  const std::filesystem::path path = directory / ("synthetic-grid-" + std::to_string(spec.rows) + "x" +
                                                  std::to_string(spec.cols) + ".graph");
  if (std::filesystem::exists(path)) {
    return path;
  }
  std::filesystem::create_directories(directory);
  GraphWriter writer;
  const std::uint64_t nodes = std::uint64_t{spec.rows} * spec.cols;
  // Four edges per node is an upper bound, since border nodes get fewer.
  writer.reserve(nodes, nodes * 4);
  std::int64_t osm_id = 1;
  for (std::uint32_t row = 0; row < spec.rows; ++row) {
    for (std::uint32_t col = 0; col < spec.cols; ++col) {
      const GridPoint at = position(spec, row, col);
      writer.add_node(WriterNode{static_cast<float>(at.lat), static_cast<float>(at.lon), osm_id++, 0, 0});
    }
  }
  for (std::uint32_t row = 0; row < spec.rows; ++row) {
    for (std::uint32_t col = 0; col < spec.cols; ++col) {
      // Each node adds only its own outgoing edges, so every neighbouring pair ends up joined in
      // both directions.
      if (row > 0) writer.add_edge(grid_edge(spec, row, col, row - 1, col));
      if (row + 1 < spec.rows) writer.add_edge(grid_edge(spec, row, col, row + 1, col));
      if (col > 0) writer.add_edge(grid_edge(spec, row, col, row, col - 1));
      if (col + 1 < spec.cols) writer.add_edge(grid_edge(spec, row, col, row, col + 1));
    }
  }
  // Writing to a side file and renaming it afterwards keeps an interrupted write from leaving a
  // file at path, which the exists check would take as finished.
  const std::filesystem::path partial = path.string() + ".partial";
  auto written = writer.write_file(partial);
  if (!written.ok()) {
    return std::move(written).error().with_context("write synthetic grid " + path.string());
  }
  std::filesystem::rename(partial, path);
  return path;
}

}  // namespace orvex_bench
