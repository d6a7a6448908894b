#pragma once

#include <cstdint>

#include "orvex_router/precheck_config.hpp"
#include "orvex_router/trip_plan.hpp"
#include "orvex_router/trip_request.hpp"

namespace orvex_router {

// How far a fix or vehicle-bus time stamp may lie in the future, milliseconds.
inline constexpr std::int64_t kClockLeadToleranceMs = 60'000;

// Checks that a single-leg request's position and vehicle-bus data are fresh
// at `now_unix_ms`: the position first, the vehicle bus only when the
// position passed.
PrecheckFailure check_freshness(const PrecheckConfig& config, const SingleLegRequest& request,
                                std::int64_t now_unix_ms);

// The name of a precheck failure as clients and logs see it.
const char* precheck_failure_name(PrecheckFailure failure);

// The current time in milliseconds since the Unix epoch; 0 for a clock
// before the epoch.
std::int64_t system_unix_ms();

}  // namespace orvex_router
