#pragma once

#include <chrono>
#include <string>

#include "common/result.hpp"
#include "orvex_router.pb.h"

namespace orvex_cli {

// Calls PlanRouteV2 on `server` (host:port, plain text) and waits at most
// `timeout` for the answer; a server that cannot be reached fails the call
// at once. A failed call is an error "PlanRouteV2 on <server>" caused by
// "<CODE>: <message>". An answer without a plan is still an answer.
common::Result<orvex_router::PlanRouteResponse> plan_route_v2(const std::string& server,
                                                              const orvex_router::PlanRouteRequest& request,
                                                              std::chrono::milliseconds timeout);

// The same for PlanRoute ("PlanRoute on <server>").
common::Result<orvex_router::OrvexEvRouteResponse> plan_route(
    const std::string& server, const orvex_router::OrvexEvRouteRequest& request,
    std::chrono::milliseconds timeout);

}  // namespace orvex_cli
