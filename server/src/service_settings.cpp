/*
 * Builds the service settings: relaxed precheck when no_precheck is set, else standard; default
 * watchdog settings; the trip threshold copied unchanged.
 */
#include "service_settings.hpp"

namespace orvex_router_server {

ServiceSettings service_settings_from(const Args& args) {
  ServiceSettings settings;
  settings.precheck =
      args.no_precheck ? orvex_router::PrecheckConfig::relaxed() : orvex_router::PrecheckConfig::standard();
  settings.nav_watchdog = orvex_router::NavWatchdogConfig{};
  settings.spine_min_trip_km = args.spine_min_trip_km;
  return settings;
}

}  // namespace orvex_router_server
