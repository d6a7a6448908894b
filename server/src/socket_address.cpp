#include "socket_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <charconv>
#include <optional>

namespace orvex_router_server {
namespace {

common::Error syntax_error() { return common::Error("invalid socket address syntax"); }

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The canonical text form of a numeric address, or nullopt when `text` is
// not one of the family.
std::optional<std::string> canonical_ip(std::string_view text, int family) {
  const std::string owned(text);
  std::array<unsigned char, sizeof(in6_addr)> binary{};
  if (inet_pton(family, owned.c_str(), binary.data()) != 1) {
    return std::nullopt;
  }
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  if (inet_ntop(family, binary.data(), buffer.data(), buffer.size()) == nullptr) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

}  // namespace

std::string SocketAddress::to_string() const {
  const std::string host = is_ipv6 ? "[" + ip + "]" : ip;
  return host + ":" + std::to_string(port);
}

common::Result<SocketAddress> parse_socket_address(std::string_view text) {
  std::string_view host;
  std::string_view port_text;
  bool is_ipv6 = false;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return syntax_error();
    }
    host = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
    is_ipv6 = true;
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      return syntax_error();
    }
    host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
  }
  const auto port = parse_port(port_text);
  const auto ip = canonical_ip(host, is_ipv6 ? AF_INET6 : AF_INET);
  if (!port || !ip) {
    return syntax_error();
  }
  return SocketAddress{*ip, is_ipv6, *port};
}

}  // namespace orvex_router_server
