#pragma once

#include <cstddef>
#include <string>

#include "orvex_router.pb.h"

namespace orvex_cli {

// How many maneuvers the summary lists.
inline constexpr std::size_t kSummaryManeuvers = 10;

// A duration for people: "40 s", "12 min", "1 h 5 min", "2 h" (whole
// minutes from one minute on, rounded to the nearest).
std::string format_duration(double seconds);

// A planned trip for people: distance, time (driving and charging), energy
// and the state of charge on arrival, then the legs, the charging stops,
// the warnings and the first `max_maneuvers` maneuvers as a numbered list.
std::string format_plan_summary(const orvex_router::PlanRouteResponse& plan,
                                std::size_t max_maneuvers = kSummaryManeuvers);

// A single-leg route (PlanRoute): distance, energy, search cost and nodes.
std::string format_simple_route_summary(const orvex_router::OrvexEvRouteResponse& route);

}  // namespace orvex_cli
