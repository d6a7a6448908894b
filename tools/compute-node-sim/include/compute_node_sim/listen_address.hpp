#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace compute_node_sim {

// Checks the address the simulator is to listen on: "HOST:PORT" with HOST
// an IPv4 address, an IPv6 address in brackets or "localhost". Only
// loopback addresses are accepted unless `allow_remote`. Gives the address
// for the gRPC server.
common::Result<std::string> check_listen_address(std::string_view address, bool allow_remote);

}  // namespace compute_node_sim
