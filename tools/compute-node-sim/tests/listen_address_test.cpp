/*
 * Tests check_listen_address, which returns the address unchanged when it is accepted and
 * otherwise an error that quotes it. The first test runs each case both without and with
 * permission for remote addresses, so loopback addresses must pass both ways and others only when
 * allowed. The second test grants permission, so every failure it sees comes from the format
 * checks.
 */
#include "compute_node_sim/listen_address.hpp"

#include <string>

#include <gtest/gtest.h>

namespace compute_node_sim {
namespace {

TEST(ListenAddressTest, LoopbackAlwaysOthersOnlyWhenAllowed) {
  struct Case {
    std::string address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1:50051", true}, {"127.1.2.3:0", true},      {"[::1]:50051", true},
      {"localhost:50051", true}, {"0.0.0.0:50051", false},   {"[::]:50051", false},
      {"192.168.1.20:1", false}, {"[fe80::1]:50051", false}, {"128.0.0.1:50051", false},
  };
  for (const Case& c : cases) {
    const auto strict = check_listen_address(c.address, /*allow_remote=*/false);
    EXPECT_EQ(strict.ok(), c.loopback) << c.address;
    if (!c.loopback) {
      EXPECT_EQ(common::to_string(strict.error()),
                "refusing to listen on " + c.address + ": not a loopback address (--allow-remote allows it)");
    }
    const auto allowed = check_listen_address(c.address, /*allow_remote=*/true);
    ASSERT_TRUE(allowed.ok()) << c.address;
    EXPECT_EQ(*allowed, c.address);
  }
}

TEST(ListenAddressTest, SaysWhatIsWrong) {
  struct Case {
    std::string address;
    std::string error;
  };
  // An unbracketed IPv6 address leaves unclear where the port begins. A port must be numeric and
  // in range, so 70000 fails, and host names other than localhost are refused.
  const Case cases[] = {
      {"50051", "invalid listen address \"50051\": expected HOST:PORT (an IPv6 address in brackets)"},
      {"::1:50051", "invalid listen address \"::1:50051\": expected HOST:PORT (an IPv6 address in brackets)"},
      {"[::1]", "invalid listen address \"[::1]\": expected [IPV6]:PORT"},
      {"127.0.0.1:http", "invalid listen address \"127.0.0.1:http\": invalid port \"http\""},
      {"127.0.0.1:70000", "invalid listen address \"127.0.0.1:70000\": invalid port \"70000\""},
      {"[::g]:1", "invalid listen address \"[::g]:1\": invalid IPv6 address \"::g\""},
      {"node.local:1",
       "invalid listen address \"node.local:1\": \"node.local\" is not an IP address or localhost"},
  };
  for (const Case& c : cases) {
    const auto checked = check_listen_address(c.address, /*allow_remote=*/true);
    ASSERT_FALSE(checked.ok()) << c.address;
    EXPECT_EQ(common::to_string(checked.error()), c.error);
  }
}

}  // namespace
}  // namespace compute_node_sim
