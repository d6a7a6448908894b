#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "routing_store/charger_overlay_record.hpp"
#include "routing_store/connector_offer.hpp"

namespace routing_store {

// A charger as the charging planner works with it: the overlay record
// without its source, fast-AC flag and snapping data.
struct ChargerRecord {
  std::vector<ConnectorOffer> connector_offers;
  std::optional<std::string> operator_name;
  std::optional<std::string> network;
  std::optional<std::string> plug_types;
  std::optional<float> power_kw;
  std::optional<float> type2_max_kw;
  std::optional<float> type2_cable_max_kw;
  std::int64_t id = 0;
  double lat = 0.0;
  double lon = 0.0;
  bool is_fast_dc = false;

  friend bool operator==(const ChargerRecord&, const ChargerRecord&) = default;
};

// Moves the lists and texts of `record` into a charger record and copies
// the rest.
ChargerRecord to_charger_record(ChargerOverlayRecord record);

// One charger record per overlay record, in the same order.
std::vector<ChargerRecord> to_charger_records(std::vector<ChargerOverlayRecord> records);

}  // namespace routing_store
