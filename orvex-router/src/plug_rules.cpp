/*
 * Decides whether a charger suits a vehicle's plugs and what power it gives. Plug names are
 * compared after normalize_plug, which trims Unicode space and lowercases ASCII letters, and
 * "type2" and "type2_cable" match each other. A charger with connector offers is judged per offer;
 * otherwise its comma-separated plug_types and its station and Type 2 power fields are used. In
 * offer_matches_vehicle an empty vehicle plug list accepts every plug.
 * charger_effective_kw_and_display combines these into a power capped by the vehicle maximum and a
 * display string.
 */
#include "orvex_router/plug_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "orvex_router/unicode_space.hpp"

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;
using routing_store::ConnectorOffer;

constexpr std::string_view kType2 = "type2";
constexpr std::string_view kType2Cable = "type2_cable";

// Keys are matched exactly by plug_display_name, which does no normalising; an unlisted kind is
// shown as given.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPlugDisplayNames = {{
    {"ccs", "CCS"},
    {"type2", "Typ 2 Dose"},
    {"type1", "Typ 1"},
    {"schuko", "Schuko"},
    {"chademo", "CHAdeMO"},
    {"type2_cable", "Typ 2 Stecker"},
}};

bool is_type2_pair(std::string_view a, std::string_view b) {
  return (a == kType2 && b == kType2Cable) || (a == kType2Cable && b == kType2);
}

// Whether some vehicle plug, normalised, is `plug` (already normalised) or
// forms the Type 2 pair with it. False for an empty vehicle list.
bool vehicle_takes(std::string_view plug, std::span<const std::string> vehicle_plugs) {
  // Each vehicle plug is normalised again on every call.
  return std::any_of(vehicle_plugs.begin(), vehicle_plugs.end(), [plug](const std::string& vehicle_plug) {
    const std::string normalized = normalize_plug(vehicle_plug);
    return normalized == plug || is_type2_pair(normalized, plug);
  });
}

// Example: "CCS, Type2" yields the pieces "ccs" and "type2". Empty pieces, as in ",,", are
// skipped. An empty vehicle list never matches here, unlike offer_matches_vehicle.
bool plug_list_takes(std::string_view plug_types, std::span<const std::string> vehicle_plugs) {
  while (true) {
    const std::size_t comma = plug_types.find(',');
    const std::string piece = normalize_plug(plug_types.substr(0, comma));
    if (!piece.empty() && vehicle_takes(piece, vehicle_plugs)) {
      return true;
    }
    if (comma == std::string_view::npos) {
      return false;
    }
    plug_types.remove_prefix(comma + 1);
  }
}

// The largest of the powers offered on plugs the vehicle takes.
std::optional<double> best_offer_kw(const ChargerRecord& charger,
                                    std::span<const std::string> vehicle_plugs) {
  std::optional<double> best;
  for (const ConnectorOffer& offer : charger.connector_offers) {
    const auto kw = static_cast<double>(offer.power_kw);
    // Returns nullopt when no offer matches; on equal power the first matching offer is kept.
    if (offer_matches_vehicle(offer.plug, vehicle_plugs) && (!best || kw > *best)) {
      best = kw;
    }
  }
  return best;
}

// The largest of the station power and the Type 2 powers the vehicle can
// use, for a charger without connector offers.
std::optional<double> best_listed_kw(const ChargerRecord& charger,
                                     std::span<const std::string> vehicle_plugs) {
  std::optional<double> best;
  const auto consider = [&best](std::optional<float> kw, bool usable) {
    if (kw && usable && (!best || static_cast<double>(*kw) > *best)) {
      best = static_cast<double>(*kw);
    }
  };
  const bool takes_socket = offer_matches_vehicle(kType2, vehicle_plugs);
  // The station-wide power counts whatever plugs the vehicle has.
  consider(charger.power_kw, true);
  consider(charger.type2_max_kw, takes_socket);
  // Through the Type 2 pair, takes_socket is already true for a vehicle that lists only the cable
  // plug.
  consider(charger.type2_cable_max_kw, takes_socket || offer_matches_vehicle(kType2Cable, vehicle_plugs));
  return best;
}

