/*
 * Turns overlay records into the planner's charger records, moving strings and lists and copying
 * scalar fields.
 */
#include "routing_store/charger_record.hpp"

#include <utility>

namespace routing_store {

ChargerRecord to_charger_record(ChargerOverlayRecord record) {
  return ChargerRecord{
      .connector_offers = std::move(record.connector_offers),
      .operator_name = std::move(record.operator_name),
      .network = std::move(record.network),
      .plug_types = std::move(record.plug_types),
      .power_kw = record.power_kw,
      .type2_max_kw = record.type2_max_kw,
      .type2_cable_max_kw = record.type2_cable_max_kw,
      .id = record.id,
      .lat = record.lat,
      .lon = record.lon,
      .is_fast_dc = record.is_fast_dc,
  };
}

std::vector<ChargerRecord> to_charger_records(std::vector<ChargerOverlayRecord> records) {
  std::vector<ChargerRecord> chargers;
  // Reserved once so pushing each converted record never reallocates.
  chargers.reserve(records.size());
  for (ChargerOverlayRecord& record : records) {
    // Each source record is moved from, so `records` holds only moved-from records afterwards.
    chargers.push_back(to_charger_record(std::move(record)));
  }
  return chargers;
}

}  // namespace routing_store
