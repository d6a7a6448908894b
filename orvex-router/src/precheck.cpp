/*
 * Decides whether a request's GPS fix and CAN snapshot are recent enough, against the current time
 * from system_unix_ms. GPS is checked first, so a request failing both reports the GPS failure.
 * Stamps below 1 count as missing. A stamp slightly in the future is accepted up to
 * kClockLeadToleranceMs.
 */
#include "orvex_router/precheck.hpp"

#include <chrono>
#include <limits>
#include <optional>

namespace orvex_router {
namespace {

// now − then, held at the 64-bit limits instead of overflowing.
std::int64_t saturating_age(std::int64_t now, std::int64_t then) {
  std::int64_t age = 0;
  // Overflow needs operands of opposite sign: a negative `then` means the true difference is huge
  // and positive, otherwise huge and negative.
  if (__builtin_sub_overflow(now, then, &age)) {
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return age;
}

// Whether a time stamp is too old or too far in the future under `max_age_ms`.
bool is_stale(std::int64_t stamp, std::optional<std::int64_t> max_age_ms, std::int64_t now) {
  // No configured limit means a stamp is never stale.
  if (!max_age_ms) {
    return false;
  }
  const std::int64_t age = saturating_age(now, stamp);
  // Example: with a limit of 5000, now 10000 and stamp 4000, the age is 6000 and the stamp is
  // stale.
  return age < -kClockLeadToleranceMs || age > *max_age_ms;
}

}  // namespace

PrecheckFailure check_freshness(const PrecheckConfig& config, const SingleLegRequest& request,
                                std::int64_t now_unix_ms) {
  const auto& position = request.current_position;
  if (!position || position->fix_time_unix_ms < 1 ||
      is_stale(position->fix_time_unix_ms, config.max_gps_age_ms, now_unix_ms)) {
    return PrecheckFailure::gps_missing_or_stale;
  }
  const std::int64_t can_stamp = request.vehicle_can_snapshot_unix_ms;
  // A missing CAN stamp fails only when the config requires one.
  if (can_stamp < 1) {
    return config.require_can_timestamp ? PrecheckFailure::can_stale_or_missing : PrecheckFailure::none;
  }
  if (is_stale(can_stamp, config.max_can_age_ms, now_unix_ms)) {
    return PrecheckFailure::can_stale_or_missing;
  }
  return PrecheckFailure::none;
}

const char* precheck_failure_name(PrecheckFailure failure) {
  switch (failure) {
    case PrecheckFailure::none:
      return "OrvexRoutePrecheckNone";
    case PrecheckFailure::can_stale_or_missing:
      return "OrvexRoutePrecheckCanStaleOrMissing";
    case PrecheckFailure::gps_missing_or_stale:
      return "OrvexRoutePrecheckGpsMissingOrStale";
  }
  // Reached only for a value outside the listed enumerators.
  return "OrvexRoutePrecheckNone";
}

std::int64_t system_unix_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch reads as 0.
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace orvex_router
