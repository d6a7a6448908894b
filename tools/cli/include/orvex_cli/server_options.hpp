#pragma once

#include <chrono>
#include <string>

namespace orvex_cli {

// Where the server is and how long to wait for it; shared by every command.
struct ServerOptions {
  std::string address = "127.0.0.1:50052";
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

}  // namespace orvex_cli
