#include "socket_address.hpp"

#include <gtest/gtest.h>

namespace orvex_router_server {
namespace {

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
  };
  for (const Case& c : cases) {
    auto address = parse_socket_address(c.text);
    ASSERT_TRUE(address.ok()) << c.text;
    EXPECT_EQ(address->to_string(), c.expected);
    EXPECT_EQ(address->is_ipv6, c.is_ipv6);
    EXPECT_EQ(address->port, c.port);
  }
}

TEST(SocketAddressTest, RejectsEverythingElse) {
  for (const char* text :
       {"", "localhost:50052", "example.org:1", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1",
        "127.0.0.1:80x", "1.2.3:80", "256.0.0.1:80", "::1:80", "[::1]", "[::1]80", "[::1:80",
        "[127.0.0.1]:80", "[::]:", " 127.0.0.1:80", "127.0.0.1:80 "}) {
    auto address = parse_socket_address(text);
    ASSERT_FALSE(address.ok()) << '"' << text << '"';
    EXPECT_EQ(common::to_string(address.error()), "invalid socket address syntax");
  }
}

}  // namespace
}  // namespace orvex_router_server
