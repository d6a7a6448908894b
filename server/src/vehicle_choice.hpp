#pragma once

#include "args.hpp"
#include "common/result.hpp"
#include "tarnvel_routing/config.hpp"

namespace orvex_router_server {

// The vehicle to route for: the named vehicle's file when `--vehicle` is
// given; otherwise `config_dir/vehicles/tarnvel.yaml` when it exists, and
// the built-in defaults (silently) when it does not. A file that exists but
// cannot be read or parsed is an error; nothing falls back to the defaults.
common::Result<tarnvel_routing::EvConfig> choose_ev_config(const Args& args);

}  // namespace orvex_router_server
