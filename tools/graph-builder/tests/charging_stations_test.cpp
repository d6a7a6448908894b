/*
 * Checks how charging stations in an OSM extract become charger records. Two small tests cover
 * parsing power values and naming plugs. The main test builds a graph from a fixture extract with
 * a charger file as a second output. It reads that file back with the routing store's charger
 * reader and compares every record field by field with a hand-built expectation. The fixture, the
 * `record` helper and the expected list must agree on which stations are kept and in what order.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_builder/charging_stations.hpp"
#include "osm_fixture.hpp"
#include "routing_store/charger_overlay_reader.hpp"

namespace graph_builder::testing {
namespace {

using routing_store::ChargerOverlayRecord;
using routing_store::ConnectorOffer;

// Units are converted to kilowatts: kW, kw and kVA are taken as they are, and W is divided by
// 1000. A bare number is read as watts when large ("3700" gives 3.7) and as kilowatts when small
// ("150" gives 150). A list such as "50;150" yields its largest value. Words, empty text and
// unknown units yield no value.
TEST(ChargingStationsTest, PowerValues) {
  const struct {
    const char* text;
    std::optional<double> kw;
  } cases[] = {
      {"22 kW", 22.0},   {"22kW", 22.0},         {"11 kw", 11.0},    {"50 kVA", 50.0},
      {"22000 W", 22.0}, {"3700", 3.7},          {"150", 150.0},     {"50;150", 150.0},
      {"7.4 kW", 7.4},   {"fast", std::nullopt}, {"", std::nullopt}, {"22 mph", std::nullopt},
  };
  for (const auto& c : cases) {
    // Streaming the text names the failing case in the test output.
    EXPECT_EQ(parse_power_kw(c.text), c.kw) << c.text;
  }
}

// Stations of every kind the builder meets, and some it leaves out.
OsmExtract stations() {
  OsmExtract extract;
  // Nodes 5 (private access), 6 (bicycles only) and 7 (motorcar=no) have no record in the expected
  // list below. Node 8 is kept because it also allows motorcars.
  extract.nodes = {
      {1,
       47.1,
       9.5,
       {{"amenity", "charging_station"},
        {"socket:type2", "2"},
        {"socket:type2:output", "22 kW"},
        {"socket:type2_combo", "1"},
        {"socket:type2_combo:output", "150 kW"},
        {"operator", "LKW"},
        {"network", "Swisscharge"}}},
      // Several sockets without output: each plug's usual power.
      {2,
       47.2,
       9.5,
       {{"amenity", "charging_station"},
        {"socket:chademo", "yes"},
        {"socket:type2_cable", "1"},
        {"charging_station:output", "100 kW"},
        {"brand", "GOFAST"}}},
      // One socket without output: the station's output.
      {3,
       47.3,
       9.5,
       {{"amenity", "charging_station"}, {"socket:type2", "1"}, {"charging_station:output", "11000 W"}}},
      // No sockets at all.
      {4,
       47.4,
       9.5,
       {{"amenity", "charging_station"}, {"capacity", "2"}, {"charging_station:output", "22 kW"}}},
      {5, 47.5, 9.5, {{"amenity", "charging_station"}, {"access", "private"}, {"socket:type2", "1"}}},
      {6, 47.6, 9.5, {{"amenity", "charging_station"}, {"bicycle", "yes"}, {"capacity", "6"}}},
      {7, 47.7, 9.5, {{"amenity", "charging_station"}, {"motorcar", "no"}, {"socket:schuko", "2"}}},
      {8, 47.8, 9.5, {{"amenity", "charging_station"}, {"bicycle", "yes"}, {"motorcar", "yes"}}},
      {9,
       47.9,
       9.5,
       {{"amenity", "charging_station"}, {"socket:type2", "0"}, {"socket:type2:voltage", "230"}}},
      // Corners of a station drawn as a closed way.
      {20, 47.0, 9.6, {}},
      {21, 47.0, 9.61, {}},
      {22, 47.01, 9.61, {}},
      {23, 47.01, 9.6, {}},
      // A road, so that there is a graph at all.
      {30, 47.0, 9.0, {}},
      {31, 47.0, 9.001, {}},
  };
  // The closed way's record lies at the midpoint of its corners: 47.005 N, 9.605 E.
  extract.ways = {
      {40,
       {20, 21, 22, 23, 20},
       {{"amenity", "charging_station"},
        {"area", "yes"},
        {"socket:tesla_supercharger", "10"},
        {"socket:tesla_supercharger:output", "125 kW"},
        {"operator", "Tesla"}}},
      {41, {30, 31}, {{"highway", "residential"}}},
  };
  return extract;
}

// Sets only the identity and position, so each expected record below needs to state only the
// fields that differ from their defaults.
ChargerOverlayRecord record(std::int64_t id, std::string source, double lat, double lon) {
  ChargerOverlayRecord r;
  r.id = id;
  r.source = std::move(source);
  r.lat = lat;
  r.lon = lon;
  return r;
}

TEST(ChargingStationsTest, ChargerFileFromTheExtractLoadsWithTheChargerReader) {
  TempDir dir;
  BuildOptions options;
  options.chargers_output = dir.path() / "chargers.json";
  const auto built = build_from(dir, stations(), options);
  ASSERT_TRUE(built);
  // Seven chargers: nodes 1, 2, 3, 4, 8 and 9 plus way 40.
  EXPECT_EQ(built->summary.chargers, 7u);
  const auto loaded = routing_store::load_charger_overlay_records(*options.chargers_output);
  ASSERT_TRUE(loaded) << common::to_string(loaded.error());

  // type2_combo is reported as "ccs". power_kw is the largest offer, 150, while type2_max_kw holds
  // the 22 kW of the type2 sockets. The 22 kW type2 sets is_fast_ac and the 150 kW ccs sets
  // is_fast_dc.
  auto fast = record(1, "osm:node/1", 47.1, 9.5);
  fast.connector_offers = {ConnectorOffer{"type2", 2, 22.0f}, ConnectorOffer{"ccs", 1, 150.0f}};
  fast.power_kw = 150.0f;
  fast.type2_max_kw = 22.0f;
  fast.operator_name = "LKW";
  fast.network = "Swisscharge";
  fast.plug_types = "type2,ccs";
  fast.is_fast_ac = true;
  fast.is_fast_dc = true;

  // With two sockets and no per-socket output, each plug gets its default power: 50 for chademo
  // and 11 for type2_cable. The station's 100 kW is not used, and the brand tag fills network.
  auto defaults = record(2, "osm:node/2", 47.2, 9.5);
  defaults.connector_offers = {ConnectorOffer{"chademo", 1, 50.0f}, ConnectorOffer{"type2_cable", 1, 11.0f}};
  defaults.power_kw = 50.0f;
  defaults.type2_cable_max_kw = 11.0f;
  defaults.network = "GOFAST";
  defaults.plug_types = "chademo,type2_cable";
  defaults.is_fast_dc = true;

  // A single socket takes the station output: 11000 W becomes 11 kW.
  auto single = record(3, "osm:node/3", 47.3, 9.5);
  single.connector_offers = {ConnectorOffer{"type2", 1, 11.0f}};
  single.power_kw = 11.0f;
  single.type2_max_kw = 11.0f;
  single.plug_types = "type2";

  // With no sockets there are no offers, but power_kw still comes from the station output.
  auto bare = record(4, "osm:node/4", 47.4, 9.5);
  bare.power_kw = 22.0f;

  auto for_cars_too = record(8, "osm:node/8", 47.8, 9.5);
  // A socket count of "0" produces no offer, and a voltage tag alone adds nothing.
  auto no_sockets = record(9, "osm:node/9", 47.9, 9.5);

  // Ways get negative ids and a "way" source, and tesla_supercharger is reported as "tesla" with a
  // count of 10.
  auto area = record(-40, "osm:way/40", 47.005, 9.605);
  area.connector_offers = {ConnectorOffer{"tesla", 10, 125.0f}};
  area.power_kw = 125.0f;
  area.operator_name = "Tesla";
  area.plug_types = "tesla";
  area.is_fast_dc = true;

  // Records are expected with the nodes in id order first, then the way.
  const std::vector<ChargerOverlayRecord> expected = {fast,         defaults,   single, bare,
                                                      for_cars_too, no_sockets, area};
  ASSERT_EQ(loaded->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].source);
    auto actual = (*loaded)[i];
    // Coordinates are compared with a tolerance and then copied over, so the whole-record equality
    // below does not fail on rounding.
    EXPECT_NEAR(actual.lat, expected[i].lat, 1e-9);
    EXPECT_NEAR(actual.lon, expected[i].lon, 1e-9);
    actual.lat = expected[i].lat;
    actual.lon = expected[i].lon;
    EXPECT_EQ(actual, expected[i]);
  }
}

// Both combo sockets map to the CCS family, type1_combo to "ccs1", and other names stay unchanged.
TEST(ChargingStationsTest, SocketNames) {
  EXPECT_EQ(plug_of_socket("type2_combo"), "ccs");
  EXPECT_EQ(plug_of_socket("tesla_supercharger_ccs"), "ccs");
  EXPECT_EQ(plug_of_socket("type1_combo"), "ccs1");
  EXPECT_EQ(plug_of_socket("type2"), "type2");
  EXPECT_EQ(plug_of_socket("cee_blue"), "cee_blue");
  EXPECT_EQ(default_plug_power_kw("schuko"), 2.3);
  EXPECT_EQ(default_plug_power_kw("cee_blue"), 3.7);
}

}  // namespace
}  // namespace graph_builder::testing
