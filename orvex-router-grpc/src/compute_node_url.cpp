#include "orvex_router_grpc/compute_node_url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

namespace orvex_router {
namespace {

// Each byte goes through unsigned char because std::tolower is undefined for negative char values;
// used for the case-insensitive scheme and "localhost" checks.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The only characters allowed in an unbracketed host, so a host such as "my host" or "a/b" is
// refused by split_authority.
bool is_host_name_character(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
}

bool is_ipv6_literal(const std::string& text) {
  in6_addr address{};
  return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// The port after the host: empty means the scheme's default.
common::Result<std::uint16_t> parse_port(std::string_view text, std::uint16_t default_port) {
  if (text.empty()) {
    return default_port;
  }
  unsigned value = 0;
  // The whole text must be consumed, so "80x" fails at 'x'; a sign is not accepted for an unsigned
  // target; 0 and values above 65535 (e.g. "70000") are refused, and numbers past unsigned range
  // fail with result_out_of_range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return common::Error(fmt::format("invalid port \"{}\"", text));
  }
  return static_cast<std::uint16_t>(value);
}

// host is an owned copy, but port is a view into the caller's URL text and is valid only while
// that text lives; parse_compute_node_url uses it before returning.
struct HostAndPort {
  std::string host;
  std::string_view port;
};

common::Result<HostAndPort> split_authority(std::string_view authority) {
  if (authority.empty()) {
    return common::Error("missing host");
  }
  // Any '@' is refused, so "user@host:80" fails before the host is looked at.
  if (authority.find('@') != std::string_view::npos) {
    return common::Error("user information is not supported");
  }
  // Bracketed form: "[::1]:8080" gives host "::1" and port "8080"; "[::1]" gives an empty port.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return common::Error("unterminated IPv6 address (missing ']')");
    }
    std::string host(authority.substr(1, close - 1));
    if (!is_ipv6_literal(host)) {
      return common::Error(fmt::format("invalid IPv6 address \"{}\"", host));
    }
    // After ']' only nothing or ":port" may follow; substr(1) drops the colon.
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') {
      return common::Error(fmt::format("unexpected \"{}\" after the IPv6 address", rest));
    }
    return HostAndPort{std::move(host), rest.empty() ? rest : rest.substr(1)};
  }
  // The split is at the first colon, so a second colon can only mean a bare IPv6 address: "::1"
  // gives host "" and port ":1" and is refused with the bracket message before the missing-host
  // check.
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  const std::string_view port =
      colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  if (port.find(':') != std::string_view::npos) {
    return common::Error("an IPv6 address must be written in brackets");
  }
  if (host.empty()) {
    return common::Error("missing host");
  }
  const auto bad = std::find_if(host.begin(), host.end(), [](char c) {
    return !is_host_name_character(static_cast<unsigned char>(c));
  });
  if (bad != host.end()) {
    return common::Error(fmt::format("invalid character '{}' in host", *bad));
  }
  return HostAndPort{std::string(host), port};
}

}  // namespace

std::string ComputeNodeAddress::channel_target() const {
  if (host.find(':') != std::string::npos) {
    return fmt::format("ipv6:[{}]:{}", host, port);
  }
  in_addr ipv4{};
  if (::inet_pton(AF_INET, host.c_str(), &ipv4) == 1) {
    return fmt::format("ipv4:{}:{}", host, port);
  }
  // The local machine without a name lookup: the DNS resolver gRPC uses
  // loses a little memory on every lookup of this name.
  if (lower(host) == "localhost") {
    return fmt::format("ipv4:127.0.0.1:{}", port);
  }
  return fmt::format("dns:///{}:{}", host, port);
}

common::Result<ComputeNodeAddress> parse_compute_node_url(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) {
    return common::Error("missing scheme (expected http:// or https://)");
  }
  const std::string scheme = lower(url.substr(0, separator));
  if (scheme != "http" && scheme != "https") {
    return common::Error(
        fmt::format("unsupported scheme \"{}\" (expected http or https)", url.substr(0, separator)));
  }
  const bool tls = scheme == "https";
  const std::string_view rest = url.substr(separator + 3);
  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority_end != std::string_view::npos && rest.substr(authority_end) != "/") {
    return common::Error(
        fmt::format("a path, query or fragment is not supported (\"{}\")", rest.substr(authority_end)));
  }
  auto host_and_port = split_authority(authority);
  if (!host_and_port.ok()) {
    return std::move(host_and_port).error();
  }
  // Port 443 is the default when TLS is on, port 80 otherwise.
  auto port = parse_port(host_and_port->port, tls ? 443 : 80);
  if (!port.ok()) {
    return std::move(port).error();
  }
  return ComputeNodeAddress{std::move(host_and_port->host), *port, tls};
}

}  // namespace orvex_router
