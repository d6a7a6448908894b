#include "args.hpp"

#include <algorithm>
#include <sstream>

#include <CLI/CLI.hpp>

namespace orvex_router_server {
namespace {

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
    app.option_defaults()->always_capture_default();
    app.add_option("--bind", bind)->type_name("BIND")->envname("ORVEX_ROUTER_LISTEN");
    graph_option =
        app.add_option("--graph", graph)->type_name("GRAPH")->envname("ORVEX_ROUTER_SPINE_GLOBAL_GRAPH");
    overlay_option =
        app.add_option("--overlay", overlay)->type_name("OVERLAY")->envname("ORVEX_ROUTER_SPINE_OVERLAY");
    charger_json_option = app.add_option("--charger-json", charger_json)
                              ->type_name("CHARGER_JSON")
                              ->envname("ORVEX_ROUTER_CHARGER_OVERLAY");
    app.add_option("--config-dir", config_dir)->type_name("CONFIG_DIR")->envname("ORVEX_ROUTER_CONFIG_DIR");
    vehicle_option =
        app.add_option("--vehicle", vehicle)->type_name("VEHICLE")->envname("ORVEX_ROUTER_VEHICLE_NAME");
    app.add_option("--compute-node-addr", compute_node_addr)
        ->type_name("COMPUTE_NODE_ADDR")
        ->envname("ORVEX_ROUTER_COMPUTE_NODE");
    app.add_option("--spine-min-trip-km", spine_min_trip_km)->type_name("SPINE_MIN_TRIP_KM");
    app.add_flag("--no-precheck", no_precheck);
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
    return ParseExit{2, "",
                     "error: " + message + "\n\n" + app.help() + "\nRun with --help for more information.\n"};
  }
};

}  // namespace

std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& arguments) {
  Parser parser;
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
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
