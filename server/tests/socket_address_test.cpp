/*
 * Checks parse_socket_address on numeric IPv4 and bracketed IPv6 text with a port. Accepted inputs
 * come back in a normalized text form with their family and port, and every other input fails with
 * the single text "invalid socket address syntax".
 */
#include "socket_address.hpp"

#include <gtest/gtest.h>

namespace orvex_router_server {
namespace {

// IPv6 text is compressed and lower-cased, e.g. "[0:0:0:0:0:0:0:1]:80" becomes "[::1]:80", and
// leading port zeros are dropped, so "000000000080" gives 80. Scopes turn into decimal indices, so
// "%0002" gives "%2" and the interface name "lo" gives 1.
TEST(SocketAddressTest, ParsesNumericAddressesIntoTheirUsualTextForm) {
  struct Case {
    const char* text;
    const char* expected;
    bool is_ipv6;
    int port;
  };
  const Case cases[] = {
      {"[::]:50052", "[::]:50052", true, 50052},
      {"0.0.0.0:0", "0.0.0.0:0", false, 0},
      {"127.0.0.1:65535", "127.0.0.1:65535", false, 65535},
      {"[0:0:0:0:0:0:0:1]:80", "[::1]:80", true, 80},
      {"[FE80::A]:9", "[fe80::a]:9", true, 9},
      {"[::ffff:192.0.2.1]:8080", "[::ffff:192.0.2.1]:8080", true, 8080},
      // Leading zeros in the port carry no value.
      {"[::]:050052", "[::]:50052", true, 50052},
      {"127.0.0.1:000000000080", "127.0.0.1:80", false, 80},
      {"127.0.0.1:00", "127.0.0.1:0", false, 0},
      // IPv6 scopes, by index or by interface name (the loopback's is 1).
      {"[fe80::1%2]:50052", "[fe80::1%2]:50052", true, 50052},
      {"[FE80::1%0002]:7", "[fe80::1%2]:7", true, 7},
      {"[fe80::1%lo]:1", "[fe80::1%1]:1", true, 1},
  };
  for (const Case& c : cases) {
    auto address = parse_socket_address(c.text);
    ASSERT_TRUE(address.ok()) << c.text;
    EXPECT_EQ(address->to_string(), c.expected);
    EXPECT_EQ(address->is_ipv6, c.is_ipv6);
    EXPECT_EQ(address->port, c.port);
  }
}

// Rejected inputs include host names, missing or empty ports, ports above 65535 even with leading
// zeros, signs, hex, spaces anywhere, short IPv4 forms like "127.1", unbracketed IPv6 and IPv4 in
// brackets. Also rejected are scopes that are empty, unknown, repeated or on IPv4, and a second
// port.
TEST(SocketAddressTest, RejectsEverythingElse) {
  for (const char* text : {"",
                           "localhost:50052",
                           "example.org:1",
                           "127.0.0.1",
                           "127.0.0.1:",
                           "127.0.0.1:65536",
                           "127.0.0.1:-1",
                           "127.0.0.1:80x",
                           "1.2.3:80",
                           "256.0.0.1:80",
                           "::1:80",
                           "[::1]",
                           "[::1]80",
                           "[::1:80",
                           "[127.0.0.1]:80",
                           "[::]:",
                           " 127.0.0.1:80",
                           "127.0.0.1:80 ",
                           "127.0.0.1:065536",
                           "[::1]:+80",
                           "[::1]:0x50",
                           "[::1]: 80",
                           "[::1]:99999999999999999999",
                           "127.1:80",
                           "127.0.0.1%2:80",
                           "[fe80::1%]:1",
                           "[fe80::1%no-such-interface]:1",
                           "[fe80::1%2%3]:1",
                           "[::1]:80:80"}) {
    auto address = parse_socket_address(text);
    ASSERT_FALSE(address.ok()) << '"' << text << '"';
    // Every failure gives the same message, so the text never says which rule was broken. It is
    // the line the server prints after "Error: " when --bind gets a host name.
    EXPECT_EQ(common::to_string(address.error()), "invalid socket address syntax");
  }
}

}  // namespace
}  // namespace orvex_router_server
