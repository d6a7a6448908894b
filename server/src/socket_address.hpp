#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvex_router_server {

// A numeric listening address: an IPv4 or IPv6 address and a port.
struct SocketAddress {
  std::string ip;  // canonical text of the address, without brackets
  bool is_ipv6 = false;
  std::uint16_t port = 0;

  // "192.0.2.1:50052" or "[::]:50052".
  std::string to_string() const;
};

// Parses "a.b.c.d:port" or "[ipv6]:port". Host names are not resolved.
// Fails with "invalid socket address syntax".
common::Result<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace orvex_router_server
