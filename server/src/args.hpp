#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvex_router_server {

inline constexpr const char* kDefaultBind = "[::]:50052";
inline constexpr const char* kDefaultConfigDir = "config";
inline constexpr const char* kDefaultComputeNodeAddr = "http://localhost:50051";
inline constexpr double kDefaultSpineMinTripKm = 60.0;

// The server's command line after the environment fallbacks and defaults.
struct Args {
  std::string bind = kDefaultBind;
  std::filesystem::path graph;
  std::filesystem::path overlay;
  std::optional<std::filesystem::path> charger_json;
  std::filesystem::path config_dir = kDefaultConfigDir;
  std::optional<std::string> vehicle;
  std::string compute_node_addr = kDefaultComputeNodeAddr;
  double spine_min_trip_km = kDefaultSpineMinTripKm;
  bool no_precheck = false;
};

// The parser decided the process should end now: after the help text
// (status 0) or on a bad command line (status 2). The texts are what the
// process writes to standard output and standard error.
struct ParseExit {
  int exit_status;
  std::string standard_output;
  std::string standard_error;
};

// Reads the command line, then each option's environment variable, then
// the default. `arguments` excludes the program name.
std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& arguments);

}  // namespace orvex_router_server
