#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "common/result.hpp"
#include "graph_builder/charging_stations.hpp"

namespace graph_builder {

// The charger file text: a JSON array with one charger object per station,
// in the given order (keys id, source, lat, lon, power_kw,
// connector_offers, type2_max_kw, type2_cable_max_kw, operator, network,
// plug_types, is_fast_ac, is_fast_dc; unknown values as null).
std::string charger_file_text(std::span<const ChargingStation> stations);

common::Status write_charger_file(const std::filesystem::path& path,
                                  std::span<const ChargingStation> stations);

}  // namespace graph_builder
