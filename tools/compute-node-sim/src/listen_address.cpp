/*
 * Checks a HOST:PORT listen address before the server binds it, and returns the address unchanged
 * when it passes. split separates host and port, and a leading '[' marks a bracketed IPv6 host.
 * valid_port checks the port text. The host is then parsed to tell whether it is loopback, and a
 * non-loopback host is refused unless allow_remote is set.
 */
#include "compute_node_sim/listen_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <string>

#include <fmt/format.h>

namespace compute_node_sim {
namespace {

struct HostPort {
  std::string host;
  // port is a view into the caller's address, so a HostPort must not outlive that string.
  std::string_view port;
  bool ipv6 = false;
};

common::Result<HostPort> split(std::string_view address) {
  if (!address.empty() && address.front() == '[') {
    // For "[::1]:50051", close is 4, which gives host "::1" and port "50051".
    const auto close = address.find("]:");
    if (close == std::string_view::npos) {
      return common::Error("expected [IPV6]:PORT");
    }
    return HostPort{std::string(address.substr(1, close - 1)), address.substr(close + 2), true};
  }
  const auto colon = address.rfind(':');
  // A colon before the last one means an unbracketed IPv6 address such as "::1:80", and that is
  // rejected.
  if (colon == std::string_view::npos || address.substr(0, colon).find(':') != std::string_view::npos) {
    return common::Error("expected HOST:PORT (an IPv6 address in brackets)");
  }
  // An empty host, as in ":50051", passes here and then fails the IP check below.
  return HostPort{std::string(address.substr(0, colon)), address.substr(colon + 1), false};
}

bool valid_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a sign, trailing characters or a value over 65535 fail; "0" passes and asks for
  // any free port.
  return error == std::errc() && end == text.data() + text.size() && value <= 65535;
}

}  // namespace

common::Result<std::string> check_listen_address(std::string_view address, bool allow_remote) {
  auto parts = split(address);
  if (!parts.ok()) {
    return std::move(parts).error().with_context(fmt::format("invalid listen address \"{}\"", address));
  }
  if (!valid_port(parts->port)) {
    return common::Error(fmt::format("invalid listen address \"{}\"", address),
                         common::Error(fmt::format("invalid port \"{}\"", parts->port)));
  }
  bool loopback = false;
  if (parts->ipv6) {
    in6_addr v6{};
    if (::inet_pton(AF_INET6, parts->host.c_str(), &v6) != 1) {
      return common::Error(fmt::format("invalid listen address \"{}\"", address),
                           common::Error(fmt::format("invalid IPv6 address \"{}\"", parts->host)));
    }
    loopback = IN6_IS_ADDR_LOOPBACK(&v6);
  } else if (parts->host == "localhost") {
    loopback = true;
  } else {
    in_addr v4{};
    if (::inet_pton(AF_INET, parts->host.c_str(), &v4) != 1) {
      return common::Error(
          fmt::format("invalid listen address \"{}\"", address),
          common::Error(fmt::format("\"{}\" is not an IP address or localhost", parts->host)));
    }
    loopback = (ntohl(v4.s_addr) >> 24) == 127;
  }
  if (!loopback && !allow_remote) {
    return common::Error(
        fmt::format("refusing to listen on {}: not a loopback address (--allow-remote allows it)", address));
  }
  return std::string(address);
}

}  // namespace compute_node_sim
