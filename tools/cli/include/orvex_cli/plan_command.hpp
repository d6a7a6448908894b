#pragma once

#include <cstdint>
#include <iosfwd>

#include "orvex_cli/plan_request.hpp"
#include "orvex_cli/server_options.hpp"

namespace orvex_cli {

// Runs `plan`: asks the server for a trip (PlanRouteV2, or PlanRoute with
// `simple`) as of `now_unix_ms`, writes the GeoJSON and the SVG picture
// when asked, and prints the summary to `out` (to `err` when one of the
// files takes standard output). Returns the exit status: 0, or 1 when a
// point is invalid, a call fails, the server finds no route or a file
// cannot be written ("Error: " and the cause chain on `err`).
int run_plan(const ServerOptions& server, const PlanOptions& options, std::int64_t now_unix_ms,
             std::ostream& out, std::ostream& err);

}  // namespace orvex_cli
