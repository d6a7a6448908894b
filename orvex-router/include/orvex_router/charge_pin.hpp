#pragma once

#include <optional>
#include <span>
#include <string>

#include "orvex_router/trip_request.hpp"
#include "routing_store/charger_record.hpp"

namespace orvex_router {

// How far from a charge-here pin its charger may lie when the pin names
// no charger record by id.
inline constexpr double kPinChargerRadiusM = 250.0;

// The charger a charge-here pin asks for: the first record whose id is the
// pin's `station_id` (0 names no station and is not looked up), else the
// record nearest to the pin within 250 m at which the vehicle can charge
// (the earlier record on equal distance). Null when there is none.
const routing_store::ChargerRecord* find_pin_charger(std::span<const routing_store::ChargerRecord> chargers,
                                                     const TripWaypoint& pin,
                                                     std::span<const std::string> vehicle_plugs,
                                                     std::optional<double> vehicle_max_kw);

}  // namespace orvex_router
