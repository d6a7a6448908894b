#pragma once

#include <string>

namespace orvex_testing {

// A TCP port on 127.0.0.1 held for one test, for a server under test to
// listen on. The port stays bound (not listening) with SO_REUSEADDR for the
// object's life: the kernel never hands it to another socket that asks for
// a free port or to an outgoing connection, so parallel tests cannot take
// each other's ports, while a server that binds it with SO_REUSEADDR (as the
// gRPC server does) can still listen on it. Connections to the port are
// refused until such a server listens.
class LoopbackPort {
 public:
  LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;
  ~LoopbackPort();

  int port() const noexcept { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace orvex_testing
