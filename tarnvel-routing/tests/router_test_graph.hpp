#pragma once

// A small road graph described as tables of nodes and edges, written with
// the graph writer and opened from memory, for route-search tests.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/haversine.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing::testing {

struct TestNode {
  double lat;
  double lon;
};

struct TestEdge {
  NodeIndex from;
  NodeIndex to;
  std::uint8_t access = 0;
  const char* road_class = "residential";
  float length_m = 0.0f;  // 0: the great-circle distance between the nodes
};

struct TestGraph {
  std::vector<TestNode> nodes;
  std::vector<TestEdge> edges;  // sorted by `from`; an edge's index is its position
  std::vector<RestrictionPair> pairs;
  std::vector<RestrictionTriple> triples;  // OSM ids are node index + 1000

  // Adds both directions of each (a, b).
  void add_two_way(NodeIndex a, NodeIndex b, std::uint8_t access = 0) {
    edges.push_back({a, b, access});
    edges.push_back({b, a, access});
  }

  static std::int64_t osm_id(NodeIndex node) { return 1000 + static_cast<std::int64_t>(node); }

  MappedGraph build() {
    std::stable_sort(edges.begin(), edges.end(),
                     [](const TestEdge& a, const TestEdge& b) { return a.from < b.from; });
    GraphWriter writer;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      writer.add_node(WriterNode{static_cast<float>(nodes[i].lat), static_cast<float>(nodes[i].lon),
                                 osm_id(static_cast<NodeIndex>(i)), 0, 0});
    }
    for (const TestEdge& edge : edges) {
      WriterEdge written;
      written.from = edge.from;
      written.to = edge.to;
      written.access = edge.access;
      written.road_class = road_class_code(edge.road_class).value_or(kNoRoadClass);
      written.length_m = edge.length_m > 0.0f ? edge.length_m : great_circle_m(edge.from, edge.to);
      writer.add_edge(written);
    }
    for (const RestrictionPair& pair : pairs) {
      writer.add_restriction_pair(pair.from_edge, pair.to_edge);
    }
    for (const RestrictionTriple& triple : triples) {
      writer.add_restriction_triple(triple.from, triple.via, triple.to);
    }
    auto image = writer.build_image();
    EXPECT_TRUE(image.ok()) << (image.ok() ? "" : common::to_string(image.error()));
    auto graph = MappedGraph::from_bytes(std::move(image).value().bytes, "test graph");
    EXPECT_TRUE(graph.ok()) << (graph.ok() ? "" : common::to_string(graph.error()));
    return std::move(graph).value();
  }

  // The index of the first edge from `from` to `to` (after build()).
  EdgeIndex edge_index(NodeIndex from, NodeIndex to) const {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (edges[i].from == from && edges[i].to == to) {
        return static_cast<EdgeIndex>(i);
      }
    }
    ADD_FAILURE() << "no edge " << from << " -> " << to;
    return kNoIndex;
  }

  float great_circle_m(NodeIndex a, NodeIndex b) const {
    // Rounded up a little so that the stored length never undercuts the
    // distance the search's estimate measures.
    const double metres =
        common::haversine_m(static_cast<float>(nodes[a].lat), static_cast<float>(nodes[a].lon),
                            static_cast<float>(nodes[b].lat), static_cast<float>(nodes[b].lon));
    return static_cast<float>(std::ceil(metres * 10.0 + 1.0) / 10.0);
  }
};

// The point `metres` away from (lat, lon) on the initial bearing `bearing_deg`,
// on a sphere of the search's radius.
inline TestNode destination_point(TestNode from, double bearing_deg, double metres) {
  const double delta = metres / common::kEarthRadiusM;
  const double theta = bearing_deg * common::kDegToRad;
  const double phi1 = from.lat * common::kDegToRad;
  const double lambda1 = from.lon * common::kDegToRad;
  const double phi2 =
      std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
  const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                              std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  return {phi2 / common::kDegToRad, lambda2 / common::kDegToRad};
}

}  // namespace tarnvel_routing::testing
