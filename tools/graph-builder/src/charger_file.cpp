/*
 * Writes charging stations to a file as a JSON array with two-space indentation, one object per
 * station. ordered_json keeps the keys in the order they are inserted, so every record lists its
 * fields the same way. The text is built in full first and then written in one go.
 */
#include "graph_builder/charger_file.hpp"

#include <fstream>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace graph_builder {
namespace {

using Json = nlohmann::ordered_json;

// An empty optional becomes JSON null rather than a missing key, so every record has the same
// keys.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json charger_object(const ChargingStation& station) {
  Json offers = Json::array();
  for (const PlugOffer& offer : station.offers) {
    // Each offer gives its plug, its socket count and the power chosen for it when the tags were
    // read.
    offers.push_back({{"plug", offer.plug}, {"count", offer.count}, {"power_kw", offer.power_kw}});
  }
  return {{"id", station.id},
          {"source", station.source},
          {"lat", station.lat},
          {"lon", station.lon},
          {"power_kw", or_null(station.power_kw)},
          {"connector_offers", std::move(offers)},
          {"type2_max_kw", or_null(station.type2_max_kw)},
          {"type2_cable_max_kw", or_null(station.type2_cable_max_kw)},
          {"operator", or_null(station.operator_name)},
          {"network", or_null(station.network)},
          {"plug_types", or_null(station.plug_types)},
          {"is_fast_ac", station.is_fast_ac},
          {"is_fast_dc", station.is_fast_dc}};
}

}  // namespace

std::string charger_file_text(std::span<const ChargingStation> stations) {
  Json records = Json::array();
  for (const ChargingStation& station : stations) {
    records.push_back(charger_object(station));
  }
  // A tag value that is not valid UTF-8 gets replacement characters instead of failing the build.
  return records.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

common::Status write_charger_file(const std::filesystem::path& path,
                                  std::span<const ChargingStation> stations) {
  const std::string text = charger_file_text(stations);
  // binary stops newline translation, and trunc replaces any earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    return common::Error(fmt::format("write charger file {}: cannot open it for writing", path.string()));
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The file is closed before the check, so a failure while flushing is reported too.
  out.close();
  if (!out) {
    return common::Error(fmt::format("write charger file {}: write failed", path.string()));
  }
  return {};
}

}  // namespace graph_builder
