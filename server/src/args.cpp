/*
 * Builds the server's command-line parser on CLI11, binding each option to a Parser field with its
 * environment variable and its default. parse_args first refuses any value attached to
 * --no-precheck, then parses. A help request becomes exit status 0 with the help text on standard
 * output. Any parse error becomes status 2 with the message and the help text on standard error.
 * The two required options are checked after parsing so that every missing one is listed, and then
 * the fields are copied into Args. charger_json and vehicle stay empty optionals unless their
 * options were counted.
 */
#include "args.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include <CLI/CLI.hpp>

namespace orvex_router_server {
namespace {

constexpr std::string_view kNoPrecheck = "--no-precheck";

// [0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)? or \.[0-9]+(...): a plain decimal
// number without a sign, so neither a negative distance nor a hexadecimal,
// infinite or NaN one.
bool is_plain_decimal(std::string_view text) {
  // Consumes the leading digits of `text` and returns how many it took; zero means nothing was
  // removed.
  const auto digits = [&text]() {
    const std::size_t count = text.find_first_not_of("0123456789");
    const std::size_t taken = count == std::string_view::npos ? text.size() : count;
    text.remove_prefix(taken);
    return taken;
  };
  // ".5" gives 0 + 1 mantissa digits and passes. "." and "-1" give 0 and fail. "1e" fails because
  // its exponent has no digits. "1.5e+3" passes.
  std::size_t mantissa_digits = digits();
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) {
    return false;
  }
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      text.remove_prefix(1);
    }
    if (digits() == 0) {
      return false;
    }
  }
  return text.empty();
}

CLI::Validator plain_distance() {
  return CLI::Validator(
      [](std::string& value) {
        // A plain decimal can still overflow. For example, "1e400" makes strtod return infinity,
        // which isfinite rejects. CLI11 treats the empty string returned below as acceptance.
        if (!is_plain_decimal(value) || !std::isfinite(std::strtod(value.c_str(), nullptr))) {
          return "expected a distance in kilometres written as a plain decimal number of 0 or more, got '" +
                 value + "'";
        }
        return std::string();
      },
      "", "");
}

CLI::Validator non_empty_path() {
  return CLI::Validator(
      [](std::string& value) {
        // Refuses an empty value such as --graph "", which would otherwise become an empty path.
        return value.empty() ? std::string("the path must not be empty") : std::string();
      },
      "", "");
}

// The flag takes no value: "--no-precheck=false" would otherwise turn it off.
std::optional<std::string> flag_given_a_value(const std::vector<std::string>& arguments) {
  // "--no-precheck" alone passes. "--no-precheckx" is not matched because the character after the
  // name must be '='. Scanning stops at "--", after which arguments are no longer options.
  for (const std::string& argument : arguments) {
    if (argument.starts_with(kNoPrecheck) && argument.size() > kNoPrecheck.size() &&
        argument[kNoPrecheck.size()] == '=') {
      return std::string(kNoPrecheck) + ": the flag takes no value, got '" + argument + "'";
    }
    if (argument == "--") {
      break;
    }
  }
  return std::nullopt;
}

// The command-line surface of the server: options in the order of `Args`,
// each with its environment fallback where it has one.
struct Parser {
  CLI::App app{"orvex-router gRPC server", "orvex-router"};
  std::string bind = kDefaultBind;
  std::string graph;
  std::string overlay;
  std::string charger_json;
  std::string config_dir = kDefaultConfigDir;
  std::string vehicle;
  std::string compute_node_addr = kDefaultComputeNodeAddr;
  double spine_min_trip_km = kDefaultSpineMinTripKm;
  bool no_precheck = false;

  CLI::Option* graph_option = nullptr;
  CLI::Option* overlay_option = nullptr;
  CLI::Option* charger_json_option = nullptr;
  CLI::Option* vehicle_option = nullptr;

  Parser() {
    // Help text then shows each field's starting value as its default.
    app.option_defaults()->always_capture_default();
    app.add_option("--bind", bind)->type_name("BIND")->envname("ORVEX_ROUTER_LISTEN");
    graph_option = app.add_option("--graph", graph)
                       ->type_name("GRAPH")
                       ->envname("ORVEX_ROUTER_SPINE_GLOBAL_GRAPH")
                       ->check(non_empty_path());
    overlay_option = app.add_option("--overlay", overlay)
                         ->type_name("OVERLAY")
                         ->envname("ORVEX_ROUTER_SPINE_OVERLAY")
                         ->check(non_empty_path());
    charger_json_option = app.add_option("--charger-json", charger_json)
                              ->type_name("CHARGER_JSON")
                              ->envname("ORVEX_ROUTER_CHARGER_OVERLAY")
                              ->check(non_empty_path());
    app.add_option("--config-dir", config_dir)->type_name("CONFIG_DIR")->envname("ORVEX_ROUTER_CONFIG_DIR");
    vehicle_option =
        app.add_option("--vehicle", vehicle)->type_name("VEHICLE")->envname("ORVEX_ROUTER_VEHICLE_NAME");
    app.add_option("--compute-node-addr", compute_node_addr)
        ->type_name("COMPUTE_NODE_ADDR")
        ->envname("ORVEX_ROUTER_COMPUTE_NODE");
    app.add_option("--spine-min-trip-km", spine_min_trip_km)
        ->type_name("SPINE_MIN_TRIP_KM")
        ->check(plain_distance());
    // Options refuse a second value by default; the flag must be told to.
    app.add_flag(std::string(kNoPrecheck), no_precheck)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  }

  // Required options, named together when several are missing.
  std::vector<std::string> missing_required() const {
    std::vector<std::string> missing;
    if (graph_option->count() == 0) {
      missing.emplace_back("--graph <GRAPH>");
    }
    if (overlay_option->count() == 0) {
      missing.emplace_back("--overlay <OVERLAY>");
    }
    return missing;
  }

  Args args() const {
    Args result;
    result.bind = bind;
    result.graph = graph;
    result.overlay = overlay;
    // The string field is empty when the option is absent, so only a counted option fills the
    // optional.
    if (charger_json_option->count() > 0) {
      result.charger_json = charger_json;
    }
    result.config_dir = config_dir;
    if (vehicle_option->count() > 0) {
      result.vehicle = vehicle;
    }
    result.compute_node_addr = compute_node_addr;
    result.spine_min_trip_km = spine_min_trip_km;
    result.no_precheck = no_precheck;
    return result;
  }

  ParseExit usage_error(const std::string& message) const {
    // Status 2 with nothing on standard output. Standard error gets the message, the full help
    // text and a hint.
    return ParseExit{2, "",
                     "error: " + message + "\n\n" + app.help() + "\nRun with --help for more information.\n"};
  }
};

}  // namespace

std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& arguments) {
  Parser parser;
  if (const auto refused = flag_given_a_value(arguments)) {
    return parser.usage_error(*refused);
  }
  // CLI11's parse on a vector expects the arguments in reverse order, taking them from the back.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // --help ends the process successfully, with the help text on standard output and nothing on
    // standard error.
    return ParseExit{0, parser.app.help(), ""};
  } catch (const CLI::ParseError& error) {
    return parser.usage_error(error.what());
  }
  const std::vector<std::string> missing = parser.missing_required();
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) {
      names += "\n  " + name;
    }
    return parser.usage_error("the following required arguments were not provided:" + names);
  }
  return parser.args();
}

}  // namespace orvex_router_server
