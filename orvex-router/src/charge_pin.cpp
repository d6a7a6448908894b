/*
 * Finds the charger a charge-here pin points at: first the charger whose id equals the pin's
 * station id, otherwise the nearest charger within kPinChargerRadiusM that the vehicle can use.
 */
#include "orvex_router/charge_pin.hpp"

#include "common/haversine.hpp"
#include "orvex_router/plug_rules.hpp"

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;

// Linear scan; the first record with the id wins, and null means none has it.
const ChargerRecord* charger_with_id(std::span<const ChargerRecord> chargers, std::int64_t id) {
  for (const ChargerRecord& charger : chargers) {
    if (charger.id == id) {
      return &charger;
    }
  }
  return nullptr;
}

const ChargerRecord* nearest_usable_charger(std::span<const ChargerRecord> chargers, const TripWaypoint& pin,
                                            std::span<const std::string> vehicle_plugs,
                                            std::optional<double> vehicle_max_kw) {
  const common::HaversineTo to_pin(pin.latitude, pin.longitude);
  const ChargerRecord* nearest = nullptr;
  // Starting at the radius keeps chargers beyond it out; the first usable one may lie exactly on
  // it, later ones must be strictly closer, so ties keep the earlier record.
  double nearest_m = kPinChargerRadiusM;
  for (const ChargerRecord& charger : chargers) {
    const double distance = to_pin.from(charger.lat, charger.lon);
    const bool closer = nearest == nullptr ? distance <= nearest_m : distance < nearest_m;
    if (closer && charger_effective_kw_and_display(charger, vehicle_plugs, vehicle_max_kw)) {
      nearest = &charger;
      nearest_m = distance;
    }
  }
  return nearest;
}

}  // namespace

const ChargerRecord* find_pin_charger(std::span<const ChargerRecord> chargers, const TripWaypoint& pin,
                                      std::span<const std::string> vehicle_plugs,
                                      std::optional<double> vehicle_max_kw) {
  // An id of 0 skips the lookup; a named charger is returned without the plug check, and an
  // unmatched id falls back to the nearest search.
  if (pin.station_id != 0) {
    if (const ChargerRecord* named = charger_with_id(chargers, pin.station_id)) {
      return named;
    }
  }
  return nearest_usable_charger(chargers, pin, vehicle_plugs, vehicle_max_kw);
}

}  // namespace orvex_router
