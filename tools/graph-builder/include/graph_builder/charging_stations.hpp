#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <osmium/tags/taglist.hpp>

namespace graph_builder {

// One kind of plug a station offers.
struct PlugOffer {
  std::string plug;  // "ccs", "type2", "type2_cable", "chademo", "type1", "schuko", ...
  std::uint32_t count = 0;
  double power_kw = 0.0;

  friend bool operator==(const PlugOffer&, const PlugOffer&) = default;
};

// A charging station as the charger file describes it.
struct ChargingStation {
  std::int64_t id = 0;  // node id, or the negated way id for stations drawn as ways
  std::string source;   // "osm:node/<id>" or "osm:way/<id>"
  double lat = 0.0;
  double lon = 0.0;
  std::optional<double> power_kw;
  std::vector<PlugOffer> offers;
  std::optional<double> type2_max_kw;
  std::optional<double> type2_cable_max_kw;
  std::optional<std::string> operator_name;
  std::optional<std::string> network;
  std::optional<std::string> plug_types;  // the offers' plugs joined with ","
  bool is_fast_ac = false;
  bool is_fast_dc = false;
};

// Smallest power of a fast DC plug (ccs, ccs1, chademo, tesla), kW.
inline constexpr double kFastDcMinKw = 50.0;
// Smallest power of a fast AC plug (type2, type2_cable), kW.
inline constexpr double kFastAcMinKw = 22.0;

// Reads a power value in kW: "22 kW", "22kW", "11 kw", "50 kVA", "22000 W",
// a bare number (kW up to 1000, watts above); for a list ("50;150") the
// largest entry. None when nothing parses.
std::optional<double> parse_power_kw(std::string_view value);

// The plug name of a socket kind ("type2_combo" -> "ccs"); other kinds
// keep their own name.
std::string plug_of_socket(std::string_view socket_kind);

// Power assumed for a plug whose socket has no output tag (and the station
// none either), kW.
double default_plug_power_kw(std::string_view plug);

// True for amenity=charging_station that cars may use: not access=private
// or no, not motorcar=no, and not a bicycle station (bicycle=yes or
// designated without motorcar=yes/designated and without any socket tag).
bool is_car_charging_station(const osmium::TagList& tags);

// The station at (lat, lon) from its tags: socket:<kind>=<count> (or yes)
// with socket:<kind>:output for the offers, operator, network (else
// brand), the fast flags. The caller has checked is_car_charging_station.
ChargingStation read_charging_station(const osmium::TagList& tags, std::int64_t id, std::string source,
                                      double lat, double lon);

}  // namespace graph_builder
