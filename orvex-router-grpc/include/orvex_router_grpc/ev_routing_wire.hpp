#pragma once

#include "orvex_router.pb.h"
#include "orvex_router/navigation_update.hpp"
#include "orvex_router/trip_plan.hpp"
#include "orvex_router/trip_request.hpp"

namespace orvex_router {

// Translation between the EV routing service's wire messages and the
// planner's own records, in one place.

SingleLegRequest single_leg_request_from_wire(const OrvexEvRouteRequest& request);
TripRequest trip_request_from_wire(const PlanRouteRequest& request);

OrvexEvRouteResponse single_leg_plan_to_wire(const SingleLegPlan& plan);
PlanRouteResponse trip_plan_to_wire(const TripPlan& plan);
// The plan a client hands back (for example to follow it).
TripPlan trip_plan_from_wire(const PlanRouteResponse& response);

// One update of a navigation session (the new plan and the charging stop
// list are never set).
NavigationUpdate navigation_update_to_wire(const nav::NavigationUpdate& update);

orvex_router::ManeuverInstruction maneuver_to_wire(const orvex_router::Maneuver& maneuver);
orvex_router::Maneuver maneuver_from_wire(const orvex_router::ManeuverInstruction& instruction);

}  // namespace orvex_router
