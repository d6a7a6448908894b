/*
 * Parses and prints numeric socket addresses. parse_socket_address takes a leading bracket to mean
 * IPv6; any other text is IPv4, split at its last colon. The host goes to the system's numeric
 * parsers and is stored as inet_ntop's canonical text, so different spellings of one address give
 * equal results. The port is parsed on its own, and every failure gives the same syntax error.
 * to_string puts brackets around IPv6 addresses and adds a non-zero scope as its number.
 */
#include "socket_address.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

namespace orvex_router_server {
namespace {

common::Error syntax_error() { return common::Error("invalid socket address syntax"); }

// Decimal digits only, any number of leading zeros ("050052" is 50052).
std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Rejects an empty port and anything besides ASCII digits, so signs and spaces never reach
  // from_chars.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t first_significant = text.find_first_not_of('0');
  // Strips leading zeros but keeps one digit when all are zeros: "000" becomes "0" and "050052"
  // becomes "50052".
  text.remove_prefix(first_significant == std::string_view::npos ? text.size() - 1 : first_significant);
  // Six or more significant digits always exceed 65535, and this bound also keeps from_chars from
  // overflowing an unsigned.
  if (text.size() > 5) {
    return std::nullopt;
  }
  unsigned value = 0;
  // The text is now one to five digits, so parsing cannot fail and the result is at most 99999.
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// A dotted IPv4 address in its canonical text, or nothing.
std::optional<std::string> canonical_ipv4(std::string_view text) {
  // inet_pton needs a NUL-terminated string, which a string_view need not be.
  const std::string owned(text);
  in_addr binary{};
  if (inet_pton(AF_INET, owned.c_str(), &binary) != 1) {
    return std::nullopt;
  }
  std::array<char, INET_ADDRSTRLEN> buffer{};
  if (inet_ntop(AF_INET, &binary, buffer.data(), buffer.size()) == nullptr) {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

struct Ipv6 {
  std::string text;
  std::uint32_t scope_id = 0;
};

// An IPv6 address with an optional scope, read as the system's numeric
// address parser reads it, or nothing.
std::optional<Ipv6> parse_ipv6(std::string_view text) {
  const std::string owned(text);
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST rejects host names instead of resolving them; a "%scope" suffix comes back as
  // sin6_scope_id.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(owned.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  // Guards the fixed-size memcpy below against a shorter address.
  if (found->ai_family != AF_INET6 || found->ai_addrlen < sizeof(sockaddr_in6)) {
    return std::nullopt;
  }
  sockaddr_in6 address{};
  std::memcpy(&address, found->ai_addr, sizeof(address));
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  if (inet_ntop(AF_INET6, &address.sin6_addr, buffer.data(), buffer.size()) == nullptr) {
    return std::nullopt;
  }
  return Ipv6{std::string(buffer.data()), address.sin6_scope_id};
}

}  // namespace

std::string SocketAddress::to_string() const {
  if (!is_ipv6) {
    return ip + ":" + std::to_string(port);
  }
  // Scope 0 means none and prints no "%".
  const std::string scope = scope_id == 0 ? "" : "%" + std::to_string(scope_id);
  return "[" + ip + scope + "]:" + std::to_string(port);
}

common::Result<SocketAddress> parse_socket_address(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // Requires "]:" right after the address, so "[::1]" and "[::1]x80" fail here, while "[::1]:"
    // passes and fails at the empty port.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return syntax_error();
    }
    const auto ip = parse_ipv6(text.substr(1, close - 1));
    const auto port = parse_port(text.substr(close + 2));
    if (!ip || !port) {
      return syntax_error();
    }
    return SocketAddress{ip->text, true, ip->scope_id, *port};
  }
  // The last colon splits off the port; an unbracketed IPv6 text such as "::1:80" leaves "::1",
  // which the IPv4 parser rejects.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    return syntax_error();
  }
  const auto ip = canonical_ipv4(text.substr(0, colon));
  const auto port = parse_port(text.substr(colon + 1));
  if (!ip || !port) {
    return syntax_error();
  }
  return SocketAddress{*ip, false, 0, *port};
}

}  // namespace orvex_router_server
