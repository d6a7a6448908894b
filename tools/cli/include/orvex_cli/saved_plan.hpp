#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orvex_router.pb.h"

namespace orvex_cli {

// A PlanRouteV2 answer kept in a file between `plan --save-plan` and
// `navigate --plan-from`: the Protocol Buffers JSON form of the message,
// with the field names of the protocol file.
std::string saved_plan_json(const orvex_router::PlanRouteResponse& plan);

// Reads that form back; fields the message does not have are an error.
common::Result<orvex_router::PlanRouteResponse> parse_saved_plan(std::string_view json);

// Reads a saved plan from a file: an error "read plan <path>" caused by the
// system's or the parser's reason.
common::Result<orvex_router::PlanRouteResponse> read_saved_plan(const std::string& path);

}  // namespace orvex_cli
