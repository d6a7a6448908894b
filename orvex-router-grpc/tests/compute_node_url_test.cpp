/*
 * Table-driven tests of parse_compute_node_url. One table pairs accepted URLs with the host, port
 * and TLS flag they parse to and the gRPC channel target they yield. The other pairs rejected URLs
 * with their exact error text. ASSERT ends the test before a failed parse is dereferenced.
 */
#include "orvex_router_grpc/compute_node_url.hpp"

#include <string>

#include <gtest/gtest.h>

namespace orvex_router {
namespace {

TEST(ComputeNodeUrlTest, ReadsHostPortAndTransport) {
  struct Case {
    std::string url;
    ComputeNodeAddress expected;
    std::string target;
  };
  const Case cases[] = {
      {"http://localhost:50051", {"localhost", 50051, false}, "ipv4:127.0.0.1:50051"},
      {"https://LocalHost:50051", {"LocalHost", 50051, true}, "ipv4:127.0.0.1:50051"},
      {"http://127.0.0.1:50051/", {"127.0.0.1", 50051, false}, "ipv4:127.0.0.1:50051"},
      {"https://node.car.example:8443", {"node.car.example", 8443, true}, "dns:///node.car.example:8443"},
      {"HTTP://Node:1", {"Node", 1, false}, "dns:///Node:1"},
      {"http://[::1]:50051", {"::1", 50051, false}, "ipv6:[::1]:50051"},
      {"https://[fe80::1:2]:65535", {"fe80::1:2", 65535, true}, "ipv6:[fe80::1:2]:65535"},
      // Without a port: the scheme's default.
      {"http://compute-node", {"compute-node", 80, false}, "dns:///compute-node:80"},
      {"https://compute-node", {"compute-node", 443, true}, "dns:///compute-node:443"},
      {"http://[::1]", {"::1", 80, false}, "ipv6:[::1]:80"},
      {"http://compute_node:", {"compute_node", 80, false}, "dns:///compute_node:80"},
      // Not a dotted IPv4 address, so a name.
      {"http://10.1:7", {"10.1", 7, false}, "dns:///10.1:7"},
      // A host named like a gRPC target scheme stays a host.
      {"http://unix:50051", {"unix", 50051, false}, "dns:///unix:50051"},
  };
  // ComputeNodeAddress is compared as a whole, so host, port and TLS flag must all match.
  for (const Case& c : cases) {
    const auto parsed = parse_compute_node_url(c.url);
    ASSERT_TRUE(parsed.ok()) << c.url << ": " << common::to_string(parsed.error());
    EXPECT_EQ(*parsed, c.expected) << c.url;
    EXPECT_EQ(parsed->channel_target(), c.target) << c.url;
  }
}

TEST(ComputeNodeUrlTest, SaysWhatIsWrongWithAUrl) {
  struct Case {
    std::string url;
    std::string error;
  };
  // The whole error string is compared, so rewording any message fails this test. The port cases
  // show that only decimal digits from 1 to 65535 are accepted.
  const Case cases[] = {
      {"", "missing scheme (expected http:// or https://)"},
      {"localhost:50051", "missing scheme (expected http:// or https://)"},
      {"ftp://node:21", "unsupported scheme \"ftp\" (expected http or https)"},
      {"grpc://node:1", "unsupported scheme \"grpc\" (expected http or https)"},
      {"http://", "missing host"},
      {"http://:50051", "missing host"},
      {"http://node:0", "invalid port \"0\""},
      {"http://node:65536", "invalid port \"65536\""},
      {"http://node:50o51", "invalid port \"50o51\""},
      {"http://node:-1", "invalid port \"-1\""},
      {"http://::1:50051", "an IPv6 address must be written in brackets"},
      {"http://[::1:50051", "unterminated IPv6 address (missing ']')"},
      {"http://[::g]:1", "invalid IPv6 address \"::g\""},
      {"http://[127.0.0.1]:1", "invalid IPv6 address \"127.0.0.1\""},
      {"http://[::1]50051", "unexpected \"50051\" after the IPv6 address"},
      {"http://user@node:1", "user information is not supported"},
      {"http://no de:1", "invalid character ' ' in host"},
      {"http://node:1/navigation", "a path, query or fragment is not supported (\"/navigation\")"},
      {"http://node:1?x=1", "a path, query or fragment is not supported (\"?x=1\")"},
      {"http://node:1#top", "a path, query or fragment is not supported (\"#top\")"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_compute_node_url(c.url);
    ASSERT_FALSE(parsed.ok()) << c.url;
    EXPECT_EQ(common::to_string(parsed.error()), c.error) << c.url;
  }
}

}  // namespace
}  // namespace orvex_router
