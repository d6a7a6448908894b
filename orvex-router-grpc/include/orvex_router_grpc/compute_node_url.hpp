#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvex_router {

// Where the compute node listens, from its URL: "http://HOST:PORT" for a
// plaintext channel, "https://HOST:PORT" for TLS. HOST is a name, an IPv4
// address or an IPv6 address in brackets; the port defaults to 80 or 443.
struct ComputeNodeAddress {
  std::string host;  // an IPv6 address without its brackets
  std::uint16_t port = 0;
  bool tls = false;

  // The gRPC channel target: an IP address as it is ("ipv4:A.B.C.D:PORT",
  // "ipv6:[A::B]:PORT"), "localhost" as 127.0.0.1, other names through DNS
  // ("dns:///HOST:PORT").
  std::string channel_target() const;

  friend bool operator==(const ComputeNodeAddress&, const ComputeNodeAddress&) = default;
};

// Reads a compute-node URL. The error says what is wrong with it.
common::Result<ComputeNodeAddress> parse_compute_node_url(std::string_view url);

}  // namespace orvex_router
