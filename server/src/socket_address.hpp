#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvex_router_server {

// A numeric listening address: an IPv4 or IPv6 address and a port.
struct SocketAddress {
  std::string ip;  // canonical text of the address, without brackets or scope
  bool is_ipv6 = false;
  std::uint32_t scope_id = 0;  // IPv6 only: the interface index, 0 for none
  std::uint16_t port = 0;

  // "192.0.2.1:50052", "[::]:50052" or "[fe80::1%2]:50052".
  std::string to_string() const;
};

// Parses "a.b.c.d:port" or "[ipv6]:port", the IPv6 address optionally with
// a scope ("%2", or an interface name, kept as its index). The port is
// decimal digits of a value up to 65535, leading zeros allowed. Host names
// are not resolved. Fails with "invalid socket address syntax".
common::Result<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace orvex_router_server
