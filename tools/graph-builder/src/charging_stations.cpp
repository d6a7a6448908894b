/*
 * Reads amenity=charging_station tags into a ChargingStation. is_car_charging_station decides
 * whether the station counts for cars. read_charging_station turns each socket:<kind>=<count> tag
 * into a plug offer and gives it a power: the socket's own output, else the station's output when
 * there is only one kind of socket, else the plug's usual power. From the offers it derives the
 * station's highest power, the fast AC and DC flags, the highest type2 powers and the plug list.
 * Power texts go through parse_power_kw, which keeps the largest of several ';'-separated values.
 */
#include "graph_builder/charging_stations.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace graph_builder {
namespace {

constexpr double kWattsPerKw = 1000.0;

// A socket kind not listed here keeps its own name as the plug.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSocketPlugs = {{
    {"type2_combo", "ccs"},
    {"tesla_supercharger_ccs", "ccs"},
    {"type1_combo", "ccs1"},
    {"tesla_supercharger", "tesla"},
}};

// The empty name must stay last, because it matches any plug and the lookup stops at it.
constexpr std::array<std::pair<std::string_view, double>, 9> kDefaultPowers = {{
    {"ccs", 50.0},
    {"ccs1", 50.0},
    {"chademo", 50.0},
    {"tesla", 50.0},
    {"type2", 11.0},
    {"type2_cable", 11.0},
    {"type1", 3.7},
    {"schuko", 2.3},
    {"", 3.7},  // any other plug
}};

bool is_dc_plug(std::string_view plug) {
  return plug == "ccs" || plug == "ccs1" || plug == "chademo" || plug == "tesla";
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads one number with an optional unit. "22 kW" gives 22 and "50 kVA" gives 50. "7400 W" gives
// 7.4. "22 kWh" and any negative number give nullopt.
std::optional<double> parse_one_power_kw(std::string_view text) {
  text = trim(text);
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || !std::isfinite(number) || number < 0.0) {
    return std::nullopt;
  }
  const std::string unit =
      lower(trim(std::string_view(end, static_cast<std::size_t>(text.data() + text.size() - end))));
  if (unit == "kw" || unit == "kva") {
    return number;
  }
  if (unit == "w") {
    return number / kWattsPerKw;
  }
  if (unit.empty()) {
    // A number with no unit above 1000 is taken as watts. "11000" gives 11, while "1000" stays
    // 1000.
    return number > kWattsPerKw ? number / kWattsPerKw : number;
  }
  return std::nullopt;
}

// socket:<kind>=<count>: a whole number, or "yes" for one.
std::optional<std::uint32_t> socket_count(std::string_view value) {
  // The count must be whole digits and at least 1, so "0" and "2 " are rejected.
  if (value == "yes") {
    return 1;
  }
  std::uint32_t count = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  if (error != std::errc{} || end != value.data() + value.size() || count == 0) {
    return std::nullopt;
  }
  return count;
}

std::optional<std::string> text_of(const osmium::TagList& tags, const char* key) {
  const char* value = tags.get_value_by_key(key);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<double> station_output_kw(const osmium::TagList& tags) {
  const char* value = tags.get_value_by_key("charging_station:output");
  return value != nullptr ? parse_power_kw(value) : std::nullopt;
}

// One socket:<kind> tag with its output, when it has one.
struct SocketReading {
  PlugOffer offer;
  std::optional<double> output_kw;
};

std::vector<SocketReading> read_sockets(const osmium::TagList& tags) {
  std::vector<SocketReading> sockets;
  for (const osmium::Tag& tag : tags) {
    const std::string_view key = tag.key();
    if (!key.starts_with("socket:")) {
      continue;
    }
    // Skips the 7 characters of "socket:". Kinds that contain another colon, such as type2:output,
    // are socket attributes, not sockets.
    const std::string_view kind = key.substr(7);
    const auto count = socket_count(tag.value());
    if (kind.empty() || kind.find(':') != std::string_view::npos || !count) {
      continue;
    }
    const std::string output_key = fmt::format("socket:{}:output", kind);
    const char* output = tags.get_value_by_key(output_key.c_str());
    sockets.push_back(SocketReading{PlugOffer{plug_of_socket(kind), *count, 0.0},
                                    output != nullptr ? parse_power_kw(output) : std::nullopt});
  }
  return sockets;
}

// The offers, with a power for every socket: its own output; else the
// station's output when it has only one kind of socket; else the plug's
// usual power.
std::vector<PlugOffer> read_offers(const osmium::TagList& tags) {
  const std::vector<SocketReading> sockets = read_sockets(tags);
  const auto station_output = station_output_kw(tags);
  std::vector<PlugOffer> offers;
  for (const SocketReading& socket : sockets) {
    PlugOffer offer = socket.offer;
    if (socket.output_kw) {
      offer.power_kw = *socket.output_kw;
    } else if (sockets.size() == 1 && station_output) {
      offer.power_kw = *station_output;
    } else {
      offer.power_kw = default_plug_power_kw(offer.plug);
    }
    offers.push_back(std::move(offer));
  }
  return offers;
}

std::optional<double> offer_power(const std::vector<PlugOffer>& offers, std::string_view plug) {
  std::optional<double> power;
  for (const PlugOffer& offer : offers) {
    if (offer.plug == plug) {
      // This keeps the highest power among offers with this plug, and gives nullopt when the plug
      // does not appear.
      power = std::max(power.value_or(0.0), offer.power_kw);
    }
  }
  return power;
}

std::optional<std::string> joined_plugs(const std::vector<PlugOffer>& offers) {
  if (offers.empty()) {
    return std::nullopt;
  }
  std::string joined;
  for (const PlugOffer& offer : offers) {
    if (!joined.empty()) {
      joined += ',';
    }
    joined += offer.plug;
  }
  return joined;
}

}  // namespace

