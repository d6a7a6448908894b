#pragma once

#include "args.hpp"
#include "common/result.hpp"

namespace orvex_router_server {

// Loads everything the services need, builds them, and serves them on the
// `bind` address. Returns only when start-up or serving fails.
common::Status run(const Args& args);

}  // namespace orvex_router_server
