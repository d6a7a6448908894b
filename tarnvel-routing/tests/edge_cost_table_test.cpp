// The search's way of pricing an edge (search fields of the record, costs
// from the profile's tables) against the general one (the decoded EdgeInfo
// priced by compute_cost_inline): both must give the same bits.

#include "tarnvel_routing/edge_cost_table.hpp"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {
namespace {

// Edges of every class code (and codes without a name), with and without
// posted maxima, tolls in several countries, climbs and descents, short
// and long lengths.
GraphWriter varied_edges(std::uint32_t seed) {
  GraphWriter writer;
  // There are two nodes and every edge runs from 0 to 1, so only the edge records differ.
  writer.add_node({47.0f, 9.0f, 1, 0, 0});
  writer.add_node({47.01f, 9.01f, 2, 0, 0});
  // A fixed seed makes the edge set reproducible; each test passes its own seed.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::uint8_t classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, kNoRoadClass, 14, 200};
  for (const std::uint8_t road_class : classes) {
    for (int variant = 0; variant < 12; ++variant) {
      WriterEdge edge;
      edge.from = 0;
      edge.to = 1;
      edge.road_class = road_class;
      // Variant 11 is longer than the 6553.5 m that the decimetre field holds. The others get 0 to
      // 366.3 m in 0.1 m steps (99 × 37 / 10 at most).
      edge.length_m = variant == 11 ? 9000.5f : static_cast<float>(percent(random) * 37) / 10.0f;
      // Variants 0, 3, 6 and 9 get a posted maximum of 0 to 198 km/h in steps of 2; the rest get
      // 0.
      edge.max_speed_kmh = variant % 3 == 0 ? static_cast<std::uint8_t>(percent(random) * 2) : 0;
      edge.toll = variant % 2 == 0;
      // Variants 3, 7 and 11 get country code 0; the others get a code from 1 to 5.
      edge.country = static_cast<std::uint8_t>(variant % 4 == 3 ? 0 : 1 + percent(random) % 5);
      // Access cycles 0 to 7 over the twelve variants, then 0 to 3 again.
      edge.access = static_cast<std::uint8_t>(variant % 8);
      // Variants 0, 5 and 10 carry no elevation, so both elevation states are priced.
      edge.has_elevation = variant % 5 != 0;
      edge.elevation_from_m = static_cast<float>(percent(random) * 4);
      edge.elevation_to_m = static_cast<float>(percent(random) * 4);
      writer.add_edge(edge);
    }
  }
  return writer;
}

// Rebuilds the writer's current edges in the given format version and maps the resulting bytes
// under one fixed name.
MappedGraph open_version(GraphWriter& writer, std::uint32_t version) {
  GraphWriterOptions options;
  options.version = version;
  writer.set_options(options);
  auto image = writer.build_image();
  EXPECT_TRUE(image.ok());
  auto graph = MappedGraph::from_bytes(std::move(image).value().bytes, "varied");
  EXPECT_TRUE(graph.ok());
  return std::move(graph).value();
}

// The profiles are default EV; EV with partial speed and factor tables (including an unknown class
// name), zero time weight and toll avoidance set for three countries; EV with entries removed and
// one added; car with entries removed and one country's tolls avoided; and the builtin "shortest"
// car tables.
std::vector<RoutingProfile> profiles() {
  std::vector<RoutingProfile> list;
  list.emplace_back(EvProfile::from_config(EvConfig{}));
  EvConfig config;
  config.speed_table = {{"motorway", 150.0f}, {"residential", 25.0f}, {"not_a_class", 99.0f}};
  config.road_class_factors = {{"residential", 0.5f}, {"unclassified", 2.0f}};
  config.time_weight = 0.0f;
  EvProfile tolls = EvProfile::from_config(config);
  tolls.toll_avoidance = {{"AT", true}, {"BE", false}, {"CZ", true}};
  list.emplace_back(tolls);
  EvProfile sparse = EvProfile::from_config(EvConfig{});
  sparse.speed_table.erase("service");
  sparse.speed_table.erase("unclassified");
  sparse.road_class_factors.erase("residential");
  sparse.road_class_factors["living_street"] = 0.7f;
  list.emplace_back(sparse);
  CarProfile car = CarProfile::with_builtin_tables("car", false);
  car.toll_avoidance = {{"AT", true}};
  car.road_class_factors.erase("primary");
  car.speed_table.erase("tertiary");
  list.emplace_back(car);
  list.emplace_back(CarProfile::with_builtin_tables("shortest", true));
  return list;
}

TEST(EdgeCostTableTest, SearchFieldsMatchTheDecodedEdge) {
  GraphWriter writer = varied_edges(7);
  // Each of these versions is decoded field by field against the search view, because both reads
  // must agree in every layout.
  for (const std::uint32_t version : {1u, 5u, 6u, 7u}) {
    const MappedGraph graph = open_version(writer, version);
    for (EdgeIndex e = 0; e <= graph.edge_count(); ++e) {  // one past the end reads as no edge
      SCOPED_TRACE("version " + std::to_string(version) + " edge " + std::to_string(e));
      const EdgeInfo info = graph.edge(e);
      const SearchEdge search = graph.search_edge(e);
      EXPECT_EQ(search.target, info.target);
      EXPECT_EQ(road_class_name(search.road_class), info.highway);
      EXPECT_EQ(country_code(search.country), info.country);
      EXPECT_EQ(search.max_speed_kmh, info.max_speed_kmh);
      EXPECT_EQ(search.access, info.access);
      EXPECT_EQ(search.toll, info.toll);
      EXPECT_EQ(search.has_elevation, info.has_elevation);
      // Length is compared as raw bits, so even a last-bit rounding difference fails.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(search.length_m), std::bit_cast<std::uint32_t>(info.length_m));
      EXPECT_EQ(search.elevation_from_m, info.elevation_from_m);
      EXPECT_EQ(search.elevation_to_m, info.elevation_to_m);
    }
  }
}

TEST(EdgeCostTableTest, CostsEqualTheProfileBitForBit) {
  GraphWriter writer = varied_edges(11);
  // Costs are checked only in the current format version; the field test above covers the older
  // layouts.
  const MappedGraph graph = open_version(writer, graph_format::kCurrentVersion);
  const std::vector<RoutingProfile> all = profiles();
  for (std::size_t p = 0; p < all.size(); ++p) {
    // The table is built once per profile and prices the SearchEdge view. The expected value goes
    // through profile_edge of the decoded EdgeInfo instead.
    const EdgeCostTable table(all[p]);
    for (EdgeIndex e = 0; e < graph.edge_count(); ++e) {
      SCOPED_TRACE("profile " + std::to_string(p) + " edge " + std::to_string(e));
      const ProfileEdge edge = profile_edge(graph.edge(e));
      const float expected =
          std::visit([&edge](const auto& profile) { return profile.compute_cost_inline(edge); }, all[p]);
      // The costs must match to the bit, so the two ways of pricing must perform the same float
      // operations in the same order.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(table.cost(graph.search_edge(e))),
                std::bit_cast<std::uint32_t>(expected));
    }
  }
}

}  // namespace
}  // namespace tarnvel_routing