// Splits the value on ';' and keeps the largest part that parses; parts that do not parse are
// skipped. "22;11 kW;x" gives 22, and a value with no parsable part gives nullopt.
std::optional<double> parse_power_kw(std::string_view value) {
  std::optional<double> largest;
  while (true) {
    const auto separator = value.find(';');
    if (const auto power = parse_one_power_kw(value.substr(0, separator))) {
      largest = std::max(largest.value_or(0.0), *power);
    }
    if (separator == std::string_view::npos) {
      return largest;
    }
    value.remove_prefix(separator + 1);
  }
}

std::string plug_of_socket(std::string_view socket_kind) {
  for (const auto& [kind, plug] : kSocketPlugs) {
    if (kind == socket_kind) {
      return std::string(plug);
    }
  }
  return std::string(socket_kind);
}

double default_plug_power_kw(std::string_view plug) {
  for (const auto& [name, power] : kDefaultPowers) {
    // The empty-name entry at the end of the table catches every plug not listed.
    if (name == plug || name.empty()) {
      return power;
    }
  }
  return kDefaultPowers.back().second;
}

bool is_car_charging_station(const osmium::TagList& tags) {
  const auto value_of = [&](const char* key) {
    const char* value = tags.get_value_by_key(key);
    return std::string_view(value != nullptr ? value : "");
  };
  if (value_of("amenity") != "charging_station") {
    return false;
  }
  const std::string_view motorcar = value_of("motorcar");
  // A station is refused when motorcar=no, access=no or access=private, even if it has sockets.
  if (motorcar == "no" || value_of("access") == "no" || value_of("access") == "private") {
    return false;
  }
  const std::string_view bicycle = value_of("bicycle");
  const bool for_bicycles = bicycle == "yes" || bicycle == "designated";
  const bool for_cars = motorcar == "yes" || motorcar == "designated";
  const bool has_sockets = std::any_of(tags.begin(), tags.end(), [](const osmium::Tag& tag) {
    return std::string_view(tag.key()).starts_with("socket:");
  });
  // A station tagged for bicycles still counts for cars when motorcar is yes or designated, or
  // when it has any socket tag.
  return !for_bicycles || for_cars || has_sockets;
}

ChargingStation read_charging_station(const osmium::TagList& tags, std::int64_t id, std::string source,
                                      double lat, double lon) {
  ChargingStation station;
  station.id = id;
  station.source = std::move(source);
  station.lat = lat;
  station.lon = lon;
  station.offers = read_offers(tags);
  for (const PlugOffer& offer : station.offers) {
    station.power_kw = std::max(station.power_kw.value_or(0.0), offer.power_kw);
    // DC plugs need kFastDcMinKw or more to count as fast. For fast AC, only plugs starting with
    // "type2" count, such as type2 and type2_cable, at kFastAcMinKw or more.
    station.is_fast_dc = station.is_fast_dc || (is_dc_plug(offer.plug) && offer.power_kw >= kFastDcMinKw);
    station.is_fast_ac = station.is_fast_ac || (!is_dc_plug(offer.plug) && offer.plug.starts_with("type2") &&
                                                offer.power_kw >= kFastAcMinKw);
  }
  // Without usable sockets the power falls back to the station's output, which may be nullopt. The
  // fast flags then stay false.
  if (station.offers.empty()) {
    station.power_kw = station_output_kw(tags);
  }
  station.type2_max_kw = offer_power(station.offers, "type2");
  station.type2_cable_max_kw = offer_power(station.offers, "type2_cable");
  station.operator_name = text_of(tags, "operator");
  station.network = text_of(tags, "network");
  // brand is used only when network is absent.
  if (!station.network) {
    station.network = text_of(tags, "brand");
  }
  station.plug_types = joined_plugs(station.offers);
  return station;
}

}  // namespace graph_builder
