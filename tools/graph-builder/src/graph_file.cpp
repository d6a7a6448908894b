/*
 * Turns an AssembledGraph into the routing graph file through GraphWriter. Labels are handed over
 * first, in index order, so that label indices already stored in way attributes match the
 * writer's; then come nodes, edges and restriction pairs, and write_file lays out the file. A
 * WrittenGraph collects the file size and counts of nodes with a junction kind, edges with
 * elevation and edges with a country. choose_cell_size picks a cell size for the writer's grid.
 */
#include "graph_builder/graph_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "tarnvel_routing/graph_writer.hpp"

namespace graph_builder {
namespace {

using tarnvel_routing::GraphWriter;
using tarnvel_routing::WriterEdge;
using tarnvel_routing::WriterNode;

constexpr std::array kLabelPools = {LabelPool::road_ref, LabelPool::street_name, LabelPool::destination,
                                    LabelPool::junction_exit};

WriterEdge edge_record(const NetworkEdge& edge, const WayAttributes& way, std::uint8_t country,
                       const std::vector<float>& elevations) {
  // Speed, destination labels and lanes are taken per direction; the other fields come from the
  // way as a whole.
  const DirectionFields& direction = edge.forward ? way.forward : way.backward;
  WriterEdge record;
  record.from = edge.from;
  record.to = edge.to;
  record.length_m = edge.length_m;
  record.road_class = way.road_class;
  record.max_speed_kmh = direction.max_speed_kmh;
  record.country = country;
  record.access = way.access;
  record.toll = way.toll;
  record.flag_bit1 = way.tunnel;
  record.flag_bit2 = way.bridge;
  // An edge has elevation only when both of its end nodes do; a single NaN end leaves both
  // elevation fields unset.
  record.has_elevation = !std::isnan(elevations[edge.from]) && !std::isnan(elevations[edge.to]);
  if (record.has_elevation) {
    record.elevation_from_m = elevations[edge.from];
    record.elevation_to_m = elevations[edge.to];
  }
  record.ref_label = way.ref_label;
  record.name_label = way.name_label;
  record.destination_label = direction.destination_label;
  record.destination_ref_label = direction.destination_ref_label;
  record.lanes = direction.lanes;
  return record;
}

// Hands the interned labels to the writer in index order, so that the
// indices in the way attributes stay valid.
common::Status add_labels(GraphWriter& writer, const LabelPools& labels) {
  for (const LabelPool pool : kLabelPools) {
    const auto& texts = labels.texts(pool);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The i-th text of a pool must come back as index i + 1, which matches the numbering of the
      // interned indices in the way attributes; any other index fails the write.
      if (writer.add_label(pool, texts[i]) != i + 1) {
        return common::Error(fmt::format("label \"{}\" got another index from the writer", texts[i]));
      }
    }
  }
  return {};
}

void add_nodes(GraphWriter& writer, const AssembledGraph& graph, WrittenGraph& written) {
  const RoadNetwork& network = graph.network;
  for (NodeIndex n = 0; n < network.node_count(); ++n) {
    const LonLat position = network.position(n);
    WriterNode node{static_cast<float>(position.lat), static_cast<float>(position.lon), network.osm_id(n),
                    graph.junction_kinds[n], 0};
    // Exit ref labels are added to the junction_exit pool here, after the interned texts, and the
    // writer's returned index is stored on the node.
    if (const auto mark = graph.marks.find(n); mark != graph.marks.end() && !mark->second.exit_ref.empty()) {
      node.exit_ref_label = writer.add_label(LabelPool::junction_exit, mark->second.exit_ref);
    }
    written.nodes_with_junction_kind += node.junction_kind != junction::kNone ? 1u : 0u;
    // Nodes are added in network index order.
    writer.add_node(node);
  }
}

void add_edges(GraphWriter& writer, const AssembledGraph& graph, const RoadWays& roads,
               const CountryPolygons& countries, WrittenGraph& written) {
  const RoadNetwork& network = graph.network;
  for (const NetworkEdge& edge : network.edges()) {
    const LonLat a = network.position(edge.from);
    const LonLat b = network.position(edge.to);
    // The country is looked up at the midpoint of the end positions; e.g. (10, 20) and (10.2,
    // 20.4) give (10.1, 20.2).
    const std::uint8_t country = countries.country_at((a.lat + b.lat) / 2, (a.lon + b.lon) / 2);
    const WriterEdge record = edge_record(edge, roads.ways()[edge.way].attributes, country, graph.elevations);
    written.edges_with_elevation += record.has_elevation ? 1u : 0u;
    // Country 0 means none was found and the fallback is also 0.
    written.edges_with_country += country != 0 ? 1u : 0u;
    writer.add_edge(record);
  }
}

}  // namespace

float choose_cell_size(std::span<const LonLat> positions, float requested) {
  // With no positions the requested size is returned unchanged.
  if (positions.empty()) {
    return requested;
  }
  const auto [min_lat, max_lat] = std::minmax_element(positions.begin(), positions.end(),
                                                      [](LonLat a, LonLat b) { return a.lat < b.lat; });
  const auto [min_lon, max_lon] = std::minmax_element(positions.begin(), positions.end(),
                                                      [](LonLat a, LonLat b) { return a.lon < b.lon; });
  float cell = requested;
  // Doubles the cell until the lat span over the cell times the lon span over the cell is at most
  // kMaxGridCells; e.g. spans of 10 and 20 degrees at 0.01 give 1000 × 2000 cells, and each
  // doubling quarters the count. A zero span ends the loop at once.
  while ((max_lat->lat - min_lat->lat) / cell * (max_lon->lon - min_lon->lon) / cell > kMaxGridCells) {
    cell *= 2.0f;
  }
  return cell;
}

common::Result<WrittenGraph> write_graph_file(const AssembledGraph& graph, const RoadWays& roads,
                                              const LabelPools& labels, const CountryPolygons& countries,
                                              float cell_size_deg, const std::filesystem::path& output) {
  tarnvel_routing::GraphWriterOptions options;
  options.cell_size_deg = cell_size_deg;
  GraphWriter writer(options);
  // Sized from the network, since one node record and one edge record are added for each.
  writer.reserve(graph.network.node_count(), graph.network.edge_count());
  if (auto status = add_labels(writer, labels); !status) {
    return std::move(status).error();
  }
  WrittenGraph written;
  add_nodes(writer, graph, written);
  add_edges(writer, graph, roads, countries, written);
  // Added after all edges, since each pair names two edges.
  for (const RestrictionPair& pair : graph.restriction_pairs) {
    writer.add_restriction_pair(pair.from_edge, pair.to_edge);
  }
  auto layout = writer.write_file(output);
  if (!layout) {
    return std::move(layout).error().with_context(fmt::format("write graph {}", output.string()));
  }
  written.bytes = layout->file_size;
  return written;
}

}  // namespace graph_builder
