#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "routing_store/connector_offer.hpp"

namespace routing_store {

// One charger object of the charger overlay file, field for field. Powers
// are in kW, coordinates in degrees. `source`, `is_fast_ac` and the four
// snapping fields are kept as read but not used by the charging planner.
struct ChargerOverlayRecord {
  std::int64_t id = 0;
  std::string source;
  double lat = 0.0;
  double lon = 0.0;
  std::optional<float> power_kw;
  std::vector<ConnectorOffer> connector_offers;
  std::optional<float> type2_max_kw;
  std::optional<float> type2_cable_max_kw;
  std::optional<std::string> operator_name;  // the file's key "operator"
  std::optional<std::string> network;
  std::optional<std::string> plug_types;
  bool is_fast_ac = false;
  bool is_fast_dc = false;
  std::optional<std::int64_t> nearest_node_id;
  std::optional<std::int64_t> nearest_edge_from_node;
  std::optional<std::int64_t> nearest_edge_to_node;
  std::optional<float> edge_offset_m;

  friend bool operator==(const ChargerOverlayRecord&, const ChargerOverlayRecord&) = default;
};

}  // namespace routing_store
