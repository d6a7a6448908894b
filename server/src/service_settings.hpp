#pragma once

#include "args.hpp"
#include "orvex_router/nav_watchdog_config.hpp"
#include "orvex_router/precheck_config.hpp"

namespace orvex_router_server {

// The settings the entry hands to the EV routing service.
struct ServiceSettings {
  orvex_router::PrecheckConfig precheck;
  orvex_router::NavWatchdogConfig nav_watchdog;
  double spine_min_trip_km = kDefaultSpineMinTripKm;

  friend bool operator==(const ServiceSettings&, const ServiceSettings&) = default;
};

// Precheck limits from the `no-precheck` flag, fixed navigation intervals,
// and the spine trip threshold passed on unchanged.
ServiceSettings service_settings_from(const Args& args);

}  // namespace orvex_router_server
