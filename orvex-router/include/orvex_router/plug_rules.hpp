#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "routing_store/charger_record.hpp"

namespace orvex_router {

// Below this power (kW) a charger is of no use to the planner.
inline constexpr double kMinimumUsablePowerKw = 0.05;

// A plug text as the plug rules compare it: Unicode white space trimmed at
// both ends, ASCII letters lower-cased.
std::string normalize_plug(std::string_view plug);

// The driver-facing name of an offer's plug kind ("ccs" → "CCS", "type2" →
// "Typ 2 Dose", ...), compared exactly; an unknown kind is shown as it is.
std::string_view plug_display_name(std::string_view plug);

// Whether a vehicle with the plugs `vehicle_plugs` can use a connector of
// kind `plug`. An empty vehicle list takes every plug; a Type 2 socket and a
// Type 2 tethered cable each stand for the other.
bool offer_matches_vehicle(std::string_view plug, std::span<const std::string> vehicle_plugs);

// Whether the charger has a plug the vehicle takes: decided by its
// connector offers when it has any, else by its comma-separated plug list.
// Meant for a non-empty vehicle plug list.
bool charger_has_compatible_plug(const routing_store::ChargerRecord& charger,
                                 std::span<const std::string> vehicle_plugs);

// The power the vehicle can draw at a charger and the plug description
// shown to the driver.
struct ChargerPower {
  double effective_kw = 0.0;
  // One entry per usable offer ("CCS 150 kW × 4 · Typ 2 Dose 22 kW"), with
  // the offers' own power; empty for a charger without offers.
  std::string display{};

  friend bool operator==(const ChargerPower&, const ChargerPower&) = default;
};

// The charger's best usable power for the vehicle, limited to the
// vehicle's maximum charging power when it has one, and its plug
// description; none when the vehicle cannot charge there or the power is
// below kMinimumUsablePowerKw.
std::optional<ChargerPower> charger_effective_kw_and_display(const routing_store::ChargerRecord& charger,
                                                             std::span<const std::string> vehicle_plugs,
                                                             std::optional<double> vehicle_max_kw);

// What the driver sees as the charger's name: its operator, else its
// network, else "Station #" and its id.
std::string charger_station_name(const routing_store::ChargerRecord& charger);

}  // namespace orvex_router