// Only matching offers are listed. Example: CCS 150 kW with count 2 and type2 22 kW with count 1
// give "CCS 150 kW × 2 · Typ 2 Dose 22 kW".
std::string offers_display(const ChargerRecord& charger, std::span<const std::string> vehicle_plugs) {
  std::string display;
  for (const ConnectorOffer& offer : charger.connector_offers) {
    if (!offer_matches_vehicle(offer.plug, vehicle_plugs)) {
      continue;
    }
    if (!display.empty()) {
      display += " · ";
    }
    display +=
        fmt::format("{} {:.0f} kW", plug_display_name(offer.plug), static_cast<double>(offer.power_kw));
    if (offer.count >= 2) {
      display += fmt::format(" × {}", offer.count);
    }
  }
  return display;
}

}  // namespace

std::string normalize_plug(std::string_view plug) {
  std::string normalized(trim_unicode_space(plug));
  std::transform(normalized.begin(), normalized.end(), normalized.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return normalized;
}

std::string_view plug_display_name(std::string_view plug) {
  for (const auto& [kind, name] : kPlugDisplayNames) {
    if (plug == kind) {
      return name;
    }
  }
  return plug;
}

bool offer_matches_vehicle(std::string_view plug, std::span<const std::string> vehicle_plugs) {
  return vehicle_plugs.empty() || vehicle_takes(normalize_plug(plug), vehicle_plugs);
}

bool charger_has_compatible_plug(const ChargerRecord& charger, std::span<const std::string> vehicle_plugs) {
  if (!charger.connector_offers.empty()) {
    return std::any_of(charger.connector_offers.begin(), charger.connector_offers.end(),
                       [vehicle_plugs](const ConnectorOffer& offer) {
                         return offer_matches_vehicle(offer.plug, vehicle_plugs);
                       });
  }
  // A charger with neither offers nor plug_types matches nothing.
  return charger.plug_types && plug_list_takes(*charger.plug_types, vehicle_plugs);
}

std::optional<ChargerPower> charger_effective_kw_and_display(const ChargerRecord& charger,
                                                             std::span<const std::string> vehicle_plugs,
                                                             std::optional<double> vehicle_max_kw) {
  const bool has_offers = !charger.connector_offers.empty();
  // Chargers with offers skip this check because best_offer_kw already returns nothing when no
  // offer matches.
  if (!has_offers && !vehicle_plugs.empty() && !charger_has_compatible_plug(charger, vehicle_plugs)) {
    return std::nullopt;
  }
  const std::optional<double> best =
      has_offers ? best_offer_kw(charger, vehicle_plugs) : best_listed_kw(charger, vehicle_plugs);
  // The minimum is checked before and after the vehicle cap. Example: a 150 kW best with a 50 kW
  // vehicle maximum yields 50 kW, which must still reach kMinimumUsablePowerKw.
  if (!best || *best < kMinimumUsablePowerKw) {
    return std::nullopt;
  }
  const double effective = vehicle_max_kw ? std::min(*best, *vehicle_max_kw) : *best;
  if (effective < kMinimumUsablePowerKw) {
    return std::nullopt;
  }
  // The display is empty for chargers without connector offers.
  return ChargerPower{effective, has_offers ? offers_display(charger, vehicle_plugs) : std::string()};
}

// Uses the operator name first, then the network, and finally "Station #" plus the id.
std::string charger_station_name(const ChargerRecord& charger) {
  if (charger.operator_name) {
    return *charger.operator_name;
  }
  if (charger.network) {
    return *charger.network;
  }
  return fmt::format("Station #{}", charger.id);
}

}  // namespace orvex_router
