/*
 * Checks how service_settings_from turns parsed Args into ServiceSettings. A default Args gives
 * fixed precheck limits, fixed watchdog intervals and thresholds, and a 60 km spine minimum, while
 * no_precheck loosens only the precheck part.
 */
#include "service_settings.hpp"

#include <gtest/gtest.h>

namespace orvex_router_server {
namespace {

TEST(ServiceSettingsTest, StandardStartFillsTheFixedLimits) {
  const ServiceSettings settings = service_settings_from(Args{});
  EXPECT_EQ(settings.precheck.max_gps_age_ms, 120000);
  EXPECT_EQ(settings.precheck.max_can_age_ms, 300000);
  EXPECT_TRUE(settings.precheck.require_can_timestamp);

  const orvex_router::NavWatchdogConfig& watchdog = settings.nav_watchdog;
  EXPECT_EQ(watchdog.eta_update_interval, std::chrono::seconds(1));
  EXPECT_EQ(watchdog.off_route_check_interval, std::chrono::seconds(5));
  EXPECT_EQ(watchdog.soc_check_interval, std::chrono::seconds(30));
  EXPECT_EQ(watchdog.off_route_threshold_m, 75.0);
  EXPECT_EQ(watchdog.soc_drift_threshold_pct, 15.0);
  EXPECT_EQ(watchdog.reserve_margin_pct, 5.0);
  EXPECT_EQ(watchdog.reserve_pct, 5.0);
  EXPECT_EQ(watchdog.off_route_consecutive_ticks, 3u);
  EXPECT_EQ(settings.spine_min_trip_km, 60.0);
}

// spine_min_trip_km is set to 0 to show the value passes through. Copying the standard precheck
// into the relaxed settings and comparing whole structs makes any other field that no_precheck
// changed fail the equality.
TEST(ServiceSettingsTest, NoPrecheckChangesOnlyThePrecheckLimits) {
  Args args;
  args.spine_min_trip_km = 0.0;
  const ServiceSettings standard = service_settings_from(args);
  args.no_precheck = true;
  const ServiceSettings relaxed = service_settings_from(args);

  EXPECT_EQ(relaxed.precheck.max_gps_age_ms, 600000);
  EXPECT_EQ(relaxed.precheck.max_can_age_ms, std::nullopt);
  EXPECT_FALSE(relaxed.precheck.require_can_timestamp);

  ServiceSettings relaxed_with_standard_precheck = relaxed;
  relaxed_with_standard_precheck.precheck = standard.precheck;
  EXPECT_EQ(relaxed_with_standard_precheck, standard);
  EXPECT_EQ(relaxed.spine_min_trip_km, 0.0);
}

}  // namespace
}  // namespace orvex_router_server
