#pragma once

#include <cstdint>
#include <optional>

namespace orvex_router {

// Freshness limits that PlanRoute applies to the vehicle data a request carries.
struct PrecheckConfig {
  // Largest accepted age of the request's GPS fix; none means no limit.
  std::optional<std::int64_t> max_gps_age_ms;
  // Largest accepted age of the request's vehicle-bus (CAN) data; none means no limit.
  std::optional<std::int64_t> max_can_age_ms;
  // Whether the request must carry a vehicle-bus time stamp at all.
  bool require_can_timestamp = true;

  // The limits of a normal start: 2 min for GPS, 5 min for the vehicle bus.
  static PrecheckConfig standard();
  // The relaxed limits chosen with the `no-precheck` flag: 10 min for GPS,
  // no vehicle-bus limit and no vehicle-bus time stamp required.
  static PrecheckConfig relaxed();

  friend bool operator==(const PrecheckConfig&, const PrecheckConfig&) = default;
};

inline PrecheckConfig PrecheckConfig::standard() { return {120'000, 300'000, true}; }
inline PrecheckConfig PrecheckConfig::relaxed() { return {600'000, std::nullopt, false}; }

}  // namespace orvex_router
