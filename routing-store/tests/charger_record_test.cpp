/*
 * Checks that to_charger_records turns each overlay record, in order, into a ChargerRecord that
 * carries the planner fields: offers, operator, network, plug types, power values, id and
 * coordinates. Source, is_fast_ac and the nearest node and edge data do not appear in the expected
 * results.
 */
#include "routing_store/charger_record.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace routing_store {
namespace {

using ::testing::ElementsAre;

TEST(ToChargerRecords, KeepsThePlannerFieldsOfEachRecordInOrder) {
  std::vector<ChargerOverlayRecord> records{
      {
          .id = 31,
          .source = "osm",
          .lat = 47.25,
          .lon = 9.5,
          .power_kw = 150.0F,
          .connector_offers = {{.plug = "ccs", .count = 4, .power_kw = 150.0F}},
          .type2_max_kw = 22.0F,
          .type2_cable_max_kw = 11.0F,
          .operator_name = "Alpenstrom",
          .network = "Rhein Charge",
          .plug_types = "ccs;type2",
          .is_fast_ac = true,
          .is_fast_dc = true,
          .nearest_node_id = 5,
          .nearest_edge_from_node = 6,
          .nearest_edge_to_node = 7,
          .edge_offset_m = 1.5F,
      },
      {},
  };
  // The second record starts value-initialised. Its "manual" source and is_fast_ac true must not
  // reach `bare`, which differs from a default ChargerRecord only in id, lat and lon.
  records[1].id = -4;
  records[1].source = "manual";
  records[1].lat = -1.0;
  records[1].lon = 2.0;
  records[1].is_fast_ac = true;

  // This follows ChargerRecord's own declaration order, which differs from ChargerOverlayRecord's.
  const ChargerRecord full{
      .connector_offers = {{.plug = "ccs", .count = 4, .power_kw = 150.0F}},
      .operator_name = "Alpenstrom",
      .network = "Rhein Charge",
      .plug_types = "ccs;type2",
      .power_kw = 150.0F,
      .type2_max_kw = 22.0F,
      .type2_cable_max_kw = 11.0F,
      .id = 31,
      .lat = 47.25,
      .lon = 9.5,
      .is_fast_dc = true,
  };
  ChargerRecord bare;
  bare.id = -4;
  bare.lat = -1.0;
  bare.lon = 2.0;
  EXPECT_THAT(to_charger_records(std::move(records)), ElementsAre(full, bare));
}

}  // namespace
}  // namespace routing_store
